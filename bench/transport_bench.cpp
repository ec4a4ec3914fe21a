// The mail transport's heavy paths: whole mails to a local SMTP sink (the peak
// memory of one mail with a 10 MB attachment, and small mails a second), base64
// of a large file and the quoted-printable body; and the connect to a name
// whose first address never answers, which the second address takes over.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/smtp_loopback.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"
#include "transport/tcpip.h"

namespace {

using namespace qc::transport;

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

void fillMail(T_Mail& mail, T_SMTP& smtp, T_Mime& mime, const std::string& hostname) {
    mail.SMTP = &smtp;
    mime.Mail = &mail;
    smtp.Hostname = hostname;
    mail.From = "Ann Smith <ann@x.y>";
    mail.Recipients = {"Bob <bob@x.y>"};
    mail.Subject = "Hello";
    mail.Header = {"X-Priority: 3"};
    mail.Body = {"Hi Bob,", "Grüße", "", "Ann"};
}

long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return 0;
}

// Peak memory of composing and sending one mail with a 10 MB attachment, above
// the size of the process before the mail: the peak mark is reset first. It is
// registered first so that it runs in a process no other benchmark has grown;
// later rounds reuse what the first left with the allocator, so only the first
// round tells what one mail costs.
void BM_MailWithTenMegabyteAttachment(benchmark::State& state) {
    qc::test::TempDir dir;
    {
        std::ofstream file(dir.file("big.bin"), std::ios::binary);
        for (std::size_t i = 0; i < kTenMegabytes / 65536; ++i) file << noise(65536);
    }
    qc::test::SmtpSink sink;
    double first = -1;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        const long idle = statusKilobytes("VmRSS:");
        state.ResumeTiming();
        {
            T_SMTP smtp;
            T_Mail mail;
            T_Mime mime;
            fillMail(mail, smtp, mime, sink.hostname());
            mime.AddAttachment(dir.file("big.bin"));
            mime.Execute();
        }
        state.PauseTiming();
        const long peak = statusKilobytes("VmHWM:");
        if (first < 0) first = static_cast<double>(peak - idle) * 1024.0 / static_cast<double>(kTenMegabytes);
        state.ResumeTiming();
    }
    state.counters["peak/attachment"] = first;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTenMegabytes));
}
BENCHMARK(BM_MailWithTenMegabyteAttachment)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SmallMailsToLocalSink(benchmark::State& state) {
    qc::test::SmtpSink sink;
    T_SMTP smtp;
    T_Mail mail;
    T_Mime mime;
    fillMail(mail, smtp, mime, sink.hostname());
    for (auto _ : state) {
        mail.Header = {"X-Priority: 3"};
        mime.Execute();
    }
    smtp.Disconnect();
    state.counters["mails/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallMailsToLocalSink)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EncodeBase64TenMegabytes(benchmark::State& state) {
    const std::string data = noise(kTenMegabytes);
    for (auto _ : state) {
        auto lines = encode_base64(data);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_EncodeBase64TenMegabytes)->Unit(benchmark::kMillisecond);

// German text with umlauts and the odd "=", in lines as an editor holds them.
std::vector<std::string> letterBody(std::size_t bytes) {
    const std::string sentence = "Sehr geehrte Frau Müller, die Größe beträgt 5=3 € und mehr. ";
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < bytes) {
        std::string line;
        while (line.size() < 140) line += sentence;
        total += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The text part of a mail with a long body, from the body lines to the message lines.
void BM_QuotedPrintableBody(benchmark::State& state) {
    const auto body = letterBody(kTenMegabytes);
    std::size_t bytes = 0;
    for (const auto& line : body) bytes += line.size();
    T_MailNews mail;
    T_Mime mime;
    mime.Mail = &mail;
    mail.From = "ann@x.y";
    for (auto _ : state) {
        state.PauseTiming();
        mail.Body = body;
        mail.Header.clear();
        mail.ComposedLines.clear();
        state.ResumeTiming();
        mime.Execute();
        benchmark::DoNotOptimize(mail.ComposedLines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_QuotedPrintableBody)->Unit(benchmark::kMillisecond);

}  // namespace

// A name whose first address never answers: the second one begins a quarter
// second later and connects at once, so a connect takes about 250 ms where,
// one address after the other, it would wait the whole connect time limit.
void BM_ConnectPastAnUnansweredAddress(benchmark::State& state) {
    std::uint16_t port = 0;
    const int listener = qc::test::listenOn("127.0.0.1", port);
    const qc::test::UnansweredAddress stalled("127.0.0.2", port);
    T_TcpIp connection;
    connection.Hostname = "mail.test:" + std::to_string(port);
    connection.Resolve = [](const std::string&) {
        return std::vector<NetAddress>{parseAddress("127.0.0.2"), parseAddress("127.0.0.1")};
    };
    for (auto _ : state) {
        connection.Connect();
        connection.Disconnect();
        ::close(::accept(listener, nullptr, nullptr));
    }
    ::close(listener);
}
BENCHMARK(BM_ConnectPastAnUnansweredAddress)->Unit(benchmark::kMillisecond)->Iterations(8);

BENCHMARK_MAIN();
