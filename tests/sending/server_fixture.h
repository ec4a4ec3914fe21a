#pragma once
// A send job over fakes whose server is the real one of tests/support (aiosmtpd) on 127.0.0.1.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sending/send_job_fixture.h"
#include "support/smtp_real_server.h"

namespace qc::sending::test {

using qc::test::RealSmtpServer;
using qc::test::ReceivedMail;

// Every byte value, a line with a lone dot among them.
inline std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\r\n.\r\n" + bytes;
}

inline std::string unixLines(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

class ServerSendTest : public SendJobTest {
protected:
    std::unique_ptr<RealSmtpServer> server;

    // refuseOnce: the n-th mail's data is refused once (0: none).
    void startServer(int refuseOnce = 0) {
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<RealSmtpServer>(
            dir.file("server"), 0,
            refuseOnce > 0 ? std::vector<std::string>{"--refuse-once", std::to_string(refuseOnce)}
                           : std::vector<std::string>{});
        settings.values[setting::Mail::Server] = server->hostname();
    }
    void TearDown() override { server.reset(); }
};

}  // namespace qc::sending::test
