// Composition in simulate mode: the components are filled as for sending,
// and nothing touches the network.
#include "sending/compose.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sending/compose_fixture.h"

namespace qc::sending {
namespace {

using Lines = std::vector<std::string>;

// Runs ComposeForRecipient through the base's compose() with simulation switched on, then reads
// the result back from the composed tree, the SMTP component and the log file. Each test changes
// settings or the message before it calls compose(), since the mail is built from their values at
// that moment.
class ComposeTest : public test::ComposeFixture {
protected:
    void SetUp() override {
        // Comes first because the base enters the temporary folder and names the log file that the
        // tests read there.
        ComposeFixture::SetUp();
        // A server that cannot be reached: a simulated mail must not try.
        settings.values[setting::Mail::Server] = "unreachable.invalid";
        settings.values[setting::Send::Simulate] = "1";
        // As the expected texts show, {tn} stands for the recipient's name and {tm} for the
        // address.
        message.subjectText = "News for {tn}";
        message.body = "Dear {tn},\nyour address is {tm}.\n";
    }
};

// An address in square brackets is accepted in the entry and goes out in angle brackets.
TEST_F(ComposeTest, ComposesTheMailForOneRecipient) {
    settings.values[setting::Mail::ReplyTo] = "reply@example.org";
    settings.values[setting::Mail::Sender] = "sender@example.org";
    compose("Ann Lee [ann@example.org]");
    EXPECT_EQ(fields("To"), Lines{"Ann Lee <ann@example.org>"});
    EXPECT_EQ(extraLines(), Lines{}) << "the priority Normal writes no X-Priority";
    EXPECT_EQ(fields("From"), Lines{"Quill Sender <me@example.org>"});
    // The host name is filled in although the mail is only simulated.
    EXPECT_EQ(smtp.Hostname, "unreachable.invalid");
    EXPECT_EQ(fields("Reply-To"), Lines{"reply@example.org"});
    EXPECT_EQ(fields("Sender"), Lines{"sender@example.org"});
    EXPECT_EQ(fields("Subject"), Lines{"News for Ann Lee"});
    EXPECT_EQ(text(), (Lines{"Dear Ann Lee,", "your address is ann@example.org."}));
    EXPECT_EQ(fields("CC"), Lines{});
    EXPECT_EQ(mail().envelopeRecipients, Lines{"ann@example.org"}) << "no copies, no blind copies";
    EXPECT_EQ(mail().envelopeSender, "sender@example.org");
    EXPECT_EQ(dir.read("Quillcast.log"), "Send: Ann Lee <ann@example.org>\r\n");
}

// In To the name is quoted, since square brackets may not stand bare in a display name, while the
// body shows it without quotes. Only the log changes the brackets, so "Team [A]" becomes "Team
// <A>" there.
TEST_F(ComposeTest, TheLogWritesEveryBracketAsAnAngleBracket) {
    compose("Team [A] <t@x.y>");
    EXPECT_EQ(fields("To"), Lines{"\"Team [A]\" <t@x.y>"});
    EXPECT_EQ(text(), (Lines{"Dear Team [A],", "your address is t@x.y."}));
    EXPECT_EQ(dir.read("Quillcast.log"), "Send: Team <A> <t@x.y>\r\n");
}

TEST_F(ComposeTest, AnEntryWithAPartThatIsNoAddressIsRefusedNamingIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"A [x] B [y]", "The recipient A [x] B [y] is not an e-mail address."},
        {"ann@x.y, Bob <bob>",
         "The recipient ann@x.y, Bob <bob> holds a part that is not an e-mail address: Bob <bob>."},
        {"Sales, Berlin", "The recipient Sales, Berlin is not an e-mail address."},
        {"ann@x.y bob@x.y", "The recipient ann@x.y bob@x.y is not an e-mail address."},
        // The first "<" opens the address, wherever it stands.
        {"\"A<B\" <ab@x.y>", "The recipient \"A<B\" <ab@x.y> is not an e-mail address."},
    };
    for (const auto& [entry, error] : cases) {
        try {
            compose(entry);
            // Reached only if compose() did not throw; the loop then goes on with the next entry.
            ADD_FAILURE() << "no error for " << entry;
        } catch (const transport::EAddressError& e) {
            EXPECT_EQ(e.what(), std::string(error));
        }
    }
    EXPECT_EQ(dir.read("Quillcast.log"), "") << "no mail was composed";
}

