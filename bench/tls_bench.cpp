// What TLS costs a mailing: small mails one connection each, as the send job
// sends them, to a local sink plain, with STARTTLS and with TLS from the first
// byte; and the session steps alone (connect, EHLO, handshake, EHLO, QUIT),
// which is where the extra time goes; then many mails over one kept session,
// with STARTTLS against plain through the same sink, by the transport alone
// and by the whole window as a person sends; and beside them a bare client
// of the same commands and messages, which shows what TLS itself costs here.
#include <chrono>
#include <memory>
#include <string>
#include <tuple>

#include "bench_main.h"
#include "support/bare_client.h"
#include "support/interleave.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/window_mailing.h"
#include "tls_sink.h"
#include "transport/tcpip.h"

namespace {

using namespace qc::transport;

// The benchmark's authority, trusted for the whole run.
struct Authority {
    qc::test::TempDir dir;
    qc::test::TestCa ca{dir.path(), "Quillcast Bench CA"};
    qc::test::IssuedCertificate localhost = ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
    qc::test::TrustedCertificates trust{ca.certFile()};
};

const Authority& authority() {
    static const Authority made;
    return made;
}

// A small mail over smtp to hostname.
void smallMail(T_Mail& mail, T_SMTP& smtp, const std::string& hostname, TSecurity security) {
    smtp.Hostname = hostname;
    smtp.Security = security;
    mail.SMTP = &smtp;
    mail.From = "Ann Smith <ann@x.y>";
    mail.Recipients = {"Bob <bob@x.y>"};
    mail.Subject = "Hello";
    mail.Body = {"Hi Bob,", "a short note.", "", "Ann"};
}

void sendSmallMails(benchmark::State& state, const std::string& hostname, TSecurity security) {
    T_SMTP smtp;
    T_Mail mail;
    smallMail(mail, smtp, hostname, security);
    for (auto _ : state) mail.Execute();
    state.counters["mails/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SmallMailsPlain(benchmark::State& state) {
    qc::test::SmtpSink sink;
    sendSmallMails(state, sink.hostname(), secNone);
}
BENCHMARK(BM_SmallMailsPlain)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);

void BM_SmallMailsStartTls(benchmark::State& state) {
    qc::bench::TlsSink sink(authority().localhost, false);
    sendSmallMails(state, sink.hostname(), secStartTls);
}
BENCHMARK(BM_SmallMailsStartTls)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);

void BM_SmallMailsImplicitTls(benchmark::State& state) {
    qc::bench::TlsSink sink(authority().localhost, true);
    sendSmallMails(state, sink.hostname(), secImplicitTls);
}
BENCHMARK(BM_SmallMailsImplicitTls)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000);

// The session steps without a mail: with STARTTLS this is the handshake's share.
void BM_SessionStepsOnly(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    std::unique_ptr<qc::bench::TlsSink> tlsSink;
    std::unique_ptr<qc::test::SmtpSink> plainSink;
    T_SMTP smtp;
    if (tls) {
        tlsSink = std::make_unique<qc::bench::TlsSink>(authority().localhost, false);
        smtp.Hostname = tlsSink->hostname();
        smtp.Security = secStartTls;
    } else {
        plainSink = std::make_unique<qc::test::SmtpSink>();
        smtp.Hostname = plainSink->hostname();
        smtp.Security = secNone;
    }
    for (auto _ : state) {
        smtp.openSession();
        smtp.quit();
    }
    state.SetLabel(tls ? "STARTTLS" : "plain");
}
BENCHMARK(BM_SessionStepsOnly)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(1000);

// Small mails over one kept session through the same sink, once plain and once
// under STARTTLS: the handshake is paid once a session, so TLS should cost
// little more than the encryption of the bytes.
double keptSessionRate(TSecurity security, bool pipelining, int mails) {
    qc::bench::TlsSink sink(authority().localhost, false, pipelining);
    T_SMTP smtp;
    T_Mail mail;
    smallMail(mail, smtp, sink.hostname(), security);
    smtp.KeepSession = true;
    smtp.MailsPerSession = mails;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < mails; ++i) {
        // As the send job does: a mail that another follows leaves its end to it.
        smtp.HoldEnd = i + 1 < mails;
        mail.Execute();
    }
    smtp.endSession();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return mails / took.count();
}

