/*
 * Drives the whole main window against real files in a temporary folder, with scripted answers in
 * place of the dialogs. The tests follow the window's life: what it loads at start-up, how open
 * commands fail, how an interrupted mailing is offered back, and what is asked before closing.
 * Each test first writes its files and queues its answers in prompts, because start-up and the
 * commands consume them as they run. The outcome is then read from the status panels, the enabled
 * state of buttons, the changed flags per document and the questions recorded in prompts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/main_form_fixture.h"
#include "common/file_error.h"
#include "common/files.h"
#include "sending/job_lock.h"
#include "sending/journal.h"
#include "sending/resume.h"
#include "support/unprivileged_files.h"

namespace qc::app::test {
namespace {

// Builds the text of a group file with n entries, each with its own name and address and ended by
// CRLF: lines(2) gives Person 0 and Person 1. The status panel's total can therefore be compared
// directly with n.
std::string lines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>\r\n";
    return out;
}

TEST_F(MainFormTest, StartsEmptyWithoutAnyFile) {
    start();
    EXPECT_EQ(form->windowTitle(), "Quillcast v0.80a (Build 2314)");
    EXPECT_EQ(statusText("StatusAttachments"), "0 attachments");
    EXPECT_EQ(statusText("StatusRecipients"), "0 of 0 recipients selected");
    // With nothing loaded there is nothing to save, clear or send, so these commands start
    // disabled.
    for (const char* name : {"sSave", "mSave", "mClear", "rExecute", "gSave", "aClear"})
        EXPECT_FALSE(control(name)->isEnabled()) << name;
    EXPECT_FALSE(form->changed(Document::Message) || form->changed(Document::Config) ||
                 form->changed(Document::Group) || form->changed(Document::Recipients));
    // With no document changed the query agrees at once; the empty list of questions below shows
    // that it did so silently.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(MainFormTest, TheStatusPanelsShowTheirLongestTextsWhole) {
    start();
    form->show();
    // Lets the pending show and layout events run, since the panels have no final geometry before
    // that.
    QCoreApplication::processEvents();
    auto* status = control("Status");
    // 32677 is the most entries a list can hold, so this is the widest recipients text that can
    // occur.
    for (auto [name, longest] : {std::pair{"StatusAttachments", "100000 attachments"},
                                 std::pair{"StatusRecipients", "32677 of 32677 recipients selected"}}) {
        auto* panel = control<QLabel>(name);
        // No events are processed between this and the checks, so the panel must already have room
        // for the longest text rather than grow to fit it.
        panel->setText(longest);
        EXPECT_GE(panel->width(), panel->sizeHint().width()) << name;
        EXPECT_GE(panel->height(), panel->sizeHint().height()) << name;
        EXPECT_TRUE(status->rect().contains(panel->geometry())) << name;
    }
}

// An error ends the command where it stood and goes to the error display; it
// never unwinds through the button's click.
TEST_F(MainFormTest, AnErrorFromAClickedCommandIsShownAndTheWindowGoesOn) {
    dir.write("Quillcast.qcg", lines(2));
    start();
    const std::string missing = dir.file("gone.qcg");
    for (const char* command : {"gLoad", "gAddFile", "rOpen"}) {
        prompts.errors.clear();
        // The path is queued both as a single file and as a list of files, so one loop body serves
        // commands that ask for either.
        prompts.files.push_back(missing);
        prompts.fileLists.push_back({missing});
        EXPECT_NO_THROW(control<QAbstractButton>(command)->click()) << command;
        EXPECT_EQ(prompts.errors, std::vector<std::string>{"Cannot open file " + missing}) << command;
        // A failed command leaves the group list as it was: the two entries loaded at start-up are
        // still counted.
        EXPECT_EQ(statusText("StatusRecipients"), "0 of 2 recipients selected") << command;
    }
}

// Only regular files are read: a FIFO would block the open until someone
// writes to it, a device may never end. Either is a file that cannot be read.
TEST_F(MainFormTest, OpenCommandsReadOnlyRegularFiles) {
    dir.write("Quillcast.qcg", lines(2));
    start();
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    // Each target fails differently if simply opened: the FIFO has no writer, /dev/zero never
    // reports an end, and a folder can be opened read-only on POSIX but not read as a file. The
    // expected message is the same for all three.
    for (const std::string& target : {dir.file("pipe"), std::string("/dev/zero"), dir.file("folder")}) {
        for (const char* command : {"gLoad", "gAddFile", "rOpen", "gExcludeList"}) {
            prompts.errors.clear();
            prompts.files.push_back(target);
            prompts.fileLists.push_back({target});
            control<QAbstractButton>(command)->click();
            EXPECT_EQ(prompts.errors, std::vector<std::string>{"Cannot open file " + target}) << command;
        }
        // The message and settings files read one that cannot be read as a missing one.
        prompts.errors.clear();
        // A marker text: finding the subject empty after the load proves that the page was
        // replaced, not merely left alone.
        control<QLineEdit>("mSubject")->setText("kept?");
        prompts.files.push_back(target);
        control<QAbstractButton>("mLoad")->click();
        EXPECT_EQ(control<QLineEdit>("mSubject")->text(), "");
        control<QLineEdit>("sServer")->setText("mail.example.org");
        prompts.files.push_back(target);
        control<QAbstractButton>("sLoad")->click();
        EXPECT_EQ(control<QLineEdit>("sServer")->text(), "");
        EXPECT_TRUE(prompts.errors.empty());
    }
    EXPECT_EQ(statusText("StatusRecipients"), "0 of 2 recipients selected");
}

TEST_F(MainFormTest, LoadsTheWorkingDirectoryFilesAndStartsUnchanged) {
    dir.write("Quillcast.qcg", lines(3));
    dir.write("Quillcast.qcm", "[Message]\r\nSubject=Hello\r\n[Body]\r\nLine0=Hi\r\n");
    dir.write("Quillcast.ini", "[Mail]\r\nServer=mail.example.org\r\n");
    start();
    EXPECT_EQ(statusText("StatusRecipients"), "0 of 3 recipients selected");
    EXPECT_EQ(control<QLineEdit>("mSubject")->text(), "Hello");
    EXPECT_EQ(control<QLineEdit>("sServer")->text(), "mail.example.org");
    // Loaded content is enough to enable saving the message and the group list, while the
    // settings' save stays disabled although a server was loaded.
    EXPECT_TRUE(control("mSave")->isEnabled());
    EXPECT_TRUE(control("gSave")->isEnabled());
    EXPECT_FALSE(control("sSave")->isEnabled());
    EXPECT_FALSE(form->changed(Document::Message) || form->changed(Document::Config) ||
                 form->changed(Document::Group) || form->changed(Document::Recipients));
}

// A journal left by a mailing that did not end: Yes puts the remaining
// entries into the recipient list as a change to save, on the Recipients page.
TEST_F(MainFormTest, AnInterruptedMailingIsOfferedBackAtTheEndOfTheStart) {
    for (const Button answer : {Button::Yes, Button::No}) {
        SCOPED_TRACE(answer == Button::Yes ? "Yes" : "No");
        qc::test::TempDir folder;
        folder.enter();
        folder.write("Quillcast.qcg", lines(3));
        {
            // One mail runs through to sent(). The second stops after dataBegins(), so whether
            // Carl got it is unknown, and Ann's is never begun. That makes 1 of 3 sent and 2
            // remaining. The block destroys the journal object before the window starts.
            sending::JobJournal journal;
            journal.start("Hello", {"Bob <b@x.y>", "Carl <c@x.y>", "Ann <a@x.y>"});
            journal.beforeMail();
            journal.dataBegins();
            journal.sent();
            journal.beforeMail();
            journal.dataBegins();
        }
        prompts = qc::test::FakePrompts();
        // The first answer goes to the offer, the second to the question about Carl's mail. After
        // No the second is left unused, hence one message instead of two.
        prompts.buttons = {answer, Button::Yes};
        form = std::make_unique<TMainForm>(prompts);
        form->startUp();
        // Taken back, the mail that may have gone is asked about: Yes sends it again.
        ASSERT_EQ(prompts.messages().size(), answer == Button::Yes ? 2u : 1u);
        EXPECT_EQ(
            prompts.messages()[0].text,
            "A mailing was interrupted: 1 of 3 mails were sent. Put the 2 remaining recipients into the "
            "recipient list?");
        if (answer == Button::Yes) {
            EXPECT_EQ(prompts.messages()[1].text, sending::inDoubtQuestion("Carl <c@x.y>"));
        }
        const auto* pages = control<QTabWidget>("PageControl");
        if (answer == Button::Yes) {
            // Ann stands before Carl here although the journal listed Carl first; Bob, whose mail
            // was sent, is gone.
            EXPECT_EQ(form->recipientsPage().recipientList().entries(),
                      (std::vector<std::string>{"Ann <a@x.y>", "Carl <c@x.y>"}));
            EXPECT_TRUE(form->changed(Document::Recipients));
            EXPECT_EQ(pages->currentWidget()->objectName(), "pGroups");
            // The total is the three entries of the group file, not the three names of the
            // journal; the two selected recipients come from the journal alone.
            EXPECT_EQ(statusText("StatusRecipients"), "2 of 3 recipients selected");
            EXPECT_TRUE(control("rExecute")->isEnabled());
        } else {
            EXPECT_EQ(form->recipientsPage().recipientCount(), 0);
            EXPECT_FALSE(form->changed(Document::Recipients));
            EXPECT_EQ(pages->currentWidget()->objectName(), "pMessage");
        }
        // Declined, the journal is set aside; taken back, it stays for the Send that continues it.
        EXPECT_EQ(fileExists("Quillcast.qcj"), answer == Button::Yes);
        EXPECT_EQ(fileExists("Quillcast.qcj.1"), answer != Button::Yes);
        if (answer == Button::Yes) {
            // Meanwhile a second program in the folder neither offers it nor sets it aside.
            qc::test::FakePrompts second;
            second.buttons = {Button::Ok};
            TMainForm other(second);
            other.startUp();
            ASSERT_EQ(second.messages().size(), 1u);
            EXPECT_EQ(second.messages()[0].text, sending::JobLock::kBusyText);
            EXPECT_TRUE(fileExists("Quillcast.qcj"));
        }
        // The window goes while its folder still exists, and before the next pass replaces the
        // prompts it refers to.
        form.reset();
    }
}

// The message loaded at start-up is not the one the interrupted mailing
// sent: the question says so, naming the mailing's subject.
TEST_F(MainFormTest, TheResumeQuestionSaysWhenTheMessageChangedSince) {
    // The journal is given no path and lands in the working directory, so the folder must be
    // entered before it is started.
    dir.enter();
    dir.write("Quillcast.qcm",
              "[Message]\r\nSubject=Club news, corrected\r\nBody=1\r\n[Body]\r\n0=Hello\r\n");
    {
        sending::JobJournal journal;
        // The last argument stands for the digest of the message that was sent. It cannot match
        // the loaded message, which brings up the extra line in the question. No mail was begun,
        // hence 0 of 1.
        journal.start("Club news", {"Bob <b@x.y>"}, {}, "the digest of another message");
    }
    prompts.buttons = {Button::No};
    start();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text,
              "A mailing was interrupted: 0 of 1 mails were sent. Put the 1 remaining recipient into the "
              "recipient list?\nThe message has changed since: the mailing sent \"Club news\".");
}

// A list holds at most 32677 entries.
TEST_F(MainFormTest, GroupFileAtCapacityLoadsAndOneBeyondIsRefused) {
    dir.write("Quillcast.qcg", lines(32677));
    start();
    EXPECT_EQ(form->recipientsPage().groupCount(), 32677);
    EXPECT_EQ(statusText("StatusRecipients"), "0 of 32677 recipients selected");
    EXPECT_TRUE(prompts.asked.empty());

    dir.write("Quillcast.qcg", lines(32678));
    // The assignment destroys the first window before startUp() runs on the second. Nothing had
    // been asked until now, so the single message checked below belongs to this start.
    form = std::make_unique<TMainForm>(prompts);
    form->startUp();
    // The file is refused as a whole; it is not cut down to its first 32677 entries.
    EXPECT_EQ(form->recipientsPage().groupCount(), 0);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].title, "System limitation.");
    EXPECT_EQ(prompts.messages()[0].text,
              "Maximum of 32677 entries possible.\rThis function would override this limit.");
    EXPECT_EQ(prompts.messages()[0].icon, Icon::Warning);
}

TEST_F(MainFormTest, AnUnreadableGroupFileEndsTheStart) {
    dir.write("Quillcast.qcg", "x");
    ::chmod(dir.file("Quillcast.qcg").c_str(), 0);
    dir.enter();
    form = std::make_unique<TMainForm>(prompts);
    // Root ignores permission bits, so mode 0 alone would not make the file unreadable in a run as
    // root. The guard must exist before startUp() and lives to the end of the test.
    qc::test::UnprivilegedFiles asUser(dir.path());
    EXPECT_THROW(form->startUp(), FileError);
}

TEST_F(MainFormTest, YesWithACancelledSaveAsksAgainAndCancelStopsTheQuery) {
    start();
    control<QLineEdit>("mSubject")->setText("Changed");
    // A second changed document, which must not be asked about: both questions below concern the
    // message, because the query does not move on until that one is settled.
    form->markChanged(Document::Config);
    EXPECT_TRUE(form->changed(Document::Message));
    // No file is queued, so Yes leads to a cancelled save, the message stays changed and is asked
    // about again. Cancel then makes the query return false.
    prompts.buttons = {Button::Yes, Button::Cancel};  // the save dialog is cancelled in between
    EXPECT_FALSE(form->FormCloseQuery());
    const auto asked = prompts.messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Message has changed, do you want to save these changes?");
    EXPECT_EQ(asked[1].text, asked[0].text);
    EXPECT_EQ(asked[0].title, "Warning");
    EXPECT_EQ(asked[0].buttons, Button::Yes | Button::No | Button::Cancel);
    EXPECT_TRUE(form->changed(Document::Message));
}

TEST_F(MainFormTest, QuestionsComeInDocumentOrderAndNoSavesNothing) {
    dir.write("Quillcast.qcg", lines(2));
    start();
    for (Document d : {Document::Message, Document::Group, Document::Config}) form->markChanged(d);
    form->markChanged(Document::Recipients);  // an empty recipient list is never asked about
    prompts.buttons = {Button::No, Button::No, Button::No};
    // Answering No lets the close go ahead; it discards the changes without writing a file, as the
    // checks at the end show.
    EXPECT_TRUE(form->FormCloseQuery());
    std::vector<std::string> texts;
    for (const auto& a : prompts.messages()) texts.push_back(a.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Message has changed, do you want to save these changes?",
                                        "Group list has changed, do you want to save these changes?",
                                        "Configuration has changed, do you want to save these changes?"}));
    EXPECT_FALSE(qc::fileExists("Quillcast.qcm"));
    EXPECT_FALSE(qc::fileExists("Quillcast.ini"));
}

TEST_F(MainFormTest, YesSavesAndTheNextDocumentIsAsked) {
    start();
    form->markChanged(Document::Config);
    prompts.buttons = {Button::Yes};
    prompts.files = {dir.file("saved.ini")};
    // The save clears the changed flag, so the one queued Yes is enough and the query returns
    // true.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(qc::fileExists(dir.file("saved.ini")));
    EXPECT_FALSE(form->changed(Document::Config));
}

TEST_F(MainFormTest, AFailingSaveKeepsTheWindowOpenAndAsksNoMore) {
    start();
    control<QLineEdit>("mSubject")->setText("Changed");
    form->markChanged(Document::Config);
    prompts.buttons = {Button::Yes};
    prompts.files = {dir.file("no/such/folder/x.qcm")};
    // The error leaves the query at the message, so the changed configuration is never reached:
    // one question, and the message still counts as changed.
    EXPECT_THROW(form->FormCloseQuery(), FileError);
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(form->changed(Document::Message));

    // Through the close event the window stays open.
    prompts.buttons = {Button::Yes};
    prompts.files = {dir.file("no/such/folder/x.qcm")};
    // A QCloseEvent starts out accepted, so finding it not accepted means the window refused it.
    QCloseEvent close;
    // The error may or may not come out of sendEvent(); only the state of the event matters here.
    try {
        QCoreApplication::sendEvent(form.get(), &close);
    } catch (const FileError&) {
    }
    EXPECT_FALSE(close.isAccepted());
}

TEST_F(MainFormTest, AnEmptyBodyLineCountsAsContent) {
    start();
    EXPECT_FALSE(control("mSave")->isEnabled());
    // A text edit holds one empty line even when nothing was typed. The line break makes it two,
    // which is what sets this body apart from an empty one.
    control<QPlainTextEdit>("mMessage")->setPlainText("\n");
    EXPECT_TRUE(control("mSave")->isEnabled());
    EXPECT_TRUE(control("mClear")->isEnabled());
}

}  // namespace
}  // namespace qc::app::test
