// Sending over a slow network: a delay proxy on loopback holds every piece of
// data 25 ms each way (a 50 ms round trip) in front of postfix's smtp-sink.
// The whole window sends small mails with one connection per mail, with a
// kept session (to a sink that does not announce PIPELINING) and with
// pipelining (to one that does); smtp-source sends through the same proxy
// with one connection per mail and with its session kept (it does not
// pipeline). Prints each rate; the sink's counters show how many sessions
// the mails took.
#include <chrono>
#include <string>

#include "bench_main.h"
#include "support/delay_proxy.h"
#include "support/postfix_tools.h"
#include "support/window_mailing.h"

namespace {

using namespace std::chrono_literals;
using qc::bench::DelayProxy;
using qc::bench::Sink;

constexpr auto kOneWay = 25ms;

struct SlowLink {
    explicit SlowLink(bool pipelining) : sink(pipelining), proxy(sink.port(), kOneWay) {}
    Sink sink;
    DelayProxy proxy;
};

SlowLink& link(bool pipelining) {
    static SlowLink plain(false), pipelined(true);
    return pipelining ? pipelined : plain;
}

double& oneConnectionPerMailRate() {
    static double rate = 0;
    return rate;
}

void windowJob(benchmark::State& state, int recipients, bool keepConnection, bool pipelining) {
    SlowLink& l = link(pipelining);
    if (!l.sink.running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    const int mails = recipients + 1;
    double rate = 0;
    long sessions = 0;
    for (auto _ : state) {
        const long mailsBefore = l.sink.received(), sessionsBefore = l.sink.sessions();
        qc::bench::Mailing mailing;
        mailing.recipients = recipients;
        mailing.server = "127.0.0.1:" + std::to_string(l.proxy.port());
        mailing.settings = std::string("KeepConnection=") + (keepConnection ? "1" : "0") + "\r\n";
        const qc::bench::MailingResult result = qc::bench::runMailing(mailing);
        if (!result.completed || l.sink.received() - mailsBefore != mails)
            state.SkipWithError("not every mail arrived");
        rate = mails / result.seconds;
        sessions = l.sink.sessions() - sessionsBefore;
    }
    state.counters["mails_per_s"] = rate;
    state.counters["sessions"] = static_cast<double>(sessions);
    if (!keepConnection) {
        oneConnectionPerMailRate() = rate;
    } else if (oneConnectionPerMailRate() > 0) {
        state.counters["vs_one_connection_per_mail"] = rate / oneConnectionPerMailRate();
    }
}

void sourceJob(benchmark::State& state, int mails, bool keepSession) {
    SlowLink& l = link(false);
    double rate = 0;
    for (auto _ : state) rate = qc::bench::smtpSourceRate(l.proxy.port(), {mails, 2300, keepSession});
    state.counters["mails_per_s"] = rate;
}

void BM_WindowOneConnectionPerMail(benchmark::State& state) {
    windowJob(state, 19, false, false);
}
BENCHMARK(BM_WindowOneConnectionPerMail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowKeptSession(benchmark::State& state) {
    windowJob(state, 59, true, false);
}
BENCHMARK(BM_WindowKeptSession)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowKeptSessionPipelining(benchmark::State& state) {
    windowJob(state, 99, true, true);
}
BENCHMARK(BM_WindowKeptSessionPipelining)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SmtpSourceOneConnectionPerMail(benchmark::State& state) {
    sourceJob(state, 20, false);
}
BENCHMARK(BM_SmtpSourceOneConnectionPerMail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SmtpSourceKeptSession(benchmark::State& state) {
    sourceJob(state, 60, true);
}
BENCHMARK(BM_SmtpSourceKeptSession)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
