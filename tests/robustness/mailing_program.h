#pragma once
// The real program (tests/robustness/mailing_driver.cpp) mailing four
// recipients from a folder of its own, in processes of its own, against a
// real server that counts the mails of each recipient and can stop at a
// point of the job (--stop-at of support/smtp_real_server.py).
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/smtp_real_server.h"
#include "support/temp_dir.h"

namespace qc::robustness {

class MailingProgramTest : public ::testing::Test {
protected:
    static inline const std::vector<std::string> kRecipients = {
        "Ann <ann@example.org>", "Bob <bob@example.org>", "Carl <carl@example.org>",
        "Dora <dora@example.org>"};

    test::TempDir dir;
    std::unique_ptr<test::RealSmtpServer> server;

    void SetUp() override {
        std::string group;
        for (const auto& r : kRecipients) group += r + "\r\n";
        dir.write("Quillcast.qcg", group);
        // An attachment of 64 KB, so that a stop in the middle of the data falls well inside it.
        dir.write("programme.txt", std::string(64 * 1024, 'p'));
        dir.write("Quillcast.qcm",
                  "[Message]\r\nSubject=News for {tn}\r\nBody=2\r\nAttachments=1\r\n[Body]\r\n0=Dear "
                  "{tn},\r\n1=hello.\r\n[Attachments]\r\n0=" +
                      dir.file("programme.txt") + "\r\n");
        std::filesystem::create_directory(dir.file("server"));
    }
    void TearDown() override { server.reset(); }

    std::string serverLine() { return server->nextLine(); }
    // keepConnection: the Send page's "Keep the connection between mails";
    // null leaves it as a person has it.
    void startServer(const char* point, const char* keepConnection = nullptr) {
        server = std::make_unique<test::RealSmtpServer>(dir.file("server"), 0,
                                                        std::vector<std::string>{"--stop-at", point});
        std::string settings = "[Mail]\r\nServer=" + server->hostname() +
                               "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n";
        if (keepConnection) settings += "[Send]\r\nKeepConnection=" + std::string(keepConnection) + "\r\n";
        dir.write("Quillcast.ini", settings);
    }
    // mode: "send" or "resume" (see the driver).
    void startProgram(QProcess& program, const char* mode) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir.path()));
        program.start(QUILLCAST_MAILING_DRIVER, {mode});
        ASSERT_TRUE(program.waitForStarted());
    }
    // How many mails each address received.
    std::map<std::string, int> received() {
        std::map<std::string, int> counts;
        std::istringstream lines(dir.read("server/received"));
        for (std::string line; std::getline(lines, line);) ++counts[line];
        return counts;
    }
    // The boxes the programs showed, "title|text" each.
    std::vector<std::string> prompts() {
        std::vector<std::string> all;
        std::istringstream lines(dir.read("prompts.txt"));
        for (std::string line; std::getline(lines, line);) all.push_back(line);
        return all;
    }
    std::string lastPrompt() {
        const std::vector<std::string> all = prompts();
        return all.empty() ? std::string() : all.back();
    }
};

inline std::string addressOf(const std::string& entry) {
    return entry.substr(entry.find('<') + 1, entry.find('>') - entry.find('<') - 1);
}

}  // namespace qc::robustness
