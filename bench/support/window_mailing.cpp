/*
 * Runs a whole mailing through the real main window and measures it. Each run writes its group,
 * settings and optional data and attachment files into a fresh directory, fills in the window by
 * clicking its own buttons, and then times the click that sends. Wall time, CPU time and memory
 * are read around that click alone, so the preparation does not count. Two mailings can also be
 * run in turn, with their figures summed for comparison.
 */
#include "window_mailing.h"

#include <malloc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "addresses/progress_form.h"
#include "app/main_form.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/interleave.h"
#include "support/temp_dir.h"

namespace qc::bench {
namespace {

// Finds the line that starts with field and reads the number after it; atol skips the blanks and
// stops at the unit, so "VmRSS:   5120 kB" gives 5120. The field needs its colon, and a missing
// one gives 0.
long memoryKb(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// Counts the time of all threads of this process, but not that of other processes such as the mail
// sink.
double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Row i has the address m<i>@example.org, the same one runMailing() gives recipient i, so every
// recipient finds its fields.
std::string membersFile(int count) {
    std::string text = "Email;First name;Last name;Amount;Member number";
    for (int c = 5; c < 20; ++c) text += ";Column " + std::to_string(c);
    text += "\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "m" + n + "@example.org;First" + n + ";Last" + n + ";" + std::to_string(i % 977) + ",50;" + n;
        for (int c = 5; c < 20; ++c) text += ";value " + std::to_string(c) + " of row " + n;
        text += "\r\n";
    }
    return text;
}

}  // namespace

std::string bodyOfAbout2Kb() {
    std::string body = "Dear {tn},\n\nthis letter goes to {tm}.\n\n";
    while (body.size() < 2000)
        body += "The quill club meets on the first Monday of the month; bring a friend along.\n";
    return body + "\n{fn} <{fm}>\n";
}

MailingResult runMailing(const Mailing& mailing) {
    // Declared before the window, so the directory outlives it, and entered before start-up, which
    // looks for its files in the working directory.
    test::TempDir dir;
    dir.enter();
    std::string group;
    for (int i = 0; i < mailing.recipients; ++i)
        group += "Member " + std::to_string(i) + " <m" + std::to_string(i) + "@example.org>\r\n";
    dir.write(mailing.openRecipientFile ? "mailing.qcr" : "Quillcast.qcg", group);
    // The extra settings are pasted in as they are, so each has to bring its own line end; without
    // it the [Send] heading would run into the line before.
    dir.write("Quillcast.ini", "[Mail]\r\nServer=" + mailing.server +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n" +
                                   mailing.mailSettings + "[Send]\r\n" + mailing.settings);
    if (mailing.attachmentSize > 0) {
        std::string attachment;
        // The shifted part changes every 512 bytes, so the 256-byte pattern does not simply
        // repeat: byte 0 is 0, byte 512 is 1.
        for (long i = 0; i < mailing.attachmentSize; ++i)
            attachment += static_cast<char>((i * 131) ^ (i >> 9));
        dir.write("attachment.bin", attachment);
    }

    if (mailing.fields) dir.write("members.csv", membersFile(mailing.recipients));

    test::FakePrompts prompts;
    app::TMainForm form(prompts);
    addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    if (mailing.openRecipientFile) {
        // The answer is queued before the click, because the click is what asks for a file name.
        prompts.files.push_back(dir.file("mailing.qcr"));
        form.findChild<QAbstractButton*>("rOpen")->click();
    } else {
        form.findChild<QAbstractButton*>("rCopyAll")->click();
    }
    if (!mailing.journal) form.sendJob().setJournalFile({});
    form.findChild<QLineEdit*>("mSubject")->setText("News for {tn}");
    const std::string fields =
        mailing.fields ? "{First name} {Last name} owes **{Amount}** ({Member number}).\n" : "";
    const std::string heading = mailing.markdown ? "# The quill club\n\n" : "";
    form.findChild<QPlainTextEdit*>("mMessage")
        ->setPlainText(QString::fromStdString(heading + fields + bodyOfAbout2Kb()));
    if (mailing.markdown) form.findChild<QComboBox*>("mFormat")->setCurrentIndex(1);
    if (mailing.fields) {
        prompts.files.push_back(dir.file("members.csv"));
        form.findChild<QAbstractButton*>("mDataChoose")->click();
    }
    if (mailing.attachmentSize > 0) {
        prompts.files.push_back(dir.file("attachment.bin"));
        form.findChild<QAbstractButton*>("aAdd")->click();
    }
    auto* pages = form.findChild<QTabWidget*>("PageControl");
    pages->setCurrentWidget(form.findChild<QWidget*>(mailing.recipientsPageInFront ? "pGroups" : "pMessage"));
    // Lets the pending layout and painting happen now rather than inside the timed click.
    QApplication::processEvents();

    MailingResult result;
    // The peak from here on, with the heap's free pages handed back first so
    // that an earlier job's memory does not hide this one's.
    ::malloc_trim(0);
    // Writing 5 resets the kernel's peak mark (VmHWM) to the present resident size. The temporary
    // stream is closed at the end of the statement, so the reset is done before the idle size is
    // read.
    std::ofstream("/proc/self/clear_refs") << "5";
    result.idleKb = memoryKb("VmRSS:");

    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // The clock is read as soon as click() returns, so the job has to run to its end inside the
    // click.
    form.findChild<QAbstractButton*>("rExecute")->click();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = processCpuSeconds() - cpuStart;
    result.peakAboveIdleKb = memoryKb("VmHWM:") - result.idleKb;

    auto& job = form.sendJob();
    result.completed = job.sendForm().message() == "Completed!";
    // The 2 stands for each line's CRLF: lines of 10, 0 and 5 bytes count as 21.
    for (const auto& line : qc::transport::messageLines(job.lastMail().message))
        result.lastMailSize += static_cast<long>(line.size()) + 2;
    return result;
}

// Each total covers two runs, so callers halve it for one mailing. One unfinished run leaves its
// side's completed false for good.
std::pair<MailingTotals, MailingTotals> runInterleaved(const Mailing& a, const Mailing& b) {
    std::pair<MailingTotals, MailingTotals> totals;
    interleave([&](bool second) {
        const MailingResult result = runMailing(second ? b : a);
        MailingTotals& into = second ? totals.second : totals.first;
        into.completed = into.completed && result.completed;
        into.seconds += result.seconds;
        into.cpuSeconds += result.cpuSeconds;
    });
    return totals;
}

}  // namespace qc::bench
