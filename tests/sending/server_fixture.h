#pragma once
// A send job over fakes whose server is a real one (aiosmtpd) on 127.0.0.1.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "sending/local_smtp_server.h"
#include "sending/send_job_fixture.h"

namespace qc::sending::test {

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
    std::unique_ptr<LocalSmtpServer> server;

    void startServer(int refuseOnce = 0) {
        std::filesystem::create_directory(dir.file("server"));
        server = std::make_unique<LocalSmtpServer>(dir.file("server"), refuseOnce);
        settings.values[setting::Mail::Server] = server->hostname();
    }
    void TearDown() override { server.reset(); }
};

}  // namespace qc::sending::test
