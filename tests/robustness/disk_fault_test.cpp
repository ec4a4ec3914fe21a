// Faults on disk: each of the four documents saved to a read-only file, into
// a folder that does not exist and onto a full disk. The error names the file,
// the document's changed flag stays set and the old file is whole. The send
// log on a full disk halts the job with the entry kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "addresses/recipients_page.h"
#include "common/file_error.h"
#include "config/settings_page.h"
#include "message/message_page.h"
#include "robustness/private_mounts.h"
#include "robustness/send_fixture.h"
#include "sending/journal.h"
#include "support/counting_state.h"
#include "support/unprivileged_files.h"

namespace qc::robustness {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Fills the file system holding the folder until a write fails.
void fillUp(const std::string& folder) {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DiskFaultTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FakePrompts prompts;
    test::CountingState state;
    test::FakeSettings settings;
    QWidget window;
    config::SettingsPage* settingsPage = nullptr;
    message::MessagePage* messagePage = nullptr;
    addresses::RecipientsPage* recipientsPage = nullptr;
    std::string mounted;

    struct SavedDocument {
        const char* name;
        const char* file;
        qc::Document document;
        std::function<void()> save;
    };

    void SetUp() override {
        dir.enter();
        settingsPage = new config::SettingsPage(state, prompts, &window, &window);
        messagePage = new message::MessagePage(state, prompts, settingsPage->settingsView(), &window);
        recipientsPage = new addresses::RecipientsPage(state, prompts, settingsPage->settingsView(), &window);
        settingsPage->setBodyEditor(&messagePage->bodyEditor());
    }
    void TearDown() override {
        if (!mounted.empty()) PrivateMounts::unmount(mounted);
    }

    // Every document with a change in it, so that each has something to save.
    std::vector<SavedDocument> changedDocuments() {
        messagePage->findChild<QLineEdit*>("mSubject")->setText("Hello");
        messagePage->bodyEditor().setPlainText("Dear all");
        recipientsPage->nameField().setText("Ann <ann@example.org>");
        recipientsPage->gAddClick();
        recipientsPage->rCopyAllClick();
        settingsPage->findChild<QLineEdit*>("sServer")->setText("mail.example.org");
        for (qc::Document d : {Document::Message, Document::Group, Document::Recipients, Document::Config})
            state.markChanged(d);
        return {
            {"message", "Quillcast.qcm", qc::Document::Message, [this] { messagePage->mSaveClick(); }},
            {"group list", "Quillcast.qcg", qc::Document::Group, [this] { recipientsPage->gSaveClick(); }},
            {"recipient list", "Quillcast.qcr", qc::Document::Recipients,
             [this] { recipientsPage->rSaveClick(); }},
            {"settings", "Quillcast.ini", qc::Document::Config, [this] { settingsPage->sSaveClick(); }},
        };
    }

    // Saves each document to folder/<its file> and checks that the save failed as it should.
    void expectEverySaveFails(const std::string& folder, bool oldFilesThere) {
        for (const SavedDocument& d : changedDocuments()) {
            SCOPED_TRACE(d.name);
            const std::string path = folder + "/" + d.file;
            const std::string old = oldFilesThere ? fileBytes(path) : "";
            if (oldFilesThere) {
                ASSERT_FALSE(old.empty());
            }
            prompts.files.push_back(path);
            try {
                d.save();
                ADD_FAILURE() << "the save went through";
            } catch (const FileError& e) {
                EXPECT_THAT(e.what(), HasSubstr(path));
            }
            EXPECT_TRUE(state.changed(d.document)) << "the changed flag was cleared";
            if (oldFilesThere) {
                EXPECT_EQ(fileBytes(path), old) << "the old file was touched";
            } else {
                EXPECT_FALSE(fs::exists(path));
            }
        }
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name.rfind("Quillcast.", 0) == 0 || name == "filler") << "left behind: " << name;
            }
    }

    // Old documents of some size, each one a whole file.
    static void writeOldFiles(const std::string& folder) {
        const std::string old = "old content that must stay whole\r\n";
        for (const char* f : {"Quillcast.qcm", "Quillcast.qcg", "Quillcast.qcr", "Quillcast.ini"})
            std::ofstream(folder + "/" + f, std::ios::binary) << "[Old]\r\n" << old;
    }
};

TEST_F(DiskFaultTest, SavingIntoAFolderThatDoesNotExist) {
    expectEverySaveFails(dir.file("no/such/folder"), false);
}

TEST_F(DiskFaultTest, SavingOntoAReadOnlyMount) {
    const std::string folder = dir.file("readonly");
    fs::create_directory(folder);
    if (!PrivateMounts::mountTmpfs(folder, 1 << 20)) GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted = folder;
    writeOldFiles(folder);
    ASSERT_TRUE(PrivateMounts::makeReadOnly(folder));
    expectEverySaveFails(folder, true);
}

