// A message of 10,000 body lines and 1,000 attachments: the message file read
// and written on its own, the same through the message page (editor and list
// filled, lines taken from the editor's layout), and beside them the file read
// with one key lookup per line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "bench_main.h"
#include "common/ini_file.h"
#include "message/message_file.h"
#include "message/message_page.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace {

constexpr int kLines = 10000;
constexpr int kAttachments = 1000;

// Builds the same document at every call, so reading, writing and the page are all measured on
// equal content.
qc::message::MessageDocument bigMessage() {
    qc::message::MessageDocument doc;
    doc.subject = "Newsletter";
    for (int i = 0; i < kLines; ++i)
        doc.body.push_back("Line " + std::to_string(i) + " of the newsletter, with some words on it.");
    // 7919 and 1000 have no common factor, so each number from 0 to 999 occurs once, in scattered
    // order: 0, 919, 838 and so on.
    for (int i = 0; i < kAttachments; ++i)
        doc.attachments.push_back("/home/user/files/attachment-" + std::to_string((i * 7919) % kAttachments) +
                                  ".pdf");
    return doc;
}

// Ignores the page's notifications, so their handling adds nothing to the measured times.
class QuietState : public qc::DocumentState {
public:
    void UpdateStatus() override {}
    void ShowListLimitMessage() override {}
};

void BM_ReadMessageFile(benchmark::State& state) {
    qc::test::TempDir dir;
    qc::message::writeMessageFile(dir.file("m.qcm"), bigMessage());
    for (auto _ : state) benchmark::DoNotOptimize(qc::message::readMessageFile(dir.file("m.qcm")));
}
BENCHMARK(BM_ReadMessageFile)->Unit(benchmark::kMillisecond);

void BM_WriteMessageFile(benchmark::State& state) {
    qc::test::TempDir dir;
    const auto doc = bigMessage();
    qc::message::writeMessageFile(dir.file("m.qcm"), doc);  // saving over the file, as usual
    for (auto _ : state) qc::message::writeMessageFile(dir.file("m.qcm"), doc);
}
BENCHMARK(BM_WriteMessageFile)->Unit(benchmark::kMillisecond);

void BM_ReadMessageFileKeyByKey(benchmark::State& state) {
    qc::test::TempDir dir;
    qc::message::writeMessageFile(dir.file("m.qcm"), bigMessage());
    for (auto _ : state) {
        // Opened anew in each pass, so that reading the file is timed together with the lookups.
        const qc::IniFile ini(dir.file("m.qcm"));
        std::vector<std::string> body;
        // The number of lines stands under "Message" and the lines under "Body" with the keys 0 to
        // n - 1, which makes 10000 lookups. A missing key would give an empty line.
        for (long i = 0, n = ini.readInteger("Message", "Body", 0); i < n; ++i)
            body.push_back(ini.readString("Body", std::to_string(i), ""));
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_ReadMessageFileKeyByKey)->Unit(benchmark::kMillisecond);

// The page is built from the three objects before it, so they must be declared first. It is shown
// at a fixed size because the lines are taken from the editor's layout, which depends on the
// width.
struct ShownPage {
    QuietState documentState;
    qc::test::FakePrompts prompts;
    qc::test::FakeSettings settings;
    qc::message::MessagePage page{documentState, prompts, settings};
    ShownPage() {
        page.resize(520, 320);
        page.show();
        QApplication::processEvents();
    }
};

void BM_LoadMessagePage(benchmark::State& state) {
    qc::test::TempDir dir;
    qc::message::writeMessageFile(dir.file("m.qcm"), bigMessage());
    qc::message::writeMessageFile(dir.file("empty.qcm"), {});
    ShownPage shown;
    for (auto _ : state) {
        shown.page.LoadMessage(dir.file("m.qcm"));
        state.PauseTiming();
        // Empties the page outside the timing, so that each timed load fills an empty editor and
        // list rather than replacing the same message.
        shown.page.LoadMessage(dir.file("empty.qcm"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMessagePage)->Unit(benchmark::kMillisecond);

void BM_SaveMessagePage(benchmark::State& state) {
    qc::test::TempDir dir;
    qc::message::writeMessageFile(dir.file("m.qcm"), bigMessage());
    ShownPage shown;
    shown.page.LoadMessage(dir.file("m.qcm"));
    for (auto _ : state) {
        // Queues one path for the one click that follows. The name stays the same, so from the
        // second pass on the save goes over an existing file.
        shown.prompts.files.push_back(dir.file("out.qcm"));
        shown.page.mSaveClick();
    }
}
BENCHMARK(BM_SaveMessagePage)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
