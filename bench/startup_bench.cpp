// Start-up with a full group file in the working directory: the whole start
// (message, group list at capacity, fonts, settings) and the window shown.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/main_form.h"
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

void BM_StartUpWithFullGroupFile(benchmark::State& state) {
    qc::test::TempDir dir;
    writeGroupFile(dir);
    dir.enter();
    qc::test::FakePrompts prompts;
    for (auto _ : state) {
        auto form = std::make_unique<qc::app::TMainForm>(prompts);
        form->startUp();
        benchmark::DoNotOptimize(form.get());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWithFullGroupFile)->Unit(benchmark::kMillisecond);

void BM_StartUpAndShowWindow(benchmark::State& state) {
    qc::test::TempDir dir;
    writeGroupFile(dir);
    dir.enter();
    qc::test::FakePrompts prompts;
    for (auto _ : state) {
        auto form = std::make_unique<qc::app::TMainForm>(prompts);
        form->startUp();
        form->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.get());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpAndShowWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
