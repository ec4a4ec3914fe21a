// The mailing of `make demo`, run through the real window: the sample files
// load as the newcomer will see them, and sending everything to the demo mail
// server leaves one .eml file per recipient and the backup copy in the outbox.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

// Falls back to the current directory when the variable is not set.
std::string sourceDir() {
    const char* dir = std::getenv("QUILLCAST_SOURCE_DIR");
    return dir ? dir : ".";
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the CR LF pairs that the header checks look for. A file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on behind the inserted value, so a value that contains the token is not replaced
// again. The token must not be empty, or the loop would never end.
std::string replaced(std::string text, const std::string& token, const std::string& value) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

// The demo mail server of scripts/demo, on an ephemeral port, stopped when
// the test ends (also when the test dies: its input closes).
class DemoServer {
public:
    explicit DemoServer(const std::string& outbox) {
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        process_.start(python, {QString::fromStdString(sourceDir() + "/scripts/demo-smtp-server"),
                                QString::fromStdString(outbox), "--until-stdin-closes"});
        // The port then stays 0, which the test takes as a failed start.
        if (!process_.waitForStarted()) return;
        const QRegularExpression listening("127\\.0\\.0\\.1:(\\d+)");
        while (port_ == 0 && process_.waitForReadyRead(10000)) {
            const auto found = listening.match(QString::fromUtf8(process_.readAllStandardOutput()));
            if (found.hasMatch()) port_ = found.captured(1).toInt();
        }
    }
    ~DemoServer() {
        // The closed input tells the server to stop; it is killed if it has not done so within
        // five seconds.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

TEST(DemoMailing, SampleFilesLoadAndEveryMailArrivesInTheOutbox) {
    qc::test::TempDir dir;
    // Declared after the directory, so the server is stopped before the directory object goes
    // away.
    DemoServer server(dir.file("outbox"));
    ASSERT_NE(server.port(), 0) << "the demo mail server did not start";

    const std::string samples = sourceDir() + "/resources/demo/";
    dir.write("Quillcast.qcg", readFile(samples + "Quillcast.qcg"));
    dir.write("Programme.txt", readFile(samples + "Programme.txt"));
    dir.write("Quillcast.qcm", replaced(readFile(samples + "Quillcast.qcm.in"), "@DEMO_DIR@", dir.path()));
    // The port is known only once the server runs, so the settings are written after its start.
    dir.write("Quillcast.ini", replaced(readFile(samples + "Quillcast.ini.in"), "@SERVER@",
                                        "127.0.0.1:" + std::to_string(server.port())));
    dir.enter();

    qc::test::FakePrompts prompts;
    qc::app::TMainForm form(prompts);
    qc::addresses::TProgressForm progress(&form);
    form.setProgressForm(&progress);
    // The sample files must be in place by now, as this call loads them.
    form.startUp();
    auto status = [&](const char* panel) { return form.findChild<QLabel*>(panel)->text().toStdString(); };
    EXPECT_EQ(status("StatusAttachments"), "1 attachments");
    EXPECT_EQ(status("StatusRecipients"), "0 of 6 recipients selected");

    form.findChild<QAbstractButton*>("rCopyAll")->click();
    EXPECT_EQ(status("StatusRecipients"), "6 of 6 recipients selected");
    form.sendJob().rExecuteClick();

    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked.front().title << ": " << prompts.asked.front().text;
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    // A finished mailing leaves no recipient selected, while all six stay in the list.
    EXPECT_EQ(status("StatusRecipients"), "0 of 6 recipients selected");
    const QStringList mails =
        QDir(QString::fromStdString(dir.file("outbox"))).entryList({"*.eml"}, QDir::Files);
    // Six recipients plus one backup copy make seven files.
    ASSERT_EQ(mails.size(), 7) << "six recipients and the backup copy";

    // Each mail is addressed to its recipient alone, with the macros filled in and the programme attached.
    bool annFound = false;
    for (const QString& name : mails) {
        const std::string mail = readFile(dir.file("outbox/" + name.toStdString()));
        // Holds for the backup copy too: no mail may still contain the name macro.
        EXPECT_EQ(mail.find("{tn}"), std::string::npos) << name.toStdString();
        EXPECT_NE(mail.find("filename=\"Programme.txt\""), std::string::npos) << name.toStdString();
        // The line breaks on both sides pin down the whole header line, so a second recipient in
        // it would not match.
        if (mail.find("\r\nTo: Ann Lee <ann.lee@example.org>\r\n") != std::string::npos) {
            annFound = true;
            EXPECT_NE(mail.find("\r\nSubject: Club news for Ann Lee\r\n"), std::string::npos);
            EXPECT_NE(mail.find("Dear Ann Lee,"), std::string::npos);
        }
    }
    EXPECT_TRUE(annFound);
    // rfind() from position 0 can match only at the very start. The log keeps the subject as it
    // was typed, with the macro not filled in.
    EXPECT_EQ(dir.read("Quillcast.log").rfind("Subject: Club news for {tn}\r\n", 0), 0u);
}

}  // namespace
