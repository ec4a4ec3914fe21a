// The list operations without widgets, held against their plain forms on
// random lists of few distinct addresses (so that duplicates abound).
#include <gtest/gtest.h>

#include <random>

#include "addresses/duplicate_removal.h"
#include "addresses/group_search.h"
#include "addresses/mail_import.h"
#include "addresses/naive_lists.h"
#include "addresses/recipient_plan.h"
#include "addresses/sorted_entries.h"
#include "common/sorted_text.h"

namespace qc::addresses {
namespace {

using List = std::vector<std::string>;

// Draws n entries, each one of five names followed by one of five mails, half the time in angle
// brackets after a space and otherwise joined straight on, so that "Ann" can give "Ann <a@x>" or
// "Anna@x". Taking the raw generator modulo a small number, not a std distribution, gives the same
// lists for a seed with every standard library. The list comes back sorted without regard to case,
// equal entries in the order sortNoCase leaves them.
List randomList(std::mt19937& random, std::size_t n) {
    const char* names[] = {"Ann", "ann", "Bob", "", "\"Cy\""};
    const char* mails[] = {"a@x", "A@X", "b@x", "c@y", "[c@y]"};
    List list;
    for (std::size_t i = 0; i < n; ++i) {
        std::string e = names[random() % 5];
        e += random() % 2 ? " <" + std::string(mails[random() % 5]) + ">" : std::string(mails[random() % 5]);
        list.push_back(e);
    }
    sortNoCase(list);
    return list;
}

// Turns a mark per row into the surviving list, so that results given as marks can be compared
// with the naive forms, which erase in place. `removed` must hold at least one mark for each entry
// of `list`.
List kept(const List& list, const std::vector<char>& removed) {
    List out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!removed[i]) out.push_back(list[i]);
    return out;
}

TEST(SortedEntries, SortsWithoutRegardToCaseAndPutsNewEntriesAfterTheirEquals) {
    List list = {"b", "B", "", "a", "A", "c"};
    sortNoCase(list);
    EXPECT_EQ(list, (List{"", "a", "A", "b", "B", "c"}));
    // The position is behind the last equal entry: "", "a" and "A" fill rows 0 to 2, so another
    // "a" goes to 3.
    EXPECT_EQ(insertPositionNoCase(list, "a"), 3u);
    EXPECT_TRUE(holdsEqual(list, "C"));
    EXPECT_FALSE(holdsEqual(list, "d"));

    std::vector<std::size_t> newRow;
    // The additions need not be sorted. "B" and "b" land behind the old "b" and "B", in the order
    // they were passed.
    mergeEntries(list, {"B", "0", "b"}, &newRow);
    EXPECT_EQ(list, (List{"", "0", "a", "A", "b", "B", "B", "b", "c"}));
    // `newRow` is indexed by old row and tells where that entry went: "c" moves from 5 to 8
    // because all three additions land before it.
    EXPECT_EQ(newRow, (std::vector<std::size_t>{0, 2, 3, 4, 5, 8}));

    // Rows 0, 2 and 7 go. The last entry has all three before it, so old row 8 becomes 5; only
    // rows of surviving entries are looked up in `newRow`.
    removeMarked(list, {1, 0, 1, 0, 0, 0, 0, 1, 0}, &newRow);
    EXPECT_EQ(list, (List{"0", "A", "b", "B", "B", "c"}));
    EXPECT_EQ(newRow[1], 0u);
    EXPECT_EQ(newRow[8], 5u);
}

// One question put to the user. Both members take part in the comparison, so a swapped pair counts
// as a different question.
struct Question {
    std::string first, second;
    bool operator==(const Question&) const = default;
};

TEST(DuplicateRemoval, AsksTheSameQuestionsInTheSameOrderAndKeepsTheSameEntriesAsThePairWiseScan) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        const List list = randomList(random, random() % 40);
        // Both runs answer the k-th question alike.
        std::vector<DuplicateAnswer> answers;
        // Each answer steers which pairs are met later, so the answers are drawn before either
        // run. 2000 is ample: the naive scan asks about a pair at most once, and 39 entries make
        // 39 * 38 / 2 = 741 pairs.
        for (int i = 0; i < 2000; ++i) answers.push_back(static_cast<DuplicateAnswer>(random() % 3));
        std::vector<Question> plain, fast;
        List expected = list;
        naive::removeDuplicates(expected, [&](const std::string& a, const std::string& b) {
            plain.push_back({a, b});
            // The question is stored first, so size() - 1 is its own number, counted from 0.
            return answers[plain.size() - 1];
        });
        DuplicateRemoval removal(list);
        removal.run([&](const std::string& a, const std::string& b) {
            fast.push_back({a, b});
            return answers[fast.size() - 1];
        });
        ASSERT_EQ(fast, plain) << "round " << round;
        ASSERT_EQ(kept(list, removal.removed()), expected) << "round " << round;
    }
}

TEST(DuplicateRemoval, ByteEqualEntriesGoWithoutAQuestionAndCancelKeepsBoth) {
    const List list = {"Ann <a@x>", "Ann <a@x>", "Bob <A@X>", "Cy <c@y>"};
    std::vector<Question> asked;
    DuplicateRemoval removal(list);
    // The first Ann goes because the second is byte for byte the same. The second then meets Bob,
    // whose mail differs only in case, and that is the one question.
    removal.run([&](const std::string& a, const std::string& b) {
        asked.push_back({a, b});
        return DuplicateAnswer::KeepBoth;
    });
    EXPECT_EQ(asked, (std::vector<Question>{{"Ann <a@x>", "Bob <A@X>"}}));
    EXPECT_EQ(kept(list, removal.removed()), (List{"Ann <a@x>", "Bob <A@X>", "Cy <c@y>"}));
}

