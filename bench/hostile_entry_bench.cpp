// A hostile group file: one entry of many megabytes among ordinary ones,
// started with and shown on the Recipients page. The time and memory grow
// with the file's size, not with what a row would take to lay out the whole
// entry.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <memory>

#include "app/main_form.h"
#include "bench_main.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

// Argument: the size of the hostile entry in megabytes.
void BM_StartUpAndShowAHugeEntry(benchmark::State& state) {
    qc::test::TempDir dir;
    const std::size_t megabytes = static_cast<std::size_t>(state.range(0));
    dir.write("Quillcast.qcg", "Ann <ann@example.org>\r\n" + std::string(megabytes << 20, 'x') +
                                   "\r\nZoe <zoe@example.org>\r\n");
    dir.enter();
    qc::test::FakePrompts prompts;
    for (auto _ : state) {
        auto form = std::make_unique<qc::app::TMainForm>(prompts);
        form->startUp();
        form->findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
        form->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form->grab());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(megabytes << 20));
}
BENCHMARK(BM_StartUpAndShowAHugeEntry)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
