#pragma once
// What TLS itself costs on this machine: the bytes a small mail exchanges
// over a kept session, written and answered over one loopback connection by
// two threads that do nothing else, plain or under TLS 1.3 with OpenSSL's
// defaults at both ends. The time TLS adds to a mail here is what a mail
// client on OpenSSL cannot do without; what it adds beyond that is its own.
#include <cstddef>
#include <vector>

#include "support/test_ca.h"

namespace qc::bench {

// One write of the client and the server's answer to it, in bytes.
struct ExchangeStep {
    std::size_t request;
    std::size_t reply;
};

// A small mail with pipelining: the last mail's end, MAIL FROM, RCPT TO, DATA
// and the message in one group, answered by four replies.
std::vector<ExchangeStep> pipelinedMail();
// The same mail one command a round trip.
std::vector<ExchangeStep> mailOneCommandAtATime();

// Mails a second over one connection; with tls the client trusts the
// system's certificates, as the program does, and checks the server's.
double bareExchangeRate(const qc::test::IssuedCertificate& server, bool tls,
                        const std::vector<ExchangeStep>& mail, int mails);

}  // namespace qc::bench