// Priority settings 0, 1 and 2 give X-Priority 1, no line and 5. Only an empty organization is
// left out: a single blank is written untrimmed, which makes two blanks after the colon.
TEST_F(ComposeTest, PriorityAndOrganizationHeaderLines) {
    const std::tuple<const char*, const char*, Lines> cases[] = {
        {"0", "", {"X-Priority: 1"}},
        {"1", "", {}},  // Normal: no header (it once wrote "X-Priority: 3")
        {"1", "Quill Club", {"Organization: Quill Club"}},
        {"2", "", {"X-Priority: 5"}},
        {"2", " ", {"X-Priority: 5", "Organization:  "}},
    };
    for (const auto& [priority, organization, header] : cases) {
        settings.values[setting::Send::Priority] = priority;
        settings.values[setting::Mail::Organization] = organization;
        compose("a@x");
        EXPECT_EQ(extraLines(), header) << priority << " '" << organization << "'";
        // Composing again replaces the recipient of the mail before instead of adding to it.
        EXPECT_EQ(fields("To"), Lines{"a@x"}) << "one recipient each time";
    }
}

// With macros off the text comes from shownLines, wrapped as the editor shows it, and {tn} stays
// as typed. With macros on it comes from body, so the paragraph is one line again.
TEST_F(ComposeTest, WithoutMacrosTheEditorsLinesAndSubjectAsTheyStand) {
    settings.values[setting::Macro::UseMacros] = "0";
    message.body = "A long paragraph that the editor wraps for {tn}\n";
    message.shownLines = {"A long paragraph that the", "editor wraps for {tn}"};
    compose("Ann <a@x>");
    EXPECT_EQ(text(), message.shownLines);
    EXPECT_EQ(fields("Subject"), Lines{"News for {tn}"});

    settings.values[setting::Macro::UseMacros] = "1";
    compose("Ann <a@x>");
    EXPECT_EQ(text(), Lines{"A long paragraph that the editor wraps for Ann"});
}

TEST_F(ComposeTest, AttachmentsThatExistNowInListOrder) {
    dir.write("b.txt", "second");
    // The length 4 is needed because the data starts with a NUL, at which a plain literal would
    // end and give an empty file.
    dir.write("a.bin", std::string("\0\xff\r\n", 4));
    // gone.txt is never created; it is skipped without an error and the other two keep their
    // order.
    message.files = {dir.file("b.txt"), dir.file("gone.txt"), dir.file("a.bin")};
    compose("a@x");
    EXPECT_EQ(files(), (Lines{"second", std::string("\0\xff\r\n", 4)}));

    // The next mail after the list was emptied carries none.
    message.files.clear();
    // Uses the same components again, so parts left from the mail before would show up here.
    compose("a@x");
    EXPECT_TRUE(files().empty());
}

TEST_F(ComposeTest, LogOnlyWhenKept) {
    settings.values[setting::Program::KeepLog] = "0";
    compose("a@x");
    // The log must not even be created; an empty file would fail too.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Quillcast.log")));
}

// A break ends a line rather than separating two, so "a\nb\n" gives two lines and a lone "\n"
// gives one empty line. CR LF counts as one break.
TEST(SplitLines, AtLineBreaks) {
    const std::pair<const char*, Lines> cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n\n", {"a", "", "b", ""}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(splitLines(text), lines) << text;
}

}  // namespace
}  // namespace qc::sending
