// LoadMessage on arbitrary file bytes, through the message page as the
// program runs it: the message lands in the page, and the page saved and
// loaded again holds the same message.
#include <QWidget>

#include "fuzz_support.h"
#include "fuzz_widgets.h"
#include "message/message_page.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"

namespace {

struct Seen {
    std::string subject;
    std::vector<std::string> body, attachments;
    bool operator==(const Seen&) const = default;
};

Seen seen(const qc::MessageView& m) {
    return {m.subject(), m.bodyLines(), m.attachments()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qc::fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc::fuzz;
    static qc::test::CountingState state;
    static qc::test::FakePrompts prompts;
    static qc::test::FakeSettings settings;
    static auto* page = new qc::message::MessagePage(state, prompts, settings);

    page->LoadMessage(scratchFile("fuzz.qcm", bytes(data, size)));
    const Seen loaded = seen(page->messageView());
    check(page->attachmentCount() == static_cast<int>(loaded.attachments.size()), "attachment count differs");
    const std::string saved = scratchDir() + "/saved.qcm";
    std::remove(saved.c_str());
    prompts.files.push_back(saved);
    page->mSaveClick();
    page->LoadMessage(saved);
    const Seen back = seen(page->messageView());
    check(back == loaded, "the message changed on save and load", loaded.subject);
    prompts.asked.clear();
    return 0;
}
