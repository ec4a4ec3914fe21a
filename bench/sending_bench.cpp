// Send jobs as a person runs them: the whole window on the offscreen platform,
// the Recipients page (or the Message page) in front, timed from the Send
// click to "Completed!", against postfix's smtp-sink on loopback (PIPELINING
// not announced, so every client talks lock-step); in the same run postfix's
// smtp-source sends as many mails of the same size, one connection per mail,
// to the same sink. Prints both rates and their ratio; the 32000-recipient
// jobs also their rate beside the same page's 1000-recipient job, which shows
// any cost that grows with the list; the attachment job the peak memory above
// the idle program.
#include <malloc.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "bench_main.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/postfix_tools.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using qc::bench::Sink;

// Started at the first benchmark that needs it, stopped at the end of the run.
Sink& theSink() {
    static Sink sink(false);
    return sink;
}

long memoryKb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// The peak from here on, with the heap's free pages handed back first so that
// an earlier job's memory does not hide this one's.
void resetPeakMemory() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string bodyOfAbout2Kb() {
    std::string body = "Dear {tn},\n\nthis letter goes to {tm}.\n\n";
    while (body.size() < 2000)
        body += "The quill club meets on the first Monday of the month; bring a friend along.\n";
    return body + "\n{fn} <{fm}>\n";
}

enum class Front { Recipients, Message };

const char* pageName(Front front) {
    return front == Front::Recipients ? "pGroups" : "pMessage";
}

// The 1000-recipient rate of each page, for the longer jobs to be set beside.
std::map<Front, double>& shortJobRates() {
    static std::map<Front, double> rates;
    return rates;
}

// One mailing through the window: count recipients, the 2 KB body with
// macros and, when attachmentSize > 0, one attachment of that size.
void sendJob(benchmark::State& state, Front front, int count, long attachmentSize) {
    Sink* sink = &theSink();
    if (!sink->running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    double jobRate = 0, sourceRate = 0, peakAboveIdle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qc::test::TempDir dir;
        dir.enter();
        std::string group;
        for (int i = 0; i < count; ++i)
            group += "Member " + std::to_string(i) + " <m" + std::to_string(i) + "@example.org>\r\n";
        dir.write("Quillcast.qcg", group);
        dir.write("Quillcast.ini", "[Mail]\r\nServer=127.0.0.1:" + std::to_string(sink->port()) +
                                       "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n");
        std::string attachment;
        for (long i = 0; i < attachmentSize; ++i) attachment += static_cast<char>((i * 131) ^ (i >> 9));
        if (attachmentSize > 0) dir.write("attachment.bin", attachment);
        attachment.clear();
        attachment.shrink_to_fit();

        qc::test::FakePrompts prompts;
        qc::app::TMainForm form(prompts);
        qc::addresses::TProgressForm progress;
        form.setProgressForm(&progress);
        form.startUp();
        form.show();
        form.findChild<QAbstractButton*>("rCopyAll")->click();
        form.findChild<QLineEdit*>("mSubject")->setText("News for {tn}");
        form.findChild<QPlainTextEdit*>("mMessage")->setPlainText(QString::fromStdString(bodyOfAbout2Kb()));
        if (attachmentSize > 0) {
            prompts.files.push_back(dir.file("attachment.bin"));
            form.findChild<QAbstractButton*>("aAdd")->click();
        }
        auto* pages = form.findChild<QTabWidget*>("PageControl");
        pages->setCurrentWidget(form.findChild<QWidget*>(pageName(front)));
        QApplication::processEvents();
        const long before = sink->received();
        resetPeakMemory();
        const long idleKb = memoryKb("VmRSS:");
        state.ResumeTiming();

        const auto start = Clock::now();
        form.findChild<QAbstractButton*>("rExecute")->click();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        peakAboveIdle = static_cast<double>(memoryKb("VmHWM:") - idleKb) * 1024;
        auto& job = form.sendJob();
        if (job.sendForm().message() != "Completed!" || sink->received() - before != count + 1)
            state.SkipWithError("not every mail arrived");
        long mailSize = 0;  // the last mail as it went over the wire
        for (const auto& line : job.SmtpClient.MessageLines) mailSize += static_cast<long>(line.size()) + 2;
        jobRate = (count + 1) / seconds;
        sourceRate = qc::bench::smtpSourceRate(sink->port(), {count + 1, mailSize, false});
        state.ResumeTiming();
    }
    state.counters["job_mails_per_s"] = jobRate;
    state.counters["source_mails_per_s"] = sourceRate;
    state.counters["ratio"] = sourceRate > 0 ? jobRate / sourceRate : 0;
    if (attachmentSize > 0) {
        state.counters["peak_over_attachment"] = peakAboveIdle / static_cast<double>(attachmentSize);
    } else if (count == 1000) {
        shortJobRates()[front] = jobRate;
    } else if (const auto known = shortJobRates().find(front); known != shortJobRates().end()) {
        state.counters["vs_1000_job"] = jobRate / known->second;
    }
}

void BM_RecipientsPage1000SmallMails(benchmark::State& state) {
    sendJob(state, Front::Recipients, 1000, 0);
}
BENCHMARK(BM_RecipientsPage1000SmallMails)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_RecipientsPage32000SmallMails(benchmark::State& state) {
    sendJob(state, Front::Recipients, 32000, 0);
}
BENCHMARK(BM_RecipientsPage32000SmallMails)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MessagePage1000SmallMails(benchmark::State& state) {
    sendJob(state, Front::Message, 1000, 0);
}
BENCHMARK(BM_MessagePage1000SmallMails)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_MessagePage32000SmallMails(benchmark::State& state) {
    sendJob(state, Front::Message, 32000, 0);
}
BENCHMARK(BM_MessagePage32000SmallMails)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecipientsPage200MailsWith1MbAttachment(benchmark::State& state) {
    sendJob(state, Front::Recipients, 200, 1 << 20);
}
BENCHMARK(BM_RecipientsPage200MailsWith1MbAttachment)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