TEST_F(DiskFaultTest, SavingOverReadOnlyFilesInAReadOnlyFolder) {
    const std::string folder = dir.file("readonly");
    fs::create_directory(folder);
    writeOldFiles(folder);
    for (const char* f : {"Quillcast.qcm", "Quillcast.qcg", "Quillcast.qcr", "Quillcast.ini"})
        ::chmod((folder + "/" + f).c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    {
        // Root writes over any file mode: the saves run as an ordinary user's would.
        std::optional<test::UnprivilegedFiles> asUser;
        if (::geteuid() == 0) asUser.emplace(dir.path());
        expectEverySaveFails(folder, true);
    }
    ::chmod(folder.c_str(), 0755);
}

TEST_F(DiskFaultTest, SavingOntoAFullDisk) {
    const std::string folder = dir.file("full");
    fs::create_directory(folder);
    if (!PrivateMounts::mountTmpfs(folder, 256 * 1024)) GTEST_SKIP() << "no tmpfs can be mounted here";
    mounted = folder;
    writeOldFiles(folder);
    fillUp(folder);
    expectEverySaveFails(folder, true);
}

// A job whose working folder is a small disk, sending to a server that accepts every mail.
class FullDiskSendTest : public SendFixture {
protected:
    std::string folder;
    std::unique_ptr<test::SmtpScriptServer> server;

    void SetUp() override {
        SendFixture::SetUp();
        folder = dir.file("full");
        fs::create_directory(folder);
        if (!PrivateMounts::mountTmpfs(folder, 64 * 1024)) GTEST_SKIP() << "no tmpfs can be mounted here";
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        server = std::make_unique<test::SmtpScriptServer>(
            test::perConnection, std::vector<std::vector<test::SmtpStep>>{accepting()});
        useServer(*server);
    }
    void leaveTheDisk() {
        PrivateMounts::unmount(folder);
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    }
};

// The log is written after each mail: when it can no longer grow, the job
// halts on that entry with the entry kept, and the lines already written stay.
TEST_F(FullDiskSendTest, TheSendLogOnAFullDiskHaltsTheJobWithTheEntryKept) {
    // The subject fills the log's first block up to a few bytes, so that
    // Ann's line still fits in it and Bob's needs a block the disk no longer has.
    const std::string subjectLine = "Subject: Hello {tn}\r\n";
    message.subjectText = "Hello {tn}" + std::string(4096 - subjectLine.size() - 30, 's');
    state.onUpdate = [&](int step) {
        if (step == 1) fillUp(folder);
    };
    std::string error;
    try {
        job->rExecuteClick();
    } catch (const sending::EInOutError& e) {
        error = e.what();
    }
    const std::string log = fileBytes(folder + "/Quillcast.log");
    leaveTheDisk();

    EXPECT_THAT(error, HasSubstr("No space left on device"));
    ASSERT_FALSE(recipients.entries.empty());
    EXPECT_EQ(recipients.entries.front(), kBob) << "the entry whose log line failed stays first";
    EXPECT_EQ(recipients.entries.size(), 2u);
    EXPECT_THAT(log, HasSubstr("Send: " + std::string(kAnn) + "\r\n"));
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Send: " + std::string(kBob) + "\r\n")));
    EXPECT_FALSE(mainWindow.isEnabled());
    click("Stop");
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
}

// The journal takes a record before each mail's data: when it can no longer grow, the
// job halts before that data goes, and the journal on disk still holds every
// entry not sent. With room again, Continue sends each remaining entry once.
TEST_F(FullDiskSendTest, TheJournalOnAFullDiskHaltsTheJobBeforeTheNextMail) {
    settings.values[setting::Program::KeepLog] = "0";
    // The subject makes the journal fill its first block exactly with Ann's
    // two records, so that the record before Bob's data needs a block the
    // disk no longer has.
    sending::JournalState start;
    start.total = 3;
    start.remaining = recipients.entries;
    start.digest = std::string(64, '0');  // the length of the message's digest
    const std::size_t records = std::string("D\nK\n").size();
    message.subjectText = std::string(4096 - records - sending::formatJournal(start).size(), 's');
    state.onUpdate = [&](int step) {
        if (step == 1) fillUp(folder);
    };
    const std::string error = sendExpectingError();
    const auto journal = sending::parseJournal(fileBytes(folder + "/Quillcast.qcj"));

    EXPECT_EQ(error, "Unable to write to Quillcast.qcj");
    EXPECT_EQ(deliveredTo(*server), (std::vector<std::string>{"RCPT TO:<ann@example.org>"}))
        << "no data went out after the failed record";
    EXPECT_EQ(server->connections().at(1).bytes.find("\r\n.\r\n"), std::string::npos);
    EXPECT_EQ(recipients.entries, (std::vector<std::string>{kBob, kCarl}));
    EXPECT_EQ(journal.sent, 1);
    EXPECT_EQ(journal.remaining, (std::vector<std::string>{kBob, kCarl}));
    EXPECT_FALSE(journal.inDoubt);

    fs::remove(folder + "/filler");
    click("Pause");
    click("Pause");
    EXPECT_TRUE(recipients.entries.empty());
    EXPECT_FALSE(fs::exists(folder + "/Quillcast.qcj"));
    leaveTheDisk();
    job.reset();
    EXPECT_EQ(deliveredTo(*server),
              (std::vector<std::string>{"RCPT TO:<ann@example.org>", "RCPT TO:<bob@example.org>",
                                        "RCPT TO:<carl@example.org>", "RCPT TO:<me@example.org>"}));
}

}  // namespace
}  // namespace qc::robustness
