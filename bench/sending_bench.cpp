// Send jobs through the whole window on the offscreen platform, from the Send
// click to "Completed!", against postfix's smtp-sink on loopback (PIPELINING
// not announced, so every client talks lock-step), and in the same run
// postfix's smtp-source sending as many mails of the same size, one
// connection per mail, to the same sink. Prints both rates and their ratio,
// for the attachment job the peak memory above the idle program, and the rate
// of a mailing with a data file's fields beside the same one without.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addresses/progress_form.h"
#include "bench_main.h"
#include "app/main_form.h"
#include "sending/send_job.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, int outFd = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Postfix puts its tools in /usr/sbin, which a user's PATH may lack.
std::string postfixTool(const std::string& name) {
    const std::string inSbin = "/usr/sbin/" + name;
    return ::access(inSbin.c_str(), X_OK) == 0 ? inSbin : name;
}

int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// One smtp-sink for the whole run; it counts every mail whose "." it received.
class Sink {
public:
    Sink() {
        port_ = freeLoopbackPort();
        const int out = ::open(counterFile_.file("sink.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args{postfixTool("smtp-sink")};
        if (::geteuid() == 0) args.insert(args.end(), {"-u", "nobody"});  // it refuses to run as root
        args.insert(args.end(), {"-p", "-c", "127.0.0.1:" + std::to_string(port_), "256"});
        pid_ = spawn(args, out);
        ::close(out);
        // The sink opens its socket right after it starts; wait for it to accept.
        for (int i = 0; pid_ > 0 && i < 500 && !accepts(port_); ++i) {
            const timespec pause{0, 10'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    ~Sink() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0 && accepts(port_); }
    int port() const { return port_; }
    // Mails received so far (the sink's running counter "mesg=N").
    long received() const {
        std::ifstream in(counterFile_.file("sink.out"), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        const auto at = text.rfind("mesg=");
        return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 5);
    }

private:
    qc::test::TempDir counterFile_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Started at the first benchmark that needs it, stopped at the end of the run.
Sink& theSink() {
    static Sink sink;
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

// Mails per second that smtp-source reaches with count mails of size bytes.
double smtpSourceRate(int count, long size) {
    const Sink* sink = &theSink();
    const auto start = Clock::now();
    const pid_t pid = spawn({postfixTool("smtp-source"), "-s", "1", "-m", std::to_string(count), "-l", std::to_string(size), "-f",
                             "me@example.org", "-t", "you@example.org", "127.0.0.1:" + std::to_string(sink->port())});
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? count / seconds : 0;
}

std::string bodyOfAbout2Kb() {
    std::string body = "Dear {tn},\n\nthis letter goes to {tm}.\n\n";
    while (body.size() < 2000)
        body += "The quill club meets on the first Monday of the month; bring a friend along.\n";
    return body + "\n{fn} <{fm}>\n";
}

double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The data file of a mailing with fields: a row of 20 columns for each member.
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

struct Mailing {
    double seconds = 0;
    double cpuSeconds = 0;  // of this process, which the other programs on the machine leave alone
    long mailSize = 0;  // the last mail as it went over the wire
    double peakAboveIdle = 0;
    bool complete = false;
};

// One mailing through the window: count recipients, the 2 KB body with
// macros and, when attachmentSize > 0, one attachment of that size; with
// fields, a data file of 20 columns and four fields in subject and body.
// Only the send job itself is timed.
Mailing runMailing(Sink& sink, int count, long attachmentSize, bool fields) {
    qc::test::TempDir dir;
    dir.enter();
    std::string group;
    for (int i = 0; i < count; ++i)
        group += "Member " + std::to_string(i) + " <m" + std::to_string(i) + "@example.org>\r\n";
    dir.write("Quillcast.qcg", group);
    dir.write("Quillcast.ini", "[Mail]\r\nServer=127.0.0.1:" + std::to_string(sink.port()) +
                                   "\r\nFromName=Quill Sender\r\nFromMail=me@example.org\r\n");
    std::string attachment;
    for (long i = 0; i < attachmentSize; ++i) attachment += static_cast<char>((i * 131) ^ (i >> 9));
    if (attachmentSize > 0) dir.write("attachment.bin", attachment);
    attachment.clear();
    attachment.shrink_to_fit();
    if (fields) dir.write("members.csv", membersFile(count));

    qc::test::FakePrompts prompts;
    qc::app::TMainForm form(prompts);
    qc::addresses::TProgressForm progress;
    form.setProgressForm(&progress);
    form.startUp();
    form.show();
    form.findChild<QAbstractButton*>("rCopyAll")->click();
    // The same length of text either way: four fields or four words as long as their values.
    const std::string extra = fields ? "{First name} {Last name} owes {Amount} ({Member number}).\n"
                                     : "First12 Last12 owes 12,50 (12).\n";
    form.findChild<QLineEdit*>("mSubject")->setText(fields ? "News for {First name}" : "News for First12");
    form.findChild<QPlainTextEdit*>("mMessage")->setPlainText(QString::fromStdString(extra + bodyOfAbout2Kb()));
    if (attachmentSize > 0) {
        prompts.files.push_back(dir.file("attachment.bin"));
        form.findChild<QAbstractButton*>("aAdd")->click();
    }
    if (fields) {
        prompts.files.push_back(dir.file("members.csv"));
        form.findChild<QAbstractButton*>("mDataChoose")->click();
    }
    QApplication::processEvents();
    const long before = sink.received();
    resetPeakMemory();
    const long idleKb = memoryKb("VmRSS:");

    Mailing m;
    const double cpuStart = processCpuSeconds();
    const auto start = Clock::now();
    form.findChild<QAbstractButton*>("rExecute")->click();
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.cpuSeconds = processCpuSeconds() - cpuStart;

    m.peakAboveIdle = static_cast<double>(memoryKb("VmHWM:") - idleKb) * 1024;
    auto& job = form.sendJob();
    m.complete = job.sendForm().message() == "Completed!" && sink.received() - before == count + 1;
    for (const auto& line : job.SmtpClient.MessageLines) m.mailSize += static_cast<long>(line.size()) + 2;
    return m;
}

void sendJob(benchmark::State& state, int count, long attachmentSize) {
    Sink* sink = &theSink();
    if (!sink->running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    double jobRate = 0, sourceRate = 0, peakAboveIdle = 0;
    for (auto _ : state) {
        const Mailing m = runMailing(*sink, count, attachmentSize, false);
        state.SetIterationTime(m.seconds);
        if (!m.complete) state.SkipWithError("not every mail arrived");
        peakAboveIdle = m.peakAboveIdle;
        jobRate = (count + 1) / m.seconds;
        sourceRate = smtpSourceRate(count + 1, m.mailSize);
    }
    state.counters["job_mails_per_s"] = jobRate;
    state.counters["source_mails_per_s"] = sourceRate;
    state.counters["ratio"] = sourceRate > 0 ? jobRate / sourceRate : 0;
    if (attachmentSize > 0) state.counters["peak_over_attachment"] = peakAboveIdle / attachmentSize;
}

// The same mailing without and with a data file's fields, in the order
// without, with, with, without, so that a machine growing busier or quieter
// meanwhile weighs on both alike: the rate with fields should stay within 0.95
// of the rate without. The program's own CPU time per mailing is shown too.
void BM_SendJob1000MailsFieldsAgainstNone(benchmark::State& state) {
    Sink* sink = &theSink();
    if (!sink->running()) {
        state.SkipWithError("smtp-sink is not available (postfix)");
        return;
    }
    double plain = 0, fields = 0, plainCpu = 0, fieldsCpu = 0;
    for (auto _ : state) {
        plain = fields = plainCpu = fieldsCpu = 0;
        double withSeconds = 0;
        for (bool withFields : {false, true, true, false}) {
            const Mailing m = runMailing(*sink, 1000, 0, withFields);
            if (!m.complete) state.SkipWithError("not every mail arrived");
            (withFields ? fields : plain) += m.seconds;
            (withFields ? fieldsCpu : plainCpu) += m.cpuSeconds;
            if (withFields) withSeconds += m.seconds;
        }
        state.SetIterationTime(withSeconds / 2);
    }
    state.counters["plain_mails_per_s"] = 2 * 1001 / plain;
    state.counters["fields_mails_per_s"] = 2 * 1001 / fields;
    state.counters["fields_ratio"] = plain / fields;
    state.counters["plain_cpu_ms"] = plainCpu / 2 * 1000;
    state.counters["fields_cpu_ms"] = fieldsCpu / 2 * 1000;
}
BENCHMARK(BM_SendJob1000MailsFieldsAgainstNone)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime();

void BM_SendJob1000SmallMails(benchmark::State& state) { sendJob(state, 1000, 0); }
BENCHMARK(BM_SendJob1000SmallMails)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

void BM_SendJob200MailsWith1MbAttachment(benchmark::State& state) { sendJob(state, 200, 1 << 20); }
BENCHMARK(BM_SendJob200MailsWith1MbAttachment)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

}  // namespace

QUILLCAST_BENCHMARK_MAIN()
