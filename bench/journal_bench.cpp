// The job journal's own cost per mail (the record before it and the one after
// it, with the rewrites they bring), at list lengths from 100 to the list's
// capacity: it stays the same however long the list.
#include <string>
#include <vector>

#include "bench_main.h"
#include "sending/journal.h"
#include "support/temp_dir.h"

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
            journal.onWire();
            journal.sent();
        }
        mails += count;
    }
    journal.finish();
    // Seconds a mail, from the time the loop ran.
    state.counters["per_mail"] = benchmark::Counter(
        static_cast<double>(mails), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JournalPerMail)->Arg(100)->Arg(1000)->Arg(10000)->Arg(32677)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
