// The window wires the data file through: the Message page's data file feeds
// the group list's import, the preview and the mails, and the new commands
// are enabled when they have something to work on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "addresses/entry_list_view.h"
#include "app/main_form_fixture.h"
#include "sending/preview_form.h"

namespace qc::app::test {
namespace {

TEST_F(MainFormTest, TheMessagesDataFileReachesTheRecipientsPageAndThePreview) {
    dir.write("members.csv", "Email,Name,Amount\nann@example.org,Ann Lee,12\nbob@example.org,Bob,7\n");
    dir.write("Quillcast.qcm",
              "[Message]\r\nSubject=For {Name}\r\nBody=1\r\n[Body]\r\n0=You owe {Amount}.\r\n"
              "[Data]\r\nFile=members.csv\r\n");
    start();
    EXPECT_TRUE(control("gDataImport")->isEnabled());
    for (const char* name : {"rPreview", "rSendTest"}) EXPECT_FALSE(control(name)->isEnabled()) << name;

    control<QAbstractButton>("gDataImport")->click();
    auto* gList = control<addresses::EntryListView>("gList");
    ASSERT_EQ(gList->count(), 2);
    EXPECT_EQ(gList->entry(0), "Ann Lee <ann@example.org>");
    EXPECT_TRUE(form->changed(Document::Group));

    control<QAbstractButton>("rCopyAll")->click();
    for (const char* name : {"rPreview", "rSendTest"}) EXPECT_TRUE(control(name)->isEnabled()) << name;
    control<QAbstractButton>("rPreview")->click();
    sending::TPreviewForm& preview = form->previewForm();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.findChild<QLineEdit*>("pvTo")->text(), "Ann Lee <ann@example.org>");
    EXPECT_EQ(preview.findChild<QLineEdit*>("pvSubject")->text(), "For Ann Lee");
    EXPECT_EQ(preview.findChild<QPlainTextEdit*>("pvBody")->toPlainText(), "You owe 12.");
    // It opens over the main window (give or take the frames, which are the
    // window manager's), and later where the person left it.
    const QPoint offCentre = preview.frameGeometry().center() - form->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 8) << offCentre.x() << "," << offCentre.y();
    preview.move(form->geometry().topLeft() + QPoint(300, 200));
    const QPoint left = preview.pos();
    preview.close();
    control<QAbstractButton>("rPreview")->click();
    EXPECT_EQ(preview.pos(), left);

    control<QAbstractButton>("mDataClear")->click();
    EXPECT_FALSE(control("gDataImport")->isEnabled());
    EXPECT_TRUE(form->changed(Document::Message));
}

}  // namespace
}  // namespace qc::app::test
