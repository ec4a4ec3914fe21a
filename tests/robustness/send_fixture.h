#pragma once
// A whole send job against a misbehaving server: the window's documents as
// small fakes, a fresh working folder for the log, this machine's name fixed
// so that no name lookup leaves the machine, and short time limits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <memory>

#include "robustness/wire_reading.h"
#include "sending/send_job.h"
#include "sending/sending_settings.h"
#include "support/fake_prompts.h"
#include "support/send_fakes.h"
#include "support/smtp_script_server.h"
#include "support/temp_dir.h"

namespace qc::robustness {

// Any one line of the client.
inline test::SmtpStep anyLine() {
    return test::expect("*");
}

// A server that accepts one mail for each of `recipients` RCPT commands, whatever the commands say.
inline std::vector<test::SmtpStep> accepting(int recipients = 1) {
    auto steps =
        test::acceptingDialogue({}, {}, std::vector<std::string>(static_cast<std::size_t>(recipients)));
    for (auto& step : steps)
        if (step.kind == test::SmtpStep::Expect) step = anyLine();
    return steps;
}

// The RCPT TO commands of the mails the server accepted, in order.
inline std::vector<std::string> deliveredTo(const test::SmtpScriptServer& server) {
    std::vector<std::string> out;
    for (const auto& c : server.connections())
        for (const auto& mail : c.accepted) out.insert(out.end(), mail.begin(), mail.end());
    return out;
}

// The To header of every message each connection's server received.
inline std::vector<std::vector<std::string>> toPerConnection(const test::SmtpScriptServer& server) {
    std::vector<std::vector<std::string>> all;
    for (const auto& c : server.connections()) {
        std::vector<std::string> to;
        for (const auto& line : wireLines(c.bytes))
            if (line.rfind("To: ", 0) == 0) to.push_back(line.substr(4));
        all.push_back(to);
    }
    return all;
}

class SendFixture : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakePrompts prompts;
    test::FakeSettings settings = sending::test::sendingSettings();
    sending::test::FakeMessage message;
    sending::test::FakeRecipients recipients;
    sending::test::CountingState state;
    QWidget mainWindow;
    std::unique_ptr<sending::SendJob> job;
    transport::ScopedMachine machine{transport::Machine{
        {}, {}, [] { return std::string("pc1.test"); }, [] { return transport::kLoopback; }}};

    static constexpr const char* kAnn = "Ann <ann@example.org>";
    static constexpr const char* kBob = "Bob <bob@example.org>";
    static constexpr const char* kCarl = "Carl <carl@example.org>";

    void SetUp() override {
        dir.enter();
        // The scripts play one mail a connection; kept_session_fault_test
        // runs the faults inside one kept session.
        settings.values[setting::Send::KeepConnection] = "0";
        freshJob();
    }
    void TearDown() override { job.reset(); }

    // A new job over the three recipients, as after a restart of the program.
    void freshJob() {
        job.reset();
        prompts = test::FakePrompts();
        message.subjectText = "Hello {tn}";
        message.body = "Dear {tn},\nthis is for {tm}.\n";
        recipients.entries = {kAnn, kBob, kCarl};
        job = std::make_unique<sending::SendJob>(state, prompts, settings, message, recipients, &mainWindow);
        job->SmtpClient.ConnectTimeout = 2000;
        job->SmtpClient.TransferTimeout = 300;
        mainWindow.setEnabled(true);
        mainWindow.show();
    }

    void useServer(const test::SmtpScriptServer& server) {
        settings.values[setting::Mail::Server] = server.hostname();
    }
    void click(const char* button) {
        auto* b = job->sendForm().findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    std::string formMessage() { return job->sendForm().findChild<QLabel*>("Message")->text().toStdString(); }
    std::string log() { return dir.read("Quillcast.log"); }
    // The log a job writes for the entries given, each sent once.
    std::string logFor(const std::vector<std::string>& sent) {
        std::string out = "Subject: Hello {tn}\r\n";
        for (const auto& e : sent) out += "Send: " + e + "\r\n";
        return out;
    }
    // Starts the job; the message of the error that halts it, or "" when none does.
    std::string sendExpectingError() {
        try {
            job->rExecuteClick();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

}  // namespace qc::robustness
