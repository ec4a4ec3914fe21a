#pragma once
// The mail components of one composition, linked as the main window links
// them, with the sending settings and a fake message, in a fresh working
// folder that holds the log.
#include <gtest/gtest.h>

#include "sending/compose.h"
#include "sending/sending_settings.h"
#include "support/send_fakes.h"
#include "support/temp_dir.h"

namespace qc::sending::test {

class ComposeFixture : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakeSettings settings = sendingSettings();
    FakeMessage message;
    transport::T_SMTP smtp;
    transport::T_Mail mail;
    transport::T_Mime mime;
    TLogFile log;
    MailComponents components{smtp, mail, mime, log};

    void SetUp() override {
        dir.enter();
        // One session a mail, ended with QUIT, as the scripts of these tests play it.
        settings.values[setting::Send::KeepConnection] = "0";
        mail.SMTP = &smtp;
        mime.Mail = &mail;
        log.LogFile = "Quillcast.log";
    }
    void compose(const std::string& recipient) {
        ComposeForRecipient(recipient, components, settings, message);
    }
};

}  // namespace qc::sending::test
