// The address lists at their largest, 32677 entries, through the Recipients
// page with its widgets on the offscreen platform: opening and adding group
// files, adding to the recipient list, removing duplicates, excluding a list,
// finding, saving and importing saved mail. Beside them the plain forms
// (pair-wise duplicate search, m x n exclusion, a full recipient search per
// added entry) run on a sample they can finish; the time scaled to the full
// list and the ratio to ours are printed as counters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

#include "addresses/entry_list_view.h"
#include "addresses/naive_lists.h"
#include "addresses/progress_form.h"
#include "addresses/recipients_page.h"
#include "bench_main.h"
#include "common/document_state.h"
#include "common/list_file.h"
#include "common/sorted_text.h"
#include "support/counting_state.h"
#include "support/fake_prompts.h"
#include "support/fake_settings.h"
#include "support/temp_dir.h"

namespace {

using qc::addresses::Entries;
// The list's own capacity, so the full-size cases follow it if it changes.
constexpr int kFull = qc::kListCapacity;

// Names in several scripts, so that case folding beyond Windows-1252 is measured too.
const char* const kScripts[] = {
    "Member",
    "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w",                            // Polish
    "J\xC3\xBCrgen Gr\xC3\xB6\xC3\x9F\x65",                               // German
    "\xCE\xA9mega \xCE\x91\xCE\xBB\xCF\x86\xCE\xB1",                      // Greek
    "\xD0\x96\xD0\x95\xD0\x9D\xD0\xAF \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",  // Cyrillic
    "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",                   // Japanese
    "Party \xF0\x9F\x8E\x89",                                             // an emoji
    "Member",
};

std::string member(int i) {
    return std::string(kScripts[i % 8]) + " " + std::to_string((i * 7919) % 100003) + " <m" +
           std::to_string(i) + "@example.org>";
}

// n different addresses in shuffled order.
Entries members(int n, int from = 0) {
    Entries out;
    // A caller that needs two lists without a common address passes a different start:
    // members(kFull) and members(kFull, kFull) share none.
    for (int i = from; i < from + n; ++i) out.push_back(member(i));
    // The seed is fixed, so every run measures the same order, and two calls with the same
    // arguments return equal lists.
    std::shuffle(out.begin(), out.end(), std::mt19937(42));
    return out;
}

// n entries of which every tenth is a byte-equal copy of another.
Entries withCopies(int n) {
    // For 32677 entries this makes 29410 different ones and leaves room for 3267 copies.
    Entries out = members(n - n / 10);
    // The step of 9 keeps the sources inside the different entries: the last copy of a full list
    // comes from index 3266 * 9 = 29394, below 29410. No entry is therefore copied twice.
    for (int i = 0; out.size() < static_cast<std::size_t>(n); i += 9)
        out.push_back(out[static_cast<std::size_t>(i)]);
    return out;
}

// n entries of which `pairs` pairs name the same address under different names.
Entries withNamedPairs(int n, int pairs) {
    // Each pair needs its partner among these entries, so pairs must not exceed n - pairs. With
    // 1000 pairs in a full list there are 31677 to match.
    Entries out = members(n - pairs);
    for (int i = 0; i < pairs; ++i)
        out.push_back("Other " + std::to_string(i) + " <M" + std::to_string(i) + "@EXAMPLE.org>");
    return out;
}

// One Recipients page in a shown window, in a temporary working folder.
struct Page {
    // The order of the members matters. The page is built from the state, prompts, settings and
    // window, so these come before it. The page and the progress form are also destroyed before
    // the window, which as a Qt parent would otherwise delete objects it doesn't own on the heap.
    qc::test::TempDir dir;
    qc::test::CountingState state;
    qc::test::FakePrompts prompts;
    qc::test::FakeSettings settings;
    QWidget window;
    qc::addresses::RecipientsPage page{state, prompts, settings, &window};
    qc::addresses::TProgressForm progress{&window};

