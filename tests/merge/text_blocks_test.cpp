// Text that depends on the data: each recipient's row keeps one branch of
// each block, and a block that does not close is an error naming its line,
// never a mail with braces in it.
#include "merge/text_blocks.h"

#include <gtest/gtest.h>

#include "merge/csv_reader.h"

namespace qc::merge {
namespace {

// Ann's amount holds a comma, so semicolons part the fields. The amounts are filled, empty and a
// single blank, and the cities Oslo, Bergen and OSLO, so a condition meets a match, a mismatch and
// a match in other letter case.
DataTable members() {
    return DataTable(
        parseCsv("Email;First name;Amount;City\r\n"
                 "ann@x.y;Ann;12,50;Oslo\r\n"
                 "bob@x.y;Bob;;Bergen\r\n"
                 "eve@x.y;Eve; ;OSLO\r\n"));
}

// resolveBlocks only chooses branches: a field such as {Amount} in the kept text comes out as
// typed, since filling it in is the work of expandFields.
TEST(TextBlocks, EachRowKeepsItsBranch) {
    const DataTable t = members();
    struct Case {
        const char* text;
        const char* ann;
        const char* bob;
        const char* eve;
    } cases[] = {
        {"{if Amount}You owe {Amount}.{end}", "You owe {Amount}.", "", ""},
        {"{if Amount}owes{else}paid{end}", "owes", "paid", "paid"},     // blanks alone are empty
        {"{if City = Oslo}near{else}far{end}", "near", "far", "near"},  // letter case aside
        {"{if city != oslo}far{end}", "", "far", ""},
        {"{if City = \"Oslo\"}near{end}", "near", "", "near"},
        {"{IF Amount}A{ELSE}B{END}", "A", "B", "B"},
        {"{if Amount}{if City = Oslo}1{else}2{end}{else}{if City = Oslo}3{else}4{end}{end}", "1", "4", "3"},
        {"{if Unknown}x{else}y{end}", "y", "y", "y"},
        {"plain text {First name} {x}", "plain text {First name} {x}", "plain text {First name} {x}",
         "plain text {First name} {x}"},
    };
    // In the nested case Bob has no amount, which leads to the outer {else}, and Bergen is not
    // Oslo, which leads to the inner one: 4. Eve's blank amount takes the same outer branch, but
    // OSLO matches: 3.
    for (const Case& c : cases) {
        EXPECT_EQ(resolveBlocks(c.text, &t, 0), c.ann) << c.text;
        EXPECT_EQ(resolveBlocks(c.text, &t, 1), c.bob) << c.text;
        EXPECT_EQ(resolveBlocks(c.text, &t, 2), c.eve) << c.text;
    }
    // Without a row or a data file every field is empty.
    EXPECT_EQ(resolveBlocks("{if Amount}a{else}b{end}", &t, DataTable::npos), "b");
    EXPECT_EQ(resolveBlocks("{if Amount}a{else}b{end}", nullptr, 0), "b");
}

// A tag's line goes together with its line break, even with blanks around the tag as in "  {else}
// "; otherwise each mail would show empty lines where the tags stood.
TEST(TextBlocks, ATagAloneOnItsLineTakesTheLine) {
    const DataTable t = members();
    const std::string text =
        "Dear {First name},\n"
        "{if Amount}\n"
        "you owe {Amount}.\n"
        "  {else}  \n"
        "thank you for paying.\n"
        "{end}\n"
        "Regards";
    EXPECT_EQ(resolveBlocks(text, &t, 0), "Dear {First name},\nyou owe {Amount}.\nRegards");
    EXPECT_EQ(resolveBlocks(text, &t, 1), "Dear {First name},\nthank you for paying.\nRegards");
    // Inside a line, the text around a tag stays.
    EXPECT_EQ(resolveBlocks("a {if Amount}b{end} c\n", &t, 1), "a  c\n");
    // The {end} on the last line has no line break of its own to take; the one after x belongs to
    // the branch and stays.
    EXPECT_EQ(resolveBlocks("{if Amount}\nx\n{end}", &t, 0), "x\n");
}

TEST(TextBlocks, ABrokenBlockIsAnErrorNamingItsLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"a\nb\nc\n{if Amount}\nx", "Line 4: {if} without {end}."},
        {"{if Amount}x{else}y{else}z{end}", "Line 1: a second {else} in one {if}."},
        {"x\n{else}", "Line 2: {else} without {if}."},
        {"{end}", "Line 1: {end} without {if}."},
        {"{if}x{end}", "Line 1: {if} without a field."},
        {"{if = Oslo}x{end}", "Line 1: {if} without a field."},
        {"{if Amount}x{endif}", "Line 1: {endif} is no block: write {else} or {end}."},
        {"{if Amount}x{end if}", "Line 1: {end if} is no block: write {else} or {end}."},
        {"{if Amount}x{else if City = Oslo}y{end}",
         "Line 1: {else if City = Oslo} is no block: write {else} or {end}."},
        {"{if a}\n{if b}\n{end}", "Line 1: {if} without {end}."},
    };
    const DataTable t = members();
    for (const Case& c : cases) {
        // The same error must come with and without a data file, since a broken block is a matter
        // of the text and not of any row.
        for (const DataTable* table : {&t, static_cast<const DataTable*>(nullptr)}) {
            try {
                resolveBlocks(c.text, table, 0);
                ADD_FAILURE() << "no error: " << c.text;
            } catch (const BlockError& e) {
                EXPECT_STREQ(e.what(), c.error) << c.text;
            }
        }
        EXPECT_THROW(checkBlocks(c.text), BlockError) << c.text;
    }
    try {
        // Given a place name, the error starts with that name instead of a line number.
        checkBlocks("News {if Amount}", "Subject");
        ADD_FAILURE();
    } catch (const BlockError& e) {
        EXPECT_STREQ(e.what(), "Subject: {if} without {end}.");
    }
    // The {else} belongs to the inner {if}, so the outer one has none and is still complete. Names
    // that merely begin like a tag, such as {endless} or {iffy}, are ordinary text.
    EXPECT_NO_THROW(checkBlocks("{if a}{if b}x{else}y{end}{end} {endless} {ending x} {iffy}"));
}

}  // namespace
}  // namespace qc::merge
