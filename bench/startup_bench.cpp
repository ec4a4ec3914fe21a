// Start-up with a full group file in the working directory: the whole start
// (message, group list at capacity, fonts, settings) and the window shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/main_form.h"
#include "bench_main.h"
#include "common/document_state.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

void writeGroupFile(qc::test::TempDir& dir) {
    std::string text;
    for (int i = 0; i < qc::kListCapacity; ++i)
        text += "Member " + std::to_string((i * 7919) % qc::kListCapacity) + " <m" + std::to_string(i) +
                "@example.org>\r\n";
    dir.write("Quillcast.qcg", text);
}

// Argument 0: the start-up sequence alone; 1: and the window shown.
void BM_StartUpWithFullGroupFile(benchmark::State& state) {
    qc::test::TempDir dir;
    writeGroupFile(dir);
    dir.enter();
    qc::test::FakePrompts prompts;
    const bool showWindow = state.range(0) != 0;
    for (auto _ : state) {
        auto form = std::make_unique<qc::app::TMainForm>(prompts);
        form->startUp();
        if (showWindow) {
            form->show();
            QApplication::processEvents();
        }
        benchmark::DoNotOptimize(form.get());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWithFullGroupFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
