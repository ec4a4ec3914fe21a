#pragma once
// The main of a benchmark that needs widgets: one QApplication on the
// offscreen platform around Google Benchmark's own run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#define QUILLCAST_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {                \
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0); \
        QApplication app(argc, argv);                \
        benchmark::Initialize(&argc, argv);          \
        benchmark::RunSpecifiedBenchmarks();         \
        benchmark::Shutdown();                       \
        return 0;                                    \
    }
