// A mailing through the program's window as a person makes it: the group
// file read at start-up, Add all, the message with macros and an attachment
// typed in, Send; a real SMTP server receives the mails.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "sending/local_smtp_server.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace qc::sending::test {
namespace {

TEST(SendWindow, AMailingFromTheGroupListToTheServer) {
    qc::test::TempDir dir;
    qc::test::FakePrompts prompts;
    std::filesystem::create_directory(dir.file("server"));
    LocalSmtpServer server(dir.file("server"));
    dir.enter();
    dir.write("Quillcast.qcg", "carl@example.org\r\nAnn Lee <ann@example.org>\r\nBob [bob@example.org]\r\n");
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + server.hostname() +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n"
                                   "[Send]\r\nPriority=0\r\n");
    std::string picture = "GIF89a";
    for (int i = 0; i < 300; ++i) picture += static_cast<char>(i * 7);
    dir.write("picture.gif", picture);

    app::TMainForm form(prompts);
    addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    auto click = [&](const char* name) {
        auto* b = form.findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
    };
    click("rCopyAll");
    form.findChild<QLineEdit*>("mSubject")->setText("Invitation for {tn}");
    form.findChild<QPlainTextEdit*>("mMessage")->setPlainText("Dear {tn},\n\nwe write to {tm}.\n\n{fn}\n");
    prompts.files.push_back(dir.file("picture.gif"));
    click("aAdd");
    ASSERT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "3 of 3 recipients selected");
    ASSERT_EQ(form.findChild<QLabel*>("StatusAttachments")->text(), "1 attachments");

    form.clearAll();  // as if the lists and the message had just been saved
    click("rExecute");

    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.sendJob().sendForm().isVisible());
    EXPECT_EQ(form.sendJob().sendForm().message(), "Completed!");
    EXPECT_EQ(form.findChild<QLabel*>("StatusRecipients")->text(), "0 of 3 recipients selected");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_FALSE(form.recipientChange) << "sent entries leave the list without changing it";

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 4u);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"ann@example.org", "Ann Lee <ann@example.org>", "Ann Lee"},
        {"bob@example.org", "Bob <bob@example.org>", "Bob"},
        {"carl@example.org", "carl@example.org", "Member"},
        {"me@example.org", "me@example.org", "Member"},
    };
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const auto& [rcpt, to, name] = expected[i];
        const ReceivedMail& m = mails[i];
        EXPECT_EQ(m.rcptTos, std::vector<std::string>{rcpt}) << i;
        EXPECT_EQ(m.header("To"), to) << i;
        EXPECT_EQ(m.header("Subject"), std::string("Invitation for ") + name) << i;
        EXPECT_EQ(m.header("X-Priority"), "1") << i;
        std::string body = m.body;
        std::erase(body, '\r');
        EXPECT_EQ(body, std::string("Dear ") + name + ",\n\nwe write to " + rcpt + ".\n\nQuill Sender\n") << i;
        ASSERT_EQ(m.attachments.size(), 1u) << i;
        EXPECT_EQ(m.attachments[0].first, "picture.gif");
        EXPECT_EQ(m.attachments[0].second, picture) << i;
    }
    EXPECT_EQ(dir.read("Quillcast.log"),
              "Subject: Invitation for {tn}\r\n"
              "Send: Ann Lee <ann@example.org>\r\n"
              "Send: Bob <bob@example.org>\r\n"
              "Send: carl@example.org\r\n"
              "Send: me@example.org\r\n");
}

}  // namespace
}  // namespace qc::sending::test
