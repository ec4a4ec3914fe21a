/*
 * Builds the main window first, since the others take its address, then links them; the picker
 * captures this object's address.
 */
#include "app/windows.h"

#include "common/text.h"

namespace qc::app {

Windows::Windows(QtPrompts& prompts)
    : mainForm(prompts), charForm(&mainForm), aboutForm(&mainForm), progressForm(&mainForm) {
    prompts.setParent(&mainForm);
    prompts.setCharPicker([this](const std::string& font) { return charForm.pick(toQString(font)); });
    mainForm.setAboutForm(&aboutForm);
    mainForm.setProgressForm(&progressForm);
}

}  // namespace qc::app
