// The real program started in its own process, as a person starts it: what it
// shows and how it ends.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qc::app::test {
namespace {

struct ProgramRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    std::vector<std::string> windows;  // one "class<TAB>title<TAB>text<TAB>window manager's name" a window
    QString errors;
};

// Runs the program in a folder, with the given command in front of it (a
// change of user, a display server) and the given Qt platform.
ProgramRun runProgram(const qc::test::TempDir& dir, QStringList front, const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    env.remove("XDG_RUNTIME_DIR");  // another user's would be refused
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    front << QUILLCAST_PROBE;
    process.start(front.takeFirst(), front);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {  // a program that hangs is stopped
        process.kill();
        process.waitForFinished();
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (line.startsWith("window\t")) run.windows.push_back(line.mid(7).toStdString());
    return run;
}

TEST(Program, AnUnreadableGroupFileAtStartUpIsShownAndTheProgramEndsWithZero) {
    qc::test::TempDir dir;
    dir.write("Quillcast.qcg", "Ann <ann@example.org>\r\n");
    ASSERT_EQ(::chmod(dir.file("Quillcast.qcg").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    QStringList asUser;
    if (::geteuid() == 0) {
        // Root reads any file; an ordinary user meets the unreadable one.
        const passwd* user = ::getpwnam("nobody");
        if (!user || QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "no unprivileged user to run the program as";
        asUser << "setpriv"
               << "--reuid=" + QString::number(user->pw_uid) << "--regid=" + QString::number(user->pw_gid)
               << "--clear-groups";
    }
    const ProgramRun run = runProgram(dir, asUser, "offscreen");
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.windows,
              std::vector<std::string>{"QMessageBox\tQuillcast\tCannot open file Quillcast.qcg.\t"})
        << run.errors.toStdString();
}

// A FIFO blocks whoever opens it until someone writes to it; at start-up one
// in a document's place counts as a missing file, as a folder does.
TEST(Program, FifosAndFoldersInTheDocumentsPlacesCountAsMissingAtStartUp) {
    qc::test::TempDir dir;
    for (const char* name : {"Quillcast.ini", "Quillcast.qcm"})
        ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("Quillcast.qcg").c_str(), 0700), 0);
    const ProgramRun run = runProgram(dir, {}, "offscreen");
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.windows, std::vector<std::string>{"qc::app::TMainForm\tQuillcast v0.80a (Build 2314)\t\t"});
}

TEST(Program, TheWindowManagerShowsEachTitleExactlyAsDesigned) {
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() ||
        QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "needs xvfb-run and xprop";
    qc::test::TempDir dir;
    // One entry beyond the capacity: the start-up shows the "System limitation." box.
    std::string group;
    for (int i = 0; i < 32678; ++i) group += "a" + std::to_string(i) + "@example.org\r\n";
    dir.write("Quillcast.qcg", group);
    const ProgramRun run = runProgram(dir, {"xvfb-run", "-a", "-s", "-nolisten tcp"}, "xcb");
    ASSERT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.windows.size(), 2) << run.errors.toStdString();
    EXPECT_EQ(run.windows[0],
              "QMessageBox\tSystem limitation.\tMaximum of 32677 entries possible.\\nThis function "
              "would override this limit.\tSystem limitation.");
    EXPECT_EQ(run.windows[1],
              "qc::app::TMainForm\tQuillcast v0.80a (Build 2314)\t\tQuillcast v0.80a (Build 2314)");
}

}  // namespace
}  // namespace qc::app::test
