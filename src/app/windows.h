#pragma once
// The program's five windows, created in their order and linked to the Qt
// prompts: the main window, the special character window, the send progress
// window (inside the main window's send job), the about window and the plain
// progress window.
#include "addresses/progress_form.h"
#include "app/about_form.h"
#include "app/main_form.h"
#include "app/qt_prompts.h"
#include "message/char_form.h"

namespace qc::app {

struct Windows {
    explicit Windows(QtPrompts& prompts);

    TMainForm mainForm;
    message::TCharForm charForm;
    TAboutForm aboutForm;
    addresses::TProgressForm progressForm;
};

}  // namespace qc::app