TEST(GroupSearch, EachExclusionEntryRemovesTheFirstGroupEntryOfItsAddress) {
    const List group = {"Ann <a@x>", "Another <A@x>", "Bob <b@x>"};
    EXPECT_EQ(kept(group, excludedRows(group, {"a@x"})), (List{"Another <A@x>", "Bob <b@x>"}));
    // Names and case play no part in the match. "X <A@X>" takes Ann, the first "a@x" takes
    // Another, and the second "a@x" and "nobody" find nothing left to take.
    EXPECT_EQ(kept(group, excludedRows(group, {"X <A@X>", "a@x", "a@x", "nobody"})), (List{"Bob <b@x>"}));

    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        const List g = randomList(random, random() % 30);
        const List exclusion = randomList(random, random() % 10);
        List expected = g;
        naive::exclude(expected, exclusion);
        // The naive form searches a shrinking copy while excludedRows marks rows of the untouched
        // list, so this also checks that a row taken by one exclusion entry isn't taken again by
        // the next.
        ASSERT_EQ(kept(g, excludedRows(g, exclusion)), expected);
    }
}

TEST(GroupSearch, FindsTheFirstEntryByAddressOrByText) {
    const List group = {"Ann <ann@x.org>", "John Smith <js@x.org>", "Other <MAIL@x.org>"};
    EXPECT_EQ(findAddress(group, "NAME <mail@X.org>"), 2u);
    EXPECT_EQ(findAddress(group, "nobody@x.org"), std::nullopt);
    EXPECT_EQ(findText(group, "SMI"), 1u);
    // All three entries contain "x.org"; the lowest row wins.
    EXPECT_EQ(findText(group, "x.org"), 0u);
    EXPECT_EQ(findText(group, "zzz"), std::nullopt);
    EXPECT_EQ(findText({}, "a"), std::nullopt);
}

TEST(RecipientPlan, AddsWhatAWalkWithAFullSearchWouldAdd) {
    std::mt19937 random(3);
    for (int round = 0; round < 400; ++round) {
        const List group = randomList(random, random() % 30);
        const List recipients = randomList(random, random() % 10);
        std::vector<std::size_t> selected;
        for (std::size_t row = 0; row < group.size(); ++row)
            if (random() % 2) selected.push_back(row);
        const bool duplicates = random() % 2;
        // Capacity runs from 5 to 34 and there may be up to 9 recipients, so some rounds start at
        // or above the limit. Then nothing is added, and `stopped` is set only if a selected entry
        // isn't passed over as a duplicate.
        const std::size_t capacity = 5 + random() % 30;

        List expected = recipients;
        std::vector<std::size_t> added;
        const bool stopped = naive::addRows(group, selected, expected, duplicates, capacity, &added);
        const AddPlan plan = planAddSelected(group, selected, recipients, duplicates, capacity);
        ASSERT_EQ(plan.added, added);
        ASSERT_EQ(plan.stopped, stopped);
        // The plan only names rows. Merging them in one go must give the same list as the naive
        // insertion one by one, including the order among equal entries.
        List merged = recipients;
        List additions;
        for (std::size_t row : plan.added) additions.push_back(group[row]);
        mergeEntries(merged, additions);
        ASSERT_EQ(merged, expected);
    }
}

TEST(RecipientPlan, CaseVariantsAreOneEntryUnlessDuplicatesAreAllowed) {
    const List group = {"ann <a@x>", "Ann <A@x>", "Ann <a@x>", "Bob <a@x>"};
    // Rows 0 to 2 differ only in case, so row 0 stands for them. Bob shares the mail, but the
    // whole text is compared here, not the address.
    EXPECT_EQ(planAddAll(group, {}, false, 100).added, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(planAddAll(group, {"ANN <A@X>"}, false, 100).added, (std::vector<std::size_t>{3}));
    EXPECT_EQ(planAddAll(group, {"ANN <A@X>"}, true, 100).added.size(), 4u);
    // The existing recipients count towards the capacity: 2 of 3 places are taken, row 0 fills the
    // last and row 1 stops the walk.
    const AddPlan full = planAddAll(group, {"x", "y"}, true, 3);
    EXPECT_EQ(full.added, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(full.stopped);
}

TEST(MailImport, TakesEveryLineBeginningWithFromInAnyCase) {
    // The rule is that "from:" stands at the very start of a line, with no space before the colon.
    // Lines in the message body count too, a lone CR ends a line, a folded line isn't joined on
    // (leaving an empty entry), and encoded words stay as they are.
    const struct {
        const char* text;
        List entries;
    } cases[] = {
        {"From: NAME <MAIL>\r\nTo: x\r\n", {"NAME <MAIL>"}},
        {"FROM:MAIL", {"MAIL"}},
        {"Reply-To: a\n From: b\n>From: c\nfrom :d\n", {}},
        {"From: a@x\r\n\r\nquoted:\r\nfrom: b@y\r\n", {"a@x", "b@y"}},
        {"From:   \r\n\tName <folded@x>\r\n", {""}},
        {"From: =?iso-8859-1?Q?J=F6rg?= <j@x>\rFrom: two", {"=?iso-8859-1?Q?J=F6rg?= <j@x>", "two"}},
        {"Subject: x", {}},
    };
    // The string after the table is built with its length, 8 + 8 + 7 = 23 characters, since the
    // constructor without a length would itself stop at the NUL and prove nothing.
    for (const auto& c : cases) EXPECT_EQ(fromLineEntries(c.text), c.entries) << c.text;
    // A NUL byte ends the text.
    EXPECT_EQ(fromLineEntries(std::string("From: a\nFrom: b\0From: c", 23)), (List{"a", "b"}));
}

}  // namespace
}  // namespace qc::addresses