    Page() {
        // The start-up load is given no path, so its benchmark relies on the working folder being
        // this one.
        dir.enter();
        page.setProgressForm(&progress);
        window.resize(600, 320);
        page.resize(600, 320);
        window.show();
        // Handles the events of the first showing here, so that they don't fall into the first
        // timed pass.
        QApplication::processEvents();
    }
    qc::addresses::EntryListView& gList() { return page.groupList(); }
    qc::addresses::EntryListView& rList() { return page.recipientList(); }
    // Writes the entries as a list file in the temporary folder and returns its path, ready to be
    // queued as the answer to a file prompt.
    std::string file(const std::string& name, const Entries& entries) {
        qc::saveListFile(dir.file(name), entries);
        return dir.file(name);
    }
};

// Times one piece of work by itself, for the benchmarks that set two measurements side by side
// within one pass. The steady clock isn't moved by changes to the system time.
double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- memory, measured first while the heap is fresh
// ---------------------------------------------------------------------------------

long residentKiB() {
    // The first two fields of statm are the total and the resident size in pages. With pages of
    // 4096 bytes, 25600 resident pages give 25600 * 4 = 102400 KiB. Where the file can't be read
    // the result is 0.
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Google Benchmark runs the cases in the order of their registration, so this one has to stay the
// first registered to find a fresh heap.
void BM_ResidentMemoryOfBothFullLists(benchmark::State& state) {
    Page p;
    const std::string path = p.file("big.qcg", members(kFull));
    const std::string recipients = p.file("big.qcr", members(kFull, kFull));
    long added = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        // The answers are in the order of the clicks: the group file for the first, the recipient
        // file for the second.
        p.prompts.files = {path, recipients};
        p.page.gLoadClick();
        p.page.rOpenClick();
        QApplication::processEvents();
        // Read after the events are handled, so that memory the widgets take while updating counts
        // too, and before the lists are cleared.
        added = residentKiB() - before;
        state.PauseTiming();
        p.gList().clearEntries();
        p.rList().clearEntries();
        state.ResumeTiming();
    }
    state.counters["added_MB"] = static_cast<double>(added) / 1024.0;
}
// One pass only: memory freed by clearing may stay with the heap, and a second pass would then
// show too small a growth.
BENCHMARK(BM_ResidentMemoryOfBothFullLists)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- ours, through the page ---------------------------------------------------------------

void BM_StartUpGroupFile(benchmark::State& state) {
    Page p;
    // The file must be in place under this name before the first load, which is told neither name
    // nor folder.
    p.file("Quillcast.qcg", members(kFull));
    for (auto _ : state) {
        p.page.loadStartupGroupFile();
        QApplication::processEvents();
    }
    state.counters["entries"] = p.page.groupCount();
}
BENCHMARK(BM_StartUpGroupFile)->Unit(benchmark::kMillisecond);

void BM_OpenGroupFile(benchmark::State& state) {
    Page p;
    const std::string path = p.file("big.qcg", members(kFull));
    for (auto _ : state) {
        p.prompts.files = {path};
        p.page.gLoadClick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenGroupFile)->Unit(benchmark::kMillisecond);

void BM_AddFile(benchmark::State& state) {
    Page p;
    const Entries first = members(kFull / 2);
    // The halves are 16338 and 16339 entries with no address in common, so together they fill the
    // list to exactly 32677.
    const std::string path = p.file("half.qcg", members(kFull - kFull / 2, kFull));
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the first half before each pass; without this the second pass would add to a
        // list that is already full.
        p.gList().setEntries(first);
        p.prompts.files = {path};
        state.ResumeTiming();
        p.page.gAddFileClick();
        QApplication::processEvents();
    }
    state.counters["entries"] = p.page.groupCount();
}
BENCHMARK(BM_AddFile)->Unit(benchmark::kMillisecond);

// Add all refuses a group list of 32677 entries, so it runs at one less.
void BM_AddAll(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    Page p;
    p.gList().setEntries(members(kFull - 1));
    for (auto _ : state) {
        state.PauseTiming();
        // For argument 1 the recipients already hold the same 32676 entries, so each one added
        // meets its equal. For argument 0 the list starts empty.
        if (full)
            p.rList().setEntries(p.gList().entries());
        else
            p.rList().clearEntries();
        state.ResumeTiming();
        p.page.rCopyAllClick();
        QApplication::processEvents();
    }
    state.counters["recipients"] = p.page.recipientCount();
}
BENCHMARK(BM_AddAll)->ArgName("into_full_list")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AddSelectedAllSelected(benchmark::State& state) {
    Page p;
    p.gList().setEntries(members(kFull));
    for (auto _ : state) {
        state.PauseTiming();
        p.rList().clearEntries();
        // Selecting is part of the preparation, so only the adding and the events after it are
        // timed.
        p.gList().selectAll();
        state.ResumeTiming();
        p.page.rAddClick();
        QApplication::processEvents();
    }
    state.counters["recipients"] = p.page.recipientCount();
}
BENCHMARK(BM_AddSelectedAllSelected)->Unit(benchmark::kMillisecond);

void BM_RemoveDuplicates(benchmark::State& state) {
    const int questions = static_cast<int>(state.range(0));
    Page p;
    // Without questions the duplicates are byte-equal copies; with questions they are pairs with
    // the same address under different names, which need an answer each.
    const Entries list = questions ? withNamedPairs(kFull, questions) : withCopies(kFull);
    for (auto _ : state) {
        state.PauseTiming();
        p.gList().setEntries(list);
        // Emptied in each pass, so that the counter below shows the questions of the last pass and
        // not a sum over all passes.
        p.prompts.asked.clear();
        // One answer for each expected pair, No and Yes in turn, so 1000 questions get 500 of
        // each.
        for (int i = 0; i < questions; ++i)
            p.prompts.buttons.push_back(i % 2 ? qc::Button::Yes : qc::Button::No);
        state.ResumeTiming();
        p.page.gClonesClick();
        QApplication::processEvents();
    }
    state.counters["left"] = p.page.groupCount();
    state.counters["questions"] = static_cast<double>(p.prompts.asked.size());
}
BENCHMARK(BM_RemoveDuplicates)->ArgName("questions")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExcludeList(benchmark::State& state) {
    Page p;
    const Entries group = members(kFull);
    Entries exclusion = members(kFull);
    for (auto& e : exclusion) e = "Someone <" + qc::lowerCase(qc::addresses::EntryMail(e)) + ">";
    const std::string path = p.file("out.qcg", exclusion);
    for (auto _ : state) {
        state.PauseTiming();
        p.gList().setEntries(group);
        p.prompts.files = {path};
        state.ResumeTiming();
        p.page.gExcludeListClick();
        QApplication::processEvents();
    }
    state.counters["left"] = p.page.groupCount();
}
BENCHMARK(BM_ExcludeList)->Unit(benchmark::kMillisecond);

void BM_FindAddressAndText(benchmark::State& state) {
    Page p;
    p.gList().setEntries(members(kFull));
    // Read back from the list after it is filled, so it is the last entry in whatever order the
    // list keeps.
    const std::string last = p.gList().entry(kFull - 1);
    for (auto _ : state) {
        p.page.nameField().setText(QString::fromStdString(qc::addresses::EntryMail(last)));
        p.page.gnpFindEmailClick();
        // The number is kFull - 1 written out and has to follow the capacity. The m before it and
        // the @ after it make the text occur in one entry only.
        p.page.nameField().setText("m32676@");
        p.page.gnpFindTextClick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FindAddressAndText)->Unit(benchmark::kMillisecond);

void BM_SaveGroupFile(benchmark::State& state) {
    Page p;
    p.gList().setEntries(members(kFull));
    for (auto _ : state) {
        p.prompts.files = {p.dir.file("saved.qcg")};
        p.page.gSaveClick();
    }
}
BENCHMARK(BM_SaveGroupFile)->Unit(benchmark::kMillisecond);

void BM_Import1000Mails(benchmark::State& state) {
    Page p;
    std::vector<std::string> files;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = p.dir.file("mail" + std::to_string(i) + ".eml");
        // Binary mode keeps the line ends as written. The stream is a temporary that closes at the
        // end of the statement, so the mail is complete on disk before the import.
        std::ofstream(name, std::ios::binary)
            << "Return-Path: <x@example.org>\r\nFrom: Sender " << i << " <s" << i
            << "@example.org>\r\nTo: list@example.org\r\nSubject: Hello\r\nDate: Mon, 1 Jan 2001 10:00:00 "
               "+0000\r\n"
               "MIME-Version: 1.0\r\n\r\n"
            << std::string(800, 'x') << "\r\n";
        files.push_back(name);
    }
    // Room is left for exactly the 1000 senders, whose addresses start with s and so equal none of
    // the group's.
    const Entries group = members(kFull - 1000);
    for (auto _ : state) {
        state.PauseTiming();
        p.gList().setEntries(group);
        // A single answer holding all 1000 paths, as one file dialog with many files selected.
        p.prompts.fileLists = {files};
        state.ResumeTiming();
        p.page.gImportClick();
        QApplication::processEvents();
    }
    state.counters["entries"] = p.page.groupCount();
}
BENCHMARK(BM_Import1000Mails)->Unit(benchmark::kMillisecond);

// ---- the plain forms beside ours ------------------------------------------------------------

// Runs the plain form on a sample of `sample` entries once, scales its time
// by the square of the size ratio, and sets it beside ours at full size.
void reportRatio(benchmark::State& state, double plainSample, int sample, double ours) {
    // The cast avoids an integer division, which would give 16 instead of 16.34 for a sample of
    // 2000. Squared that is about 267, so a sample of 10 ms counts as about 2.67 s at full size.
    const double scale = static_cast<double>(kFull) / sample;
    const double plainFull = plainSample * scale * scale;
    state.counters["plain_sample_ms"] = plainSample * 1e3;
    state.counters["plain_scaled_ms"] = plainFull * 1e3;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ratio"] = plainFull / ours;
}

void BM_DuplicatesBesidePairWise(benchmark::State& state) {
    constexpr int kSample = 2000;
    const Entries sample = withCopies(kSample);
    Page p;
    const Entries full = withCopies(kFull);
    double plain = 0, ours = 0;
    for (auto _ : state) {
        // The removal changes the list, so it works on a copy; the sorting stays outside the timed
        // part.
        Entries list = sample;
        qc::sortNoCase(list);
        plain = seconds([&] {
            qc::addresses::naive::removeDuplicates(
                list, [](auto&, auto&) { return qc::addresses::DuplicateAnswer::KeepBoth; });
        });
        p.gList().setEntries(full);
        ours = seconds([&] { p.page.gClonesClick(); });
    }
    reportRatio(state, plain, kSample, ours);
}
BENCHMARK(BM_DuplicatesBesidePairWise)->Unit(benchmark::kMillisecond)->Iterations(1);

// The group and the exclusion have equal sizes in the sample and again at full size. The scaling
// by the square depends on that, since the work is the product of both.
void BM_ExclusionBesideScan(benchmark::State& state) {
    constexpr int kSample = 2000;
    Page p;
    double plain = 0, ours = 0;
    for (auto _ : state) {
        Entries group = members(kSample);
        qc::sortNoCase(group);
        const Entries exclusion = members(kSample);
        plain = seconds([&] { qc::addresses::naive::exclude(group, exclusion); });
        p.gList().setEntries(members(kFull));
        p.prompts.files = {p.file("out.qcg", members(kFull))};
        ours = seconds([&] { p.page.gExcludeListClick(); });
    }
    reportRatio(state, plain, kSample, ours);
}
BENCHMARK(BM_ExclusionBesideScan)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AddAllBesideFullSearch(benchmark::State& state) {
    // The recipients start empty and grow with each entry added, so the searches still add up to a
    // square of the size. The factor from 4000 entries is about 67.
    constexpr int kSample = 4000;
    Page p;
    double plain = 0, ours = 0;
    for (auto _ : state) {
        Entries group = members(kSample);
        qc::sortNoCase(group);
        Entries recipients;
        plain = seconds([&] { qc::addresses::naive::addAll(group, recipients, false); });
        p.gList().setEntries(members(kFull - 1));
        p.rList().clearEntries();
        ours = seconds([&] { p.page.rCopyAllClick(); });
    }
    reportRatio(state, plain, kSample, ours);
}
BENCHMARK(BM_AddAllBesideFullSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
