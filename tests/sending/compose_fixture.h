#pragma once
// The mail components of one composition, linked as the main window links
// them, with the sending settings and a fake message, in a fresh working
// folder that holds the log.
#include <gtest/gtest.h>

#include "sending/compose.h"
#include "sending/sending_settings.h"
#include "support/send_fakes.h"
#include "support/temp_dir.h"
#include "transport/ip_misc.h"

namespace qc::sending::test {

class ComposeFixture : public ::testing::Test {
protected:
    qc::test::TempDir dir;
    qc::test::FakeSettings settings = sendingSettings();
    FakeMessage message;
    transport::T_SMTP smtp;
    TLogFile log;
    MailComponents components{smtp, log};

    void SetUp() override {
        dir.enter();
        // One session a mail, ended with QUIT, as the scripts of these tests play it.
        settings.values[setting::Send::KeepConnection] = "0";
        log.LogFile = "Quillcast.log";
    }
    void compose(const std::string& recipient) {
        ComposeForRecipient(recipient, components, settings, message);
    }

    // The last mail composed, read from its tree.
    const transport::ComposedMail& mail() const { return components.composed; }
    // The values of the top's fields of that name.
    std::vector<std::string> fields(std::string_view name) const {
        std::vector<std::string> values;
        for (const transport::HeaderField& field : mail().message.headers)
            if (field.name == name) values.push_back(field.value);
        return values;
    }
    // The whole extra lines of the header (X-Priority, Organization), the MIME fields left out.
    std::vector<std::string> extraLines() const {
        std::vector<std::string> lines;
        for (const transport::HeaderField& field : mail().message.headers)
            if (field.name.empty() && !field.value.starts_with("MIME-Version") &&
                !field.value.starts_with("Content-"))
                lines.push_back(field.value);
        return lines;
    }
    // The leaf parts of the tree, in the order they go out.
    std::vector<const transport::MimePart*> leaves() const {
        std::vector<const transport::MimePart*> found;
        const auto walk = [&](const transport::MimePart& part, const auto& self) -> void {
            if (part.children.empty() && part.boundary.empty()) found.push_back(&part);
            for (const transport::MimePart& child : part.children) self(child, self);
        };
        walk(mail().message, walk);
        return found;
    }
    // The text part's lines.
    std::vector<std::string> text() const {
        for (const transport::MimePart* part : leaves())
            if (const transport::HeaderField* type = part->field("Content-Type");
                type && type->value.starts_with("text/plain"))
                return part->lines;
        return {};
    }
    // The bytes of each file part.
    std::vector<std::string> files() const {
        std::vector<std::string> bytes;
        for (const transport::MimePart* part : leaves())
            if (part->file && part->field("Content-Disposition") &&
                part->field("Content-Disposition")->value.starts_with("attachment"))
                bytes.push_back(transport::decode_base64({part->file->base64}));
        return bytes;
    }
};

}  // namespace qc::sending::test
