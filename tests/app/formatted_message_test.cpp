// A formatted message in the window: the Message page says and keeps its
// format, and the preview shows the HTML part as a reader shows it, pictures
// included, or the text part at a click.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <filesystem>

#include "app/main_form_fixture.h"
#include "message/message_file.h"
#include "message/message_page.h"
#include "sending/preview_form.h"

namespace qc::app::test {
namespace {

TEST_F(MainFormTest, AMarkdownMessagePreviewsAsReadersShowItAndKeepsItsFormat) {
    std::filesystem::create_directory(dir.file("pics"));
    QImage logo(12, 7, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString(dir.file("pics/logo.png"))));
    // The picture is found beside the message file, wherever that is.
    dir.write(
        "pics/News.qcm",
        "[Message]\r\nSubject=News\r\nFormat=1\r\nBody=3\r\n[Body]\r\n0=Dear **{tn}**,\r\n1=\r\n"
        "2=![Logo](logo.png) a long line that word wrap breaks on screen but that goes out as one line\r\n");
    dir.write("Quillcast.qcg", "Ann & *Co* <ann@example.org>\r\n");
    start();
    form->messagePage().LoadMessage(dir.file("pics/News.qcm"));
    auto* format = control<QComboBox>("mFormat");
    EXPECT_EQ(format->currentText(), "Markdown");

    control<QAbstractButton>("rCopyAll")->click();
    control<QAbstractButton>("rPreview")->click();
    sending::TPreviewForm& preview = form->previewForm();
    auto* html = preview.findChild<QTextBrowser*>("pvHtml");
    auto* plain = preview.findChild<QAbstractButton*>("pvPlain");
    auto* body = preview.findChild<QPlainTextEdit*>("pvBody");
    ASSERT_TRUE(html && plain && body);
    EXPECT_TRUE(html->isVisible());
    EXPECT_FALSE(body->isVisible());
    EXPECT_TRUE(plain->isVisible());
    // The name is text, in bold, and the picture comes from the mail itself.
    EXPECT_TRUE(html->toPlainText().startsWith("Dear Ann & *Co*,")) << html->toPlainText().toStdString();
    EXPECT_NE(html->toHtml().indexOf("font-weight"), -1);
    const QString source = html->toHtml();
    const int cid = source.indexOf("cid:");
    ASSERT_NE(cid, -1) << source.toStdString();
    const QString url = source.mid(cid, source.indexOf('"', cid) - cid);
    const QVariant picture = html->document()->resource(QTextDocument::ImageResource, QUrl(url));
    EXPECT_EQ(qvariant_cast<QImage>(picture).size(), QSize(12, 7)) << url.toStdString();

    plain->click();
    EXPECT_FALSE(html->isVisible());
    EXPECT_TRUE(body->isVisible());
    EXPECT_EQ(body->toPlainText().toStdString(),
              "Dear **Ann & *Co***,\n\n![Logo](logo.png) a long line that word wrap breaks on screen but "
              "that goes out "
              "as one line");
    preview.close();

    // Choosing the format is a change of the message; saving keeps the
    // lines as typed and the format.
    form->markSaved(Document::Message);
    format->setCurrentIndex(0);
    EXPECT_TRUE(form->changed(Document::Message));
    format->setCurrentIndex(1);
    prompts.files.push_back(dir.file("pics/Saved.qcm"));
    control<QAbstractButton>("mSave")->click();
    const message::MessageDocument saved = message::readMessageFile(dir.file("pics/Saved.qcm"));
    EXPECT_EQ(saved.format, message::MessageFormat::Markdown);
    ASSERT_EQ(saved.body.size(), 3u);
    EXPECT_EQ(saved.body[2],
              "![Logo](logo.png) a long line that word wrap breaks on screen but that goes out as one line");
}

}  // namespace
}  // namespace qc::app::test
