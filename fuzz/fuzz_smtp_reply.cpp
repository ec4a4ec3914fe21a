// The SMTP dialogue against a server that sends arbitrary bytes and then
// closes, whole or in small pieces: every reply is read or refused with the
// dialogue's own errors, and nothing waits without end.
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fuzz_support.h"
#include "support/smtp_loopback.h"
#include "transport/tcpip.h"

namespace {

using namespace qc::transport;

int listener() {
    static std::uint16_t port = 0;
    static const int fd = qc::test::listenOnLoopback(port);
    (void)fd;
    return fd;
}

std::uint16_t listenerPort() {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(listener(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    static const ScopedMachine fixed(Machine{[] { return std::int64_t{946631045}; }, [] { return 0; },
                                             [] { return std::string("pc1.x.y"); },
                                             [] { return kLoopback; }});
    static const std::string host = "127.0.0.1:" + std::to_string(listenerPort());
    if (size == 0) return 0;
    // The first byte sets how the replies are cut into sends (0: all at once),
    // so that replies also arrive in pieces that split lines anywhere.
    const std::size_t piece = data[0] % 8 == 0 ? size : data[0] % 8;
    const std::string replies(bytes(data + 1, size - 1));

    // The server: sends the bytes, closes its sending side and reads to the end.
    std::thread server([&replies, piece] {
        const int client = ::accept(listener(), nullptr, nullptr);
        if (client < 0) return;
        qc::test::setNoDelay(client);
        for (std::size_t at = 0; at < replies.size(); at += piece)
            if (!qc::test::sendAll(client, std::string_view(replies).substr(at, piece))) break;
        ::shutdown(client, SHUT_WR);
        char sink[4096];
        while (::recv(client, sink, sizeof sink, 0) > 0) {
        }
        ::close(client);
    });

    T_SMTP smtp;
    smtp.Hostname = host;
    smtp.ConnectTimeout = 2000;
    smtp.TransferTimeout = 2000;
    smtp.EnvelopeSender = "Ann <ann@x.y>";
    smtp.EnvelopeRecipients = {"bob@x.y, carl@x.y"};
    smtp.MessageLines = {"Subject: a", "", ".", "..x"};
    try {
        smtp.Execute();
        check(smtp.ReplyCode < 300, "dialogue ended on a refusal without an error");
    } catch (const EProtocolError& e) {
        check(e.ReplyCode >= 300 || smtp.ReplyCode != 354, "protocol error on an accepting reply");
    } catch (const ETcpIpError&) {
    } catch (const EConvertError& e) {
        // The reply's own characters stand in the text, a NUL among them included.
        check(e.what()[0] == '\'', "conversion error with another text", e.what());
    }
    smtp.Disconnect();
    server.join();
    return 0;
}
