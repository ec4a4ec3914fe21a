// The job journal's cost per mail stays the same however long the list: its
// own records and rewrites per mail from 100 entries to the list's capacity,
// and a whole mailing through the window with the journal beside the same
// mailing without it, against postfix's smtp-sink.
#include <algorithm>
#include <string>
#include <vector>

#include "bench_main.h"
#include "sending/journal.h"
#include "support/postfix_tools.h"
#include "support/temp_dir.h"
#include "support/window_mailing.h"

namespace {

void BM_JournalPerMail(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back("Member " + std::to_string(i) + " <m" + std::to_string(i) + "@example.org>");
    qc::test::TempDir dir;
    dir.enter();
    qc::sending::JobJournal journal;
    long mails = 0;
    for (auto _ : state) {
        state.PauseTiming();
        journal.start("News for {tn}", entries);
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            journal.beforeMail();
            journal.dataBegins();
            journal.sent();
        }
        mails += count;
    }
    journal.finish();
    // Seconds a mail.
    state.counters["per_mail"] = benchmark::Counter(
        static_cast<double>(mails), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JournalPerMail)->Arg(100)->Arg(1000)->Arg(10000)->Arg(32677)->Unit(benchmark::kMillisecond);

// The rate with the journal beside the rate without, the two run in turn and
// the best of each kept; one connection per mail, as the design sends.
void BM_MailingWithAndWithoutJournal(benchmark::State& state) {
    static qc::bench::Sink sink(false);
    if (!sink.running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    qc::bench::Mailing mailing;
    mailing.recipients = static_cast<int>(state.range(0));
    mailing.server = "127.0.0.1:" + std::to_string(sink.port());
    mailing.settings = "KeepConnection=" + std::to_string(state.range(1)) + "\r\n";
    mailing.openRecipientFile = true;
    double with = 0, without = 0;
    for (auto _ : state) {
        for (const bool journal : {false, true}) {
            mailing.journal = journal;
            const long before = sink.received();
            const qc::bench::MailingResult result = qc::bench::runMailing(mailing);
            if (!result.completed || sink.received() - before != mailing.recipients + 1) {
                state.SkipWithError("not every mail arrived");
                return;
            }
            double& best = journal ? with : without;
            best = std::max(best, (mailing.recipients + 1) / result.seconds);
        }
    }
    state.counters["with_journal_mails_per_s"] = with;
    state.counters["without_journal_mails_per_s"] = without;
    state.counters["ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_MailingWithAndWithoutJournal)
    ->ArgNames({"recipients", "keep_connection"})
    ->Args({100, 0})
    ->Args({3000, 0})
    ->Args({32677, 0})
    ->Args({100, 1})
    ->Args({32677, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
