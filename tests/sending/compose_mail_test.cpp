// A mail composed for one recipient, as a value, reads back in a mail
// reader's parser as that recipient's mail: its parts, its header as a
// person sees it, its text and its files, with no defect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "merge/data_file.h"
#include "sending/compose_fixture.h"
#include "support/child_process.h"
#include "transport/mime_part.h"

namespace qc::sending {
namespace {

using Lines = std::vector<std::string>;

// Each case sets the fixture's message and then goes through composeAndRead, which prepares the
// draft, builds the recipient's record from the draft's data, composes the mail and has a Python
// script parse the written bytes. The script leaves its findings as separate files in the folder
// `read`, and the tests compare those with literal text, so the mail is judged by a parser other
// than the program's own.
class ComposeMailTest : public test::ComposeFixture {
protected:
    // Lives as long as the test, so mails composed one after another in a test ask the same object
    // for their draft. The base class's `components` stay unused here.
    OwnMailComponents own;

    void SetUp() override {
        // Has to run first: it enters the temporary folder, and later the data file is opened by
        // the bare name members.csv.
        ComposeFixture::SetUp();
        message.subjectText = "News for {tn}";
        std::filesystem::create_directory(dir.file("pictures"));
        // The length 8 covers just the PNG signature; the 300 filler bytes make the file 308 bytes
        // long but no real picture.
        dir.write("pictures/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x'));
        std::string bytes(256, '\0');
        // Every byte value occurs once, from 255 down to 0, so NUL, CR and LF must all survive the
        // encoding. The first four are ff fe fd fc, which the expected text in `bin` repeats.
        for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
        dir.write("Grüße.bin", bytes);
        dir.write("terms.txt", "terms\r\n");
        dir.write("ann.pdf", "%PDF-1.4 invoice");
    }

    // The recipient's mail as composeMail makes it, written out as the wire
    // carries it and read back by the reader into folder `read`.
    transport::ComposedMail composeAndRead(const std::string& entry) {
        const PreparedDraft& draft = own.all.draft(message);
        transport::ComposedMail mail =
            composeMail(draft, recordFor(entry, draft.draft.data, settings, own.all.doNotMail), settings);
        {
            // The block closes the stream before the script opens the file. Binary mode keeps each
            // CR LF as written on every platform.
            std::ofstream out(dir.file("mail.eml"), std::ios::binary);
            for (const std::string& line : transport::messageLines(mail.message)) out << line << "\r\n";
        }
        // Cases share one folder, so results of the previous mail are removed first; otherwise an
        // output the script did not write this time could be read from the case before.
        std::filesystem::remove_all(dir.file("read"));
        std::filesystem::create_directory(dir.file("read"));
        const auto run = qc::test::runToEnd(
            {"/usr/bin/python3", QUILLCAST_FORMATTED_MAIL_SCRIPT, dir.file("mail.eml"), dir.file("read")});
        // An ASSERT cannot stand in a function that returns a value, so a failed run is reported
        // with the script's error output and the mail is still returned.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return mail;
    }
    std::string read(const std::string& file) {
        std::string text = dir.read("read/" + file);
        // Drops every CR, so expected texts can be written with plain line feeds.
        std::erase(text, '\r');
        return text;
    }
};

TEST_F(ComposeMailTest, EachKindOfMailReadsBackAsComposed) {
    // `files` are names in the temporary folder, `entry` is the recipient as listed, and the
    // strings from `tree` to `attached` are what the parser must report. `envelope` holds the
    // addresses the mail is delivered to, which can be more than the header shows.
    struct Case {
        const char* name;
        std::string body;
        Lines files;
        bool markdown;
        std::string data;  // the data file's text; empty for none
        std::string entry;
        std::string tree, headers, plain, attached;
        Lines envelope;
    };
    // Name, size in bytes and the first four bytes in hex, as the script lists an attached file.
    const std::string bin = "Grüße.bin 256 fffefdfc";
    // Points the expected values pin down: missing.txt is never created and is simply left out;
    // file parts come before the text part; the name "Smith, Bob" is quoted in To but not in the
    // subject or body. In the last case the Bcc address is in the envelope but in no header, the
    // row's ann.pdf follows the message's own file, and {tn} becomes "Member" for an entry without
    // a name.
    const Case cases[] = {
        {"plain",
         "Dear {tn},\nGrüße & a line that goes on and on well past the seventy-six characters of one line.\n",
         {},
         false,
         "",
         "Ann Lee [ann@example.org]",
         "multipart/mixed\n  text/plain",
         "From: Quill Sender <me@example.org>\nTo: Ann Lee <ann@example.org>\nSubject: News for Ann Lee",
         "Dear Ann Lee,\nGrüße & a line that goes on and on well past the seventy-six characters of one "
         "line.\n",
         "",
         {"ann@example.org"}},
        {"files",
         "Hi {tn}\n.a line with a dot\n",
         {"terms.txt", "Grüße.bin", "missing.txt"},
         false,
         "",
         "\"Smith, Bob\" <bob@example.org>",
         "multipart/mixed\n  application/octet-stream\n  application/octet-stream\n  text/plain",
         "From: Quill Sender <me@example.org>\nTo: \"Smith, Bob\" <bob@example.org>\nSubject: News for "
         "Smith, "
         "Bob",
         "Hi Smith, Bob\n.a line with a dot\n",
         "terms.txt 7 7465726d\n" + bin,
         {"bob@example.org"}},
        {"markdown with pictures and files",
         "# News\n\nDear **{tn}**,\n\n![Logo](logo.png)\n",
         {"Grüße.bin"},
         true,
         "",
         "Ann <ann@example.org>",
         "multipart/mixed\n  multipart/related\n    multipart/alternative\n      text/plain\n      "
         "text/html\n"
         "    image/png\n  application/octet-stream",
         "From: Quill Sender <me@example.org>\nTo: Ann <ann@example.org>\nSubject: News for Ann",
         "# News\n\nDear **Ann**,\n\n![Logo](logo.png)\n",
         bin,
         {"ann@example.org"}},
        {"fields and copies",
         "Dear {First name}, you owe {Amount}.\n",
         {"terms.txt"},
         false,
         "Email;First name;Amount;Cc;Bcc;Reply-To;attachment\r\n"
         "ann@example.org;Ann;12 €;Dora <dora@example.org>;c@example.org;desk@example.org;ann.pdf\r\n",
         "ann@example.org",
         "multipart/mixed\n  application/octet-stream\n  application/octet-stream\n  text/plain",
         "From: Quill Sender <me@example.org>\nTo: ann@example.org\nCc: Dora <dora@example.org>\n"
         "Reply-To: desk@example.org\nSubject: News for Member",
         "Dear Ann, you owe 12 €.\n",
         "terms.txt 7 7465726d\nann.pdf 16 25504446",
         {"ann@example.org", "dora@example.org", "c@example.org"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        message.body = c.body;
        // The message is shared by all cases, so each pass sets every field that a case can
        // change.
        message.files.clear();
        for (const std::string& file : c.files) message.files.push_back(dir.file(file));
        message.isMarkdown = c.markdown;
        // The Markdown names the picture as logo.png only; this is the folder that holds it.
        message.folder = dir.file("pictures");
        if (c.data.empty()) {
            message.data = {};
        } else {
            dir.write("members.csv", c.data);
            message.data = merge::openDataFile("members.csv");
        }
        const transport::ComposedMail mail = composeAndRead(c.entry);
        EXPECT_EQ(read("defects"), "");
        EXPECT_EQ(read("tree"), c.tree);
        EXPECT_EQ(read("headers"), c.headers);
        EXPECT_EQ(read("plain"), c.plain);
        EXPECT_EQ(read("files"), c.attached);
        EXPECT_EQ(mail.envelopeRecipients, c.envelope);
        // With no separate Sender set, the envelope sender is the address in From.
        EXPECT_EQ(mail.envelopeSender, "me@example.org");
        if (c.markdown) {
            EXPECT_EQ(read("html_errors"), "");
            // Checks that at least one picture reference was matched to its part, and the next
            // line that none was left unmatched.
            EXPECT_NE(read("cid").find(" ok"), std::string::npos) << read("cid");
            EXPECT_EQ(read("cid").find("missing"), std::string::npos);
        }
    }
}

// The message's own files are encoded once for all the mails that carry
// them, and again once a file changed.
TEST_F(ComposeMailTest, AFileOfTheMessageIsEncodedOnceForEveryMail) {
    message.body = "Hi {tn}\n";
    message.files = {dir.file("terms.txt")};
    // Returns the `file` of the mail's first part, which is the attachment because the text part
    // comes last. The draft is asked for again with each mail, as a change on disk has to be
    // noticed between two of them.
    const auto encoded = [&](const std::string& entry) {
        const PreparedDraft& draft = own.all.draft(message);
        const transport::ComposedMail mail =
            composeMail(draft, recordFor(entry, draft.draft.data, settings), settings);
        return mail.message.children.front().file;
    };
    const auto first = encoded("ann@example.org");
    EXPECT_EQ(encoded("bob@example.org"), first) << "one encoding shared";
    dir.write("terms.txt", "new terms, longer\r\n");
    const auto changed = encoded("carl@example.org");
    EXPECT_NE(changed, first);
    // "new terms, longer" is 17 characters and CR LF makes 19, against 7 bytes before, so the new
    // content was read.
    EXPECT_EQ(changed->bytes, 19u);
}

}  // namespace
}  // namespace qc::sending
