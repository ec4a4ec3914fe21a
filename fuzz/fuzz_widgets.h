#pragma once
// For the targets that load a file into a page, as the program does: one
// QApplication on the offscreen platform for the whole run. Qt and
// fontconfig keep caches for the whole process, so leak reports stay off for
// these targets while every memory error still stops the run.
#include <QApplication>
#include <cstdlib>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace qc::fuzz {

inline void startApplication(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: the pages live to the end of the run, and a window
    // that outlives its application at exit would crash there.
    new QApplication(*argc, *argv);
}

}  // namespace qc::fuzz
