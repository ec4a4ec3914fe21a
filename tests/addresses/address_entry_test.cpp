/*
 * Holds the text rules for address entries against tables of input and expected result. ReplaceAll
 * comes first, on fixed cases and then against the step-by-step form in naive_lists.h. The entry
 * functions follow: EntryAddresses splits an entry into names and mails, and the tests check that
 * EntryName, EntryMail and AddressKey fit that split, that FaultyAddress names the part that is no
 * address, and that EntryText writes entries which EntryAddresses can read. The last test runs
 * long strings of delimiters through the readers. The tests share no state, so their order does
 * not matter.
 */
#include "addresses/address_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "addresses/naive_lists.h"

namespace qc::addresses {
namespace {

// Text joined up by a replacement is searched again: taking "{tn}" out of "{t{tn}n}" leaves
// "{tn}", which goes too. In the "bba" case aab becomes abba, then bbaba, then bbbbaa. Where the
// replacement holds the search text this would never end, so there each original occurrence is
// replaced once. An empty search text changes nothing.
TEST(ReplaceAll, ReplacesEveryOccurrenceIncludingThoseTheRemovalForms) {
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        const char* result;
    } cases[] = {
        {"abc", "", "x", "abc"},
        {"{t{tn}n}", "{tn}", "", ""},
        {"aabb", "ab", "", ""},
        {"Hello World", "o", "0", "Hell0 W0rld"},
        {"ABab", "ab", "x", "ABx"},  // capital and small letters differ
        {"xyz", "q", "r", "xyz"},
        {"", "a", "b", ""},
        {"[a]", "[", "<", "<a]"},
        // The replacement holds the search text: each original occurrence once.
        {"a-a", "a", "aa", "aa-aa"},
        {"xaabby", "ab", "", "xy"},
        {"{To}{To}", "{To}", "Jonathan", "JonathanJonathan"},
        {"aab", "ab", "bba", "bbbbaa"},  // longer than the search text: new occurrences are replaced too
        {"{ToName}", "{ToName}", "x{ToName}y", "x{ToName}y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.result) << c.text << " / " << c.find;
}

// The fixed seed gives the same words on each run, and an alphabet of four characters makes
// matches frequent.
TEST(ReplaceAll, MatchesAFreshSearchFromTheStartAfterEveryReplacement) {
    std::mt19937 random(7);
    const std::string alphabet = "ab{}";
    auto word = [&](std::size_t max) {
        std::string w(random() % (max + 1), ' ');
        for (char& c : w) c = alphabet[random() % alphabet.size()];
        return w;
    };
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = word(24);
        const std::string find = word(3);
        const std::string replacement = word(4);
        // With the search text inside the replacement the two forms differ by design: the naive
        // one finds a new occurrence after each step, ReplaceAll stops after the original ones.
        if (find.empty() || replacement.find(find) != std::string::npos) continue;
        const auto plain = naive::replaceAll(text, find, replacement, 1000);
        // Some pairs grow without end although the replacement lacks the search text: "ab" to
        // "bbaa" turns aab into abbaa, then bbaabaa, which holds aab again. The naive form gives
        // up on these after 1000 steps.
        if (!plain) continue;
        ++compared;
        EXPECT_EQ(ReplaceAll(text, find, replacement), *plain)
            << text << " / " << find << " / " << replacement;
    }
    // Keeps the skips above from emptying the test unnoticed: more than half of the rounds must
    // reach the comparison.
    EXPECT_GT(compared, 10000);
}

// A "<" is preferred to a "[" as the start of the mail. The mail is what follows, less its last
// character and any brackets: "NAME <MAIL> xyz" leaves "MAIL> xyz", then "MAIL> xy", then "MAIL
// xy". Where the delimiter is the very first character nothing is cut, so "<MAIL> NAME" gives
// "MAIL NAME".
TEST(AddressEntry, ReadsNameAndMailOfEveryShape) {
    const struct {
        const char* entry;
        const char* name;
        const char* mail;
    } cases[] = {
        {"NAME <MAIL>", "NAME", "MAIL"},
        {"NAME [MAIL]", "NAME", "MAIL"},
        {"\"NAME\"   <MAIL>", "NAME", "MAIL"},
        {"Ann \"Lee\" Smith <a@b.org>", "Ann Lee Smith", "a@b.org"},
        {"MAIL", "Member", "MAIL"},
        {"<MAIL>", "Member", "MAIL"},
        {"[MAIL]", "Member", "MAIL"},
        {"<MAIL> NAME", "Member", "MAIL NAME"},
        {"   <MAIL>", "", "MAIL"},  // the delimiter is not the first character
        {"NAME <MAIL", "NAME", "MAI"},
        {"NAME <MAIL> xyz", "NAME", "MAIL xy"},
        // The last character left out is a whole character, never a byte of one.
        {"\xC5\x81ukasz <l@x.pl \xC5\xBB\xC3\xB3\xC5\x82", "\xC5\x81ukasz", "l@x.pl \xC5\xBB\xC3\xB3"},
        {"\xE5\xB1\xB1\xE7\x94\xB0 <y@x.jp \xF0\x9F\x98\x80", "\xE5\xB1\xB1\xE7\x94\xB0", "y@x.jp"},
        {"NAME [x] <MAIL>", "NAME [x]", "MAIL"},
        {"NAME <x> [MAIL]", "NAME", "x MAIL"},
        {"\t NAME\t<  MAIL  >\r", "NAME", "MAIL"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // "Member" is the fallback for an entry without a delimiter or starting with one; an empty
        // entry gives an empty name instead.
        EXPECT_EQ(EntryName(c.entry, "Member"), c.name) << c.entry;
        EXPECT_EQ(EntryMail(c.entry), c.mail) << c.entry;
    }
}

TEST(AddressEntry, KeyIsTheLowerCasedMailPartWithoutTheName) {
    EXPECT_EQ(AddressKey("Ann <Ann@EXAMPLE.org>"), "ann@example.org");
    EXPECT_EQ(AddressKey("Ann <Ann@EXAMPLE.org>"), AddressKey("Bob [ann@example.ORG]"));
    EXPECT_NE(AddressKey("Ann <ann@example.org>"), AddressKey("Ann <ann@example.com>"));
    EXPECT_EQ(AddressKey("X <\xC3\x80NDR\xC3\x89@x.fr>"),
              "\xC3\xA0ndr\xC3\xA9@x.fr");  // ÀNDRÉ: accented capitals
    // Lowering only A to Z would leave the bytes C5 81 as they are; the keys match because whole
    // characters are lowered, here to C5 82.
    EXPECT_EQ(AddressKey("\xC5\x81UKASZ <\xC5\x81@X.PL>"), AddressKey("\xC5\x82ukasz <\xC5\x82@x.pl>"));
}

// A comma or semicolon ends an address only if the stretch before it holds one. "Smith" does not,
// so "Smith, John" stays one name. Empty stretches, as in ",, ;", yield nothing.
TEST(AddressEntry, AnEntryHoldsEveryAddressItsSeparatorsEnd) {
    using Address = std::pair<const char*, const char*>;  // name ("-": none), mail
    const struct {
        const char* entry;
        std::vector<Address> addresses;
    } cases[] = {
        {"ann@x.y, bob@x.y", {{"-", "ann@x.y"}, {"-", "bob@x.y"}}},
        {"ann@x.y;bob@x.y", {{"-", "ann@x.y"}, {"-", "bob@x.y"}}},
        {"Ann <ann@x.y>; Bob [bob@x.y],  <cy@x.y>",
         {{"Ann", "ann@x.y"}, {"Bob", "bob@x.y"}, {"-", "cy@x.y"}}},
        // A stretch that holds no address is part of the next name.
        {"Smith, John <j@x.y>", {{"Smith, John", "j@x.y"}}},
        {"Sales @ Berlin; Team <t@x.y>", {{"Sales @ Berlin; Team", "t@x.y"}}},
        {"NAME [x], y <MAIL@x.y>", {{"NAME [x], y", "MAIL@x.y"}}},
        // Separators inside quotes and brackets separate nothing.
        {"\"Lee, Ann; Sales\" <a@x.y>, b@x.y", {{"Lee, Ann; Sales", "a@x.y"}, {"-", "b@x.y"}}},
        {"Ann <a@x.y, b@x.y>", {{"Ann", "a@x.y, b@x.y"}}},
        // An "@" in the name is the name's.
        {"Ann@Home <ann@x.y>", {{"Ann@Home", "ann@x.y"}}},
        {"Team @ Home <t@x.y>", {{"Team @ Home", "t@x.y"}}},
        {"ann@x.y,, ;bob@x.y,", {{"-", "ann@x.y"}, {"-", "bob@x.y"}}},
        {"   <MAIL>", {{"", "MAIL"}}},  // one address is read as it stands
        {" , ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto found = EntryAddresses(c.entry);
        // Both sides become std::string so that the comparison is by content; pairs of const char*
        // would compare pointers.
        std::vector<std::pair<std::string, std::string>> got, want;
        // The "-" keeps a missing name apart from an empty one, which "   <MAIL>" has.
        for (const auto& a : found) got.emplace_back(a.name.value_or("-"), a.mail);
        for (const auto& [name, mail] : c.addresses) want.emplace_back(name, mail);
        EXPECT_EQ(got, want) << c.entry;
    }
    // Keys, names and mails read through the same parts: the separator makes no difference.
    EXPECT_EQ(AddressKey("Ann <ANN@x.y>; bob@x.y"), AddressKey("ann@x.y, Bob <bob@X.Y>"));
    EXPECT_EQ(EntryMail("ann@x.y; Bob <bob@x.y>"), "ann@x.y, bob@x.y");
    EXPECT_EQ(EntryName("ann@x.y, Bob <bob@x.y>", "Member"), "Member");
}

TEST(AddressEntry, APartThatIsNoAddressIsNamed) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Ann Lee <ann@x.y>", std::nullopt},
        {"ann@x.y; Bob <bob@sub.x-y.org>", std::nullopt},
        {"j\xC3\xB6rg@m\xC3\xBCller.de", std::nullopt},
        {"a.b+c@localhost", std::nullopt},
        {"Team [A] <t@x.y>", std::nullopt},
        {"A [x] B [y]", "A [x] B [y]"},
        {"NAME <MAIL> xyz", "NAME <MAIL> xyz"},
        {"ann@x.y bob@x.y", "ann@x.y bob@x.y"},
        {"ann@x.y, Bob <bob>", "Bob <bob>"},
        {"Sales, Berlin", "Sales, Berlin"},
        {"<a\"b@x.y>", "<a\"b@x.y>"},
        {"a..b@x.y", "a..b@x.y"},
        {"a@x..y", "a@x..y"},
        {"a@x_y.z", "a@x_y.z"},
        {"@x.y", "@x.y"},
        {"a@", "a@"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& [entry, fault] : cases) EXPECT_EQ(FaultyAddress(entry), fault) << entry;
}

// A name holding a separator is quoted, or "ann@home; sales" would end an address at its
// semicolon. Quotes and "<" are dropped from the name, since a "<" would start the mail too early.
TEST(AddressEntry, AnEntryMadeOfANameAndAMailReadsBackAsThem) {
    const std::pair<const char*, const char*> names[] = {
        {"Ann Lee", "Ann Lee <a@x.y>"},
        {"Lee, Ann", "\"Lee, Ann\" <a@x.y>"},
        {"ann@home; sales", "\"ann@home; sales\" <a@x.y>"},
        {"Team [A] > B", "Team [A] > B <a@x.y>"},
        {"A<B \"C\"", "AB C <a@x.y>"},
        {"", "a@x.y"},
    };
    for (const auto& [name, entry] : names) {
        EXPECT_EQ(EntryText(name, "a@x.y"), entry);
        const auto read = EntryAddresses(entry);
        // Must be an ASSERT: read[0] below is undefined on an empty vector.
        ASSERT_EQ(read.size(), 1u) << entry;
        EXPECT_EQ(read[0].mail, "a@x.y");
    }
}

TEST(AddressEntry, LooksLikeAnAddressWithAnAtOrADot) {
    EXPECT_FALSE(LooksLikeAddress("word"));
    EXPECT_FALSE(LooksLikeAddress(""));
    EXPECT_TRUE(LooksLikeAddress("example.org"));
    EXPECT_TRUE(LooksLikeAddress("ann@localhost"));
}

TEST(AddressEntry, HostileEntriesGoThroughEveryFunction) {
    std::string hostile;
    for (int i = 0; i < 2500; ++i) hostile += "<[\"@";
    // The length is needed: without it the string would end at the NUL and hold only "a".
    const std::string nul("a\0<b>", 5);
    std::string separated;
    // Each quote opens or closes a quoted stretch, so the commas fall outside and inside quotes by
    // turns.
    for (int i = 0; i < 2500; ++i) separated += "a@b,\"";
    for (const std::string& entry : {hostile, std::string(10000, '<'), std::string(10000, '"'), nul,
                                     separated, std::string(10000, ';')}) {
        EXPECT_NO_THROW({
            (void)EntryName(entry, "Member");
            (void)EntryMail(entry);
            (void)AddressKey(entry);
            (void)LooksLikeAddress(entry);
            (void)FaultyAddress(entry);
            (void)ReplaceAll(entry, "<[", "");
        });
    }
    std::string quotedAts;
    for (int i = 0; i < 2500; ++i) quotedAts += "\"@";
    // The entry starts with its delimiter, so nothing is cut; each "<[\"@" loses its two brackets
    // and leaves a quote and an "@".
    EXPECT_EQ(EntryMail(hostile), quotedAts);
    EXPECT_EQ(EntryName(hostile, "Member"), "Member");
}

}  // namespace
}  // namespace qc::addresses