// Runs rate(tls, pipelining), the mails a second of mails mails, plain and
// TLS interleaved; a repetition's figure is the two runs of each added up,
// and the median of five repetitions is the benchmark's. tlsName names the
// TLS side.
template <class Rate>
void plainAgainstTls(benchmark::State& state, int mails, const std::string& tlsName, Rate rate,
                     const std::string& plainName = "plain") {
    const bool pipelining = state.range(0) != 0;
    double plainSeconds = 0;
    double tlsSeconds = 0;
    for (auto _ : state) {
        plainSeconds = tlsSeconds = 0;
        qc::bench::interleave(
            [&](bool tls) { (tls ? tlsSeconds : plainSeconds) += mails / rate(tls, pipelining); });
    }
    state.SetLabel(pipelining ? "pipelining" : "one command a round trip");
    state.counters[plainName + "_mails_per_s"] = 2 * mails / plainSeconds;
    state.counters[tlsName + "_mails_per_s"] = 2 * mails / tlsSeconds;
    state.counters[tlsName + "_vs_" + plainName] = plainSeconds / tlsSeconds;
}

void BM_KeptSessionStartTlsAgainstPlain(benchmark::State& state) {
    constexpr int kMails = 2000;
    plainAgainstTls(state, kMails, "starttls", [](bool tls, bool pipelining) {
        return keptSessionRate(tls ? secStartTls : secNone, pipelining, kMails);
    });
}
BENCHMARK(BM_KeptSessionStartTlsAgainstPlain)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// A kept STARTTLS session that logs in with a password, and one that signs in
// with a token (XOAUTH2): the login is once a session, so the token should
// cost nothing a mail. Target: the token's rate at least 0.95 of the password's.
double keptSessionLoginRate(bool token, bool pipelining, int mails) {
    qc::bench::TlsSink sink(authority().localhost, false, pipelining);
    T_SMTP smtp;
    T_Mail mail;
    smallMail(mail, smtp, sink.hostname(), secStartTls);
    smtp.User = "ann@x.y";
    smtp.OnPassword = [] { return std::string("password"); };
    smtp.TokenLogin = token;
    smtp.OnToken = [](bool) {
        return std::string("ya29.an-access-token-of-the-usual-length-for-a-provider");
    };
    smtp.KeepSession = true;
    smtp.MailsPerSession = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < mails; ++i) {
        smtp.HoldEnd = i + 1 < mails && (i + 1) % 100 != 0;
        mail.Execute();
    }
    smtp.endSession();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return mails / took.count();
}

void BM_KeptSessionTokenAgainstPassword(benchmark::State& state) {
    constexpr int kMails = 2000;
    plainAgainstTls(
        state, kMails, "token",
        [](bool token, bool pipelining) { return keptSessionLoginRate(token, pipelining, kMails); },
        "password");
}
BENCHMARK(BM_KeptSessionTokenAgainstPassword)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// What TLS itself costs, for the figures above: a client that does nothing
// but write the same commands and messages and read the replies, through the
// same sink. The time STARTTLS adds to its mails no client on OpenSSL saves.
double bareClientRate(TSecurity security, bool pipelining, int mails) {
    qc::bench::TlsSink sink(authority().localhost, false, pipelining);
    return qc::bench::bareClientRate(sink.hostname(), security == secStartTls, pipelining, mails);
}

void BM_BareClientStartTlsAgainstPlain(benchmark::State& state) {
    constexpr int kMails = 2000;
    plainAgainstTls(state, kMails, "starttls", [](bool tls, bool pipelining) {
        return bareClientRate(tls ? secStartTls : secNone, pipelining, kMails);
    });
}
BENCHMARK(BM_BareClientStartTlsAgainstPlain)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The same comparison as a person meets it: the whole window sends 1000 small
// mails and the backup copy from the Recipients page, with the settings'
// defaults (a kept session, a new one every 100 mails), once with Security
// "None" and once with "STARTTLS", through the same sink, in the order plain,
// STARTTLS, STARTTLS, plain, so that a host growing busier or quieter weighs
// on both alike.
void BM_RecipientsPageStartTlsAgainstPlain(benchmark::State& state) {
    const bool pipelining = state.range(0) != 0;
    qc::bench::TlsSink sink(authority().localhost, false, pipelining);
    qc::bench::MailingTotals plain, tls;
    for (auto _ : state) {
        qc::bench::Mailing without;
        without.server = sink.hostname();
        without.mailSettings = "Security=3\r\n";  // None
        qc::bench::Mailing with = without;
        with.mailSettings = "Security=1\r\n";  // STARTTLS
        const long long before = sink.mails();
        std::tie(plain, tls) = qc::bench::runInterleaved(without, with);
        if (!plain.completed || !tls.completed || sink.mails() - before != 4 * (without.recipients + 1))
            state.SkipWithError("not every mail arrived");
    }
    state.SetLabel(pipelining ? "pipelining" : "one command a round trip");
    state.counters["plain_mails_per_s"] = 2 * 1001 / plain.seconds;
    state.counters["starttls_mails_per_s"] = 2 * 1001 / tls.seconds;
    state.counters["starttls_vs_plain"] = plain.seconds / tls.seconds;
}
BENCHMARK(BM_RecipientsPageStartTlsAgainstPlain)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

QUILLCAST_BENCHMARK_MAIN();
