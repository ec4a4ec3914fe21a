// Columns found by their header, rows found by a recipient's address, fields
// put into a mail's text.
#include "merge/data_table.h"

#include <gtest/gtest.h>

#include <string>

#include "merge/field_macros.h"

namespace qc::merge {
namespace {

DataTable table(const std::string& text) {
    return DataTable(parseCsv(text));
}

TEST(DataTable, TheAddressColumn) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"Name,E-Mail,Mail\nAnn,a@x.y,b@x.y\n", 1},        // the first named one
        {"Name, Address \nAnn,Main Street\n", 1},          // by name, whatever it holds
        {"Name,EMAIL\nAnn,a@x.y\n", 1},                    // without regard to case
        {"Name,Amount,Who\nAnn,12.50,a@x.y\nBob,,\n", 2},  // the first whose values all hold an "@"
        {"Name,Who\nAnn,a@x.y\nBob,nobody\n", DataTable::npos},
        {"Name,Who\nAnn,\n", DataTable::npos},  // no value at all
    };
    for (const auto& [text, column] : cases) EXPECT_EQ(table(text).addressColumn(), column) << text;
}

// Each column's role is found once, by its header without regard to case;
// every other column is a field.
TEST(DataTable, ColumnRoles) {
    constexpr std::size_t none = ColumnRoles::none;
    struct Case {
        const char* text;
        std::size_t files, cc, bcc, replyTo;
    };
    const Case cases[] = {
        {"Email;Name;Amount\na@x.y;Ann;3\n", none, none, none, none},
        {"Email;Attachment;CC;bcc;reply-to\na@x.y;f.pdf;;;\n", 1, 2, 3, 4},
        {"Email;Attachments\na@x.y;f.pdf\n", 1, none, none, none},
        // The singular wins over the plural, the first of two columns of one name over the second.
        {"Attachments;Email;Attachment;Cc;Cc\nf;a@x.y;g;;\n", 2, 3, none, none},
        {" Reply-To ;Email\nd@x.y;a@x.y\n", none, none, none, 0},
    };
    for (const Case& c : cases) {
        const DataTable t = table(c.text);
        const ColumnRoles& roles = t.roles();
        EXPECT_EQ(roles.files, c.files) << c.text;
        EXPECT_EQ(roles.cc, c.cc) << c.text;
        EXPECT_EQ(roles.bcc, c.bcc) << c.text;
        EXPECT_EQ(roles.replyTo, c.replyTo) << c.text;
        EXPECT_EQ(roles.address, t.addressColumn()) << c.text;
    }
}

TEST(DataTable, RowsMeetRecipientsByTheirAddressKey) {
    const DataTable t = table(
        "Name,Email\nAnn,ann@example.org\nBob,Bob Smith <BOB@Example.org>\nBob again,bob@example.org\n"
        "Nobody,\nAnn twice,ANN@example.org\nAnn thrice,ann@example.org\n");
    EXPECT_EQ(t.rowFor("Ann Lee <ann@example.org>"), 0u);
    EXPECT_EQ(t.rowFor("ANN@EXAMPLE.ORG"), 0u) << "the first of the rows counts";
    EXPECT_EQ(t.rowFor("Robert [bob@example.org]"), 1u);
    EXPECT_EQ(t.rowFor("carl@example.org"), DataTable::npos);
    EXPECT_EQ(t.rowFor(""), DataTable::npos) << "a row without an address is nobody's";
    EXPECT_EQ(t.addressesTwice(), 2u);
}

TEST(DataTable, NoAddressColumnMeetsNobody) {
    const DataTable t = table("Name\nAnn\n");
    EXPECT_EQ(t.rowFor("Ann"), DataTable::npos);
    EXPECT_EQ(t.addressesTwice(), 0u);
}

TEST(FieldMacros, ColumnsBecomeTheRecipientsValues) {
    const DataTable t = table("Email,First name,Amount due,Note\na@x.y,Ann,\"12,50\",{Amount due}\n");
    struct Case {
        const char *text, *expanded;
    } cases[] = {
        {"Dear {First name},", "Dear Ann,"},
        {"{first NAME} owes {AMOUNT DUE}", "Ann owes 12,50"},
        {"{ First name }", "Ann"},
        {"{Unknown} {tn} {} {", "{Unknown} {tn} {} {"},  // no column: as typed
        {"{a{First name}}", "{aAnn}"},
        {"{Note}", "{Amount due}"},  // a value is not looked at again
        {"line one {First name}\nline two {First name}", "line one Ann\nline two Ann"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expandFields(c.text, &t, 0), c.expanded) << c.text;
    EXPECT_EQ(expandFields("Dear {First name}, {x}", &t, DataTable::npos), "Dear , {x}")
        << "a recipient without a row has empty fields";
}

TEST(FieldMacros, AFallbackStandsWhereTheFieldIsEmptyOrMissing) {
    const DataTable t = table("Email,First name,Nick\na@x.y,Ann,\nb@x.y,,Bobby\n");
    struct Case {
        const char* text;
        std::size_t row;
        bool withTable;
        const char* expanded;
    } cases[] = {
        {"Dear {First name|friend},", 0, true, "Dear Ann,"},
        {"Dear {First name|friend},", 1, true, "Dear friend,"},
        {"Hi {Nick|dear member}", 1, true, "Hi Bobby"},
        {"Hi {Unknown|there}", 0, true, "Hi there"},
        {"Hi {First name|}!", 1, true, "Hi !"},
        {"Hi {First name|friend}", DataTable::npos, true, "Hi friend"},
        {"Hi {First name|friend}, {First name}", 0, false, "Hi friend, {First name}"},  // no data file
        {"a|b {x|y|z}", 0, true, "a|b y|z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandFields(c.text, c.withTable ? &t : nullptr, c.row), c.expanded) << c.text;
}

}  // namespace
}  // namespace qc::merge
