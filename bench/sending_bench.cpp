// Send jobs as a person runs them: the whole window on the offscreen platform,
// the Recipients page (or the Message page) in front, timed from the Send
// click to "Completed!", against postfix's smtp-sink on loopback (PIPELINING
// not announced); in the same run postfix's smtp-source sends as many mails
// of the same size to the same sink. One connection per mail is set beside
// smtp-source's one connection per mail, and a kept session beside
// smtp-source keeping its session (-d). Prints both rates and their ratio;
// the 32000-recipient jobs also their rate beside the same page's
// 1000-recipient job, which shows any cost that grows with the list; the
// attachment job the peak memory above the idle program. A mailing with a
// data file's fields is set beside the same one without: its rate should stay
// within 0.95 of that one's.
#include <map>
#include <string>
#include <tuple>

#include "bench_main.h"
#include "support/postfix_tools.h"
#include "support/window_mailing.h"

namespace {

using qc::bench::Sink;

// Started at the first benchmark that needs it, stopped at the end of the run.
Sink& theSink() {
    static Sink sink(false);
    return sink;
}

enum class Front { Recipients, Message };

struct Job {
    Front front;
    int recipients;
    long attachmentSize;
    bool keepConnection;
};

// The 1000-recipient rate of each page and connection mode, for the longer
// jobs to be set beside.
std::map<std::tuple<Front, bool>, double>& shortJobRates() {
    static std::map<std::tuple<Front, bool>, double> rates;
    return rates;
}

void sendJob(benchmark::State& state, const Job& job) {
    Sink* sink = &theSink();
    if (!sink->running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    const int mails = job.recipients + 1;  // and the backup copy
    double jobRate = 0, sourceRate = 0, peakAboveIdle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = sink->received();
        qc::bench::Mailing mailing;
        mailing.recipients = job.recipients;
        mailing.server = "127.0.0.1:" + std::to_string(sink->port());
        mailing.settings = std::string("KeepConnection=") + (job.keepConnection ? "1" : "0") + "\r\n";
        mailing.attachmentSize = job.attachmentSize;
        mailing.recipientsPageInFront = job.front == Front::Recipients;
        state.ResumeTiming();
        const qc::bench::MailingResult result = qc::bench::runMailing(mailing);
        state.PauseTiming();
        if (!result.completed || sink->received() - before != mails)
            state.SkipWithError("not every mail arrived");
        peakAboveIdle = static_cast<double>(result.peakAboveIdleKb) * 1024;
        jobRate = mails / result.seconds;
        sourceRate =
            qc::bench::smtpSourceRate(sink->port(), {mails, result.lastMailSize, job.keepConnection});
        state.ResumeTiming();
    }
    state.counters["job_mails_per_s"] = jobRate;
    state.counters["source_mails_per_s"] = sourceRate;
    state.counters["ratio"] = sourceRate > 0 ? jobRate / sourceRate : 0;
    const auto key = std::make_tuple(job.front, job.keepConnection);
    if (job.attachmentSize > 0) {
        state.counters["peak_over_attachment"] = peakAboveIdle / static_cast<double>(job.attachmentSize);
    } else if (job.recipients == 1000) {
        shortJobRates()[key] = jobRate;
    } else if (const auto known = shortJobRates().find(key); known != shortJobRates().end()) {
        state.counters["vs_1000_job"] = jobRate / known->second;
    }
}

constexpr bool kOneConnectionPerMail = false, kKeptSession = true;

#define SEND_BENCHMARK(name, repetitions, ...) \
    void name(benchmark::State& state) {       \
        sendJob(state, Job{__VA_ARGS__});      \
    }                                          \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions)

SEND_BENCHMARK(BM_RecipientsPage1000SmallMails, 3, Front::Recipients, 1000, 0, kOneConnectionPerMail);
SEND_BENCHMARK(BM_RecipientsPage32000SmallMails, 1, Front::Recipients, 32000, 0, kOneConnectionPerMail);
SEND_BENCHMARK(BM_MessagePage1000SmallMails, 3, Front::Message, 1000, 0, kOneConnectionPerMail);
SEND_BENCHMARK(BM_MessagePage32000SmallMails, 1, Front::Message, 32000, 0, kOneConnectionPerMail);
SEND_BENCHMARK(BM_RecipientsPage1000SmallMailsKeptSession, 3, Front::Recipients, 1000, 0, kKeptSession);
SEND_BENCHMARK(BM_RecipientsPage32000SmallMailsKeptSession, 1, Front::Recipients, 32000, 0, kKeptSession);
SEND_BENCHMARK(BM_RecipientsPage200MailsWith1MbAttachment, 3, Front::Recipients, 200, 1 << 20,
               kOneConnectionPerMail);

// The same 1000-mail mailing twice, the second changed by `change`, in the
// order first, second, second, first, so that a machine growing busier or
// quieter meanwhile weighs on both alike. The rates, the second's against the
// first's and the program's own CPU time per mailing are shown.
template <class Change>
void mailingAgainstMailing(benchmark::State& state, const std::string& firstName,
                           const std::string& secondName, bool fields, Change change) {
    Sink* sink = &theSink();
    if (!sink->running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    qc::bench::MailingTotals first, second;
    for (auto _ : state) {
        qc::bench::Mailing a;
        a.server = "127.0.0.1:" + std::to_string(sink->port());
        a.settings = "KeepConnection=0\r\n";
        a.fields = fields;
        qc::bench::Mailing b = a;
        change(b);
        std::tie(first, second) = qc::bench::runInterleaved(a, b);
        if (!first.completed || !second.completed) state.SkipWithError("not every mail arrived");
        state.SetIterationTime(second.seconds / 2);
    }
    state.counters[firstName + "_mails_per_s"] = 2 * 1001 / first.seconds;
    state.counters[secondName + "_mails_per_s"] = 2 * 1001 / second.seconds;
    state.counters[secondName + "_ratio"] = first.seconds / second.seconds;
    state.counters[firstName + "_cpu_ms"] = first.cpuSeconds / 2 * 1000;
    state.counters[secondName + "_cpu_ms"] = second.cpuSeconds / 2 * 1000;
}

// Without and with a data file's fields.
void BM_RecipientsPage1000MailsFieldsAgainstNone(benchmark::State& state) {
    mailingAgainstMailing(state, "plain", "fields", false, [](qc::bench::Mailing& m) { m.fields = true; });
}
BENCHMARK(BM_RecipientsPage1000MailsFieldsAgainstNone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();

// With fields, in plain text and written in Markdown, where each mail also
// carries its HTML rendering, rendered for its recipient. The target:
// formatted at least 0.9 of plain.
void BM_RecipientsPage1000FormattedMailsAgainstPlain(benchmark::State& state) {
    mailingAgainstMailing(state, "plain", "formatted", true,
                          [](qc::bench::Mailing& m) { m.markdown = true; });
}
BENCHMARK(BM_RecipientsPage1000FormattedMailsAgainstPlain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
