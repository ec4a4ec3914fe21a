// Names in every script, typed in, listed, saved and loaded through each file
// kind; and the files of the older program, in Windows-1252, read exactly.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "addresses/entry_list_view.h"
#include "app/main_form_fixture.h"
#include "app/qt_prompts.h"
#include "common/file_error.h"
#include "common/files.h"
#include "common/utf8.h"
#include "config/settings_page.h"
#include "message/message_page.h"

namespace qc::app::test {
namespace {

using Lines = std::vector<std::string>;

// One name of each script, in the order the list keeps: the characters of
// Windows-1252 first, then every other by its folded form.
const Lines kNames = {
    "Ji\xC5\x99\xC3\xAD \xC5\xA0\xC5\xA5\x61stn\xC3\xBD <jiri@example.cz>",  // Czech: Jiří Šťastný
    "J\xC3\xBCrgen Gr\xC3\xB6\xC3\x9F\x65 <juergen@example.de>",             // German: Jürgen Größe
    "Party \xF0\x9F\x8E\x89 Crew <party@example.org>",                       // an emoji
    "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82w <lukasz@example.pl>",           // Polish: Łukasz Żółw
    "\xCE\xA9mega \xCE\x91\xCE\xBB\xCF\x86\xCE\xB1 <omega@example.gr>",      // Greek: Ωmega Αλφα
    "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xB0 "
    "<zhenya@example.ru>",
    "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E <yamada@example.jp>",  // Japanese: 山田太郎
};

QString q(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

std::string fixture(const std::string& name) {
    const char* root = std::getenv("QUILLCAST_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/fixtures/windows-1252/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnicodeTextTest : public MainFormTest {
protected:
    addresses::EntryListView& gList() { return *control<addresses::EntryListView>("gList"); }
    addresses::EntryListView& rList() { return *control<addresses::EntryListView>("rList"); }
    Lines entries(addresses::EntryListView& list) { return list.entries(); }
    void click(const char* name) { control<QAbstractButton>(name)->click(); }
    void type(const char* field, const std::string& text) {
        auto* edit = control<QLineEdit>(field);
        edit->clear();
        // One key press a character, as a keyboard of that script sends it.
        for (char32_t c : q(text).toUcs4()) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
            QApplication::sendEvent(edit, &press);
        }
    }
    // Saves each document under its default name in the working directory.
    void saveAll() {
        prompts.files = {dir.file("Quillcast.qcg"), dir.file("Quillcast.qcm"), dir.file("Quillcast.ini")};
        form->recipientsPage().gSaveClick();
        form->messagePage().mSaveClick();
        form->settingsPage().sSaveClick();
    }
    // A second start in the same folder reads what the first one saved.
    void restart() {
        form = std::make_unique<TMainForm>(prompts);
        form->startUp();
    }
};

TEST_F(UnicodeTextTest, NamesInEveryScriptSurviveFieldsListsAndEveryFileKind) {
    start();
    // Typed in a scrambled order, in other cases as well, and listed in the case-blind order.
    for (std::size_t i : {6u, 3u, 0u, 5u, 2u, 4u, 1u}) {
        type("gName", kNames[i]);
        click("gAdd");
    }
    EXPECT_EQ(entries(gList()), kNames);
    for (int row = 0; row < gList().count(); ++row)
        EXPECT_EQ(gList().model()->index(row, 0).data().toString(), q(kNames[row]));

    std::string subject;
    for (const auto& name : kNames) subject += name.substr(0, name.find(" <")) + ", ";
    type("mSubject", subject);
    control<QPlainTextEdit>("mMessage")->setPlainText(q(kNames[3] + "\n" + kNames[6] + "\n" + kNames[2]));
    type("sFrom", kNames[4]);
    type("sOrganization", kNames[5]);
    type("sMacroToDefault", kNames[1]);
    const std::string attachment = dir.file("\xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x8E\x89.txt");  // 山田 🎉.txt
    std::ofstream(attachment) << "x";
    prompts.files = {attachment};
    click("aAdd");
    gList().selectAll();
    click("rAdd");
    ASSERT_EQ(entries(rList()), kNames);
    prompts.files = {dir.file("people.qcr")};
    click("rSave");
    saveAll();

    // Every file is UTF-8 without a mark and holds the names as typed.
    for (const char* name : {"Quillcast.qcg", "people.qcr", "Quillcast.qcm", "Quillcast.ini"}) {
        const std::string bytes = dir.read(name);
        EXPECT_TRUE(isValidUtf8(bytes)) << name;
        EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << name;
    }
    EXPECT_EQ(dir.read("Quillcast.qcg"), dir.read("people.qcr"));
    EXPECT_NE(dir.read("Quillcast.qcm").find("0=" + attachment + "\r\n"), std::string::npos);

    restart();
    EXPECT_EQ(entries(gList()), kNames);
    EXPECT_EQ(control<QLineEdit>("mSubject")->text(), q(subject));
    EXPECT_EQ(form->messagePage().bodyLines(), (Lines{kNames[3], kNames[6], kNames[2]}));
    EXPECT_EQ(form->messagePage().attachments(), Lines{attachment});
    EXPECT_EQ(control<QListWidget>("aList")->item(0)->text(), q(attachment));
    EXPECT_EQ(control<QLineEdit>("sFrom")->text(), q(kNames[4]));
    EXPECT_EQ(control<QLineEdit>("sOrganization")->text(), q(kNames[5]));
    EXPECT_EQ(control<QLineEdit>("sMacroToDefault")->text(), q(kNames[1]));
    prompts.files = {dir.file("people.qcr")};
    click("rOpen");
    EXPECT_EQ(entries(rList()), kNames);
    EXPECT_FALSE(form->changed(Document::Message) || form->changed(Document::Config) ||
                 form->changed(Document::Group));
}

TEST_F(UnicodeTextTest, EntriesThatDifferOnlyInCaseAreDuplicatesInEveryScript) {
    start();
    const Lines upper = {"\xC5\x81UKASZ <\xC5\x81@X.PL>",                      // ŁUKASZ <Ł@X.PL>
                         "\xCE\xA9MEGA <\xCE\xA9@X.GR>",                       // ΩMEGA <Ω@X.GR>
                         "\xD0\x96\xD0\x95\xD0\x9D\xD0\xAF <\xD0\x96@x.ru>"};  // ЖЕНЯ
    const Lines lower = {"\xC5\x82ukasz <\xC5\x82@x.pl>", "\xCF\x89mega <\xCF\x89@x.gr>",
                         "\xD0\xB6\xD0\xB5\xD0\xBD\xD1\x8F <\xD0\xB6@x.ru>"};
    for (const auto& e : upper) gList().addEntry(e);
    for (const auto& e : lower) gList().addEntry(e);
    // Each lower-case entry goes after its equal, so the pairs stand together.
    EXPECT_EQ(entries(gList()), (Lines{upper[0], lower[0], upper[1], lower[1], upper[2], lower[2]}));

    prompts.buttons = {Button::Yes, Button::No, Button::Cancel};  // delete first, second, keep both
    form->recipientsPage().gClonesClick();
    ASSERT_EQ(prompts.messages().size(), 3u);
    EXPECT_EQ(prompts.messages()[0].title, "Duplicates found");
    EXPECT_EQ(entries(gList()), (Lines{lower[0], upper[1], upper[2], lower[2]}));

    // Exclusion finds its entries without regard to case too.
    dir.write("out.qcg", "x <\xC5\x81@x.PL>\r\nY <\xD0\xB6@X.RU>\r\n");
    prompts.files = {dir.file("out.qcg")};
    form->recipientsPage().gExcludeListClick();
    EXPECT_EQ(entries(gList()), (Lines{upper[1], lower[2]}));
}

TEST_F(UnicodeTextTest, OldWindows1252FilesLoadExactlyAndSaveAsTheSameText) {
    const std::string folder = dir.file("B\xC3\xBC\x63her");  // Bücher
    std::filesystem::create_directory(folder);
    const std::string attachment = folder + "/Preisliste M\xC3\xA4rz.txt";
    std::ofstream(attachment) << "x";
    std::string message = fixture("Quillcast.qcm");
    message.replace(message.find("@DIR@"), 5, dir.path());
    dir.write("Quillcast.qcm", message);
    dir.write("Quillcast.qcg", fixture("Quillcast.qcg"));
    dir.write("Quillcast.ini", fixture("Quillcast.ini"));
    start();

    const Lines group = {"Fran\xC3\xA7ois \xC5\x92uvre <francois@example.fr>",
                         "Zo\xC3\xAB M\xC3\xBCller <zoe@example.de>",
                         "\xE2\x82\xACuro Shop <shop@example.com>",
                         "\xC5\xA0\xC3\xA1rka \xC5\xBD\xC3\xA1kov\xC3\xA1 <sarka@example.cz>"};
    // The order of the older program, kept in the fixture: "€" (code 0x80)
    // before "Š" (0x8A), where Unicode's order would put "Š" first.
    EXPECT_EQ(entries(gList()), group);
    EXPECT_EQ(control<QLineEdit>("mSubject")->text(),
              q("Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln \xE2\x80\x93 50 \xE2\x82\xAC"));
    EXPECT_EQ(form->messagePage().bodyLines(),
              (Lines{"Liebe Zo\xC3\xAB,",
                     "\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\xA6 \xC5\x92uvre \xE2\x80\xB0 \xE2\x84\xA2",
                     "Ihr Fran\xC3\xA7ois"}));
    // The 8-bit attachment path finds its file.
    EXPECT_EQ(form->messagePage().attachments(), Lines{attachment});
    EXPECT_TRUE(fileExists(form->messagePage().attachments()[0]));
    EXPECT_EQ(control<QLineEdit>("sFrom")->text(), q("Zo\xC3\xAB M\xC3\xBCller"));
    EXPECT_EQ(control<QLineEdit>("sOrganization")->text(),
              q("B\xC3\xA4\x63kerei Gr\xC3\xB6\xC3\x9F\x65 & S\xC3\xB6hne"));
    EXPECT_EQ(control<QLineEdit>("sMacroToDefault")->text(),
              q("Liebe Freundin \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F\x65"));
    EXPECT_EQ(control<QAbstractButton>("sBarChar")->text(), q("\xC2\xA7"));
    EXPECT_FALSE(form->changed(Document::Message) || form->changed(Document::Config) ||
                 form->changed(Document::Group));

    saveAll();
    // The group file holds the old one's entries in UTF-8, in its order and with its line ends.
    std::string groupText;
    for (const std::string& entry : group) groupText += entry + "\r\n";
    EXPECT_EQ(dir.read("Quillcast.qcg"), groupText);
    for (const char* name : {"Quillcast.qcm", "Quillcast.ini"})
        EXPECT_TRUE(isValidUtf8(dir.read(name))) << name;
    const QString subject = control<QLineEdit>("mSubject")->text();
    const Lines body = form->messagePage().bodyLines();
    restart();
    EXPECT_EQ(entries(gList()), group);
    EXPECT_EQ(control<QLineEdit>("mSubject")->text(), subject);
    EXPECT_EQ(form->messagePage().bodyLines(), body);
    EXPECT_EQ(form->messagePage().attachments(), Lines{attachment});
    EXPECT_EQ(control<QLineEdit>("sFrom")->text(), q("Zo\xC3\xAB M\xC3\xBCller"));
    EXPECT_EQ(control<QAbstractButton>("sBarChar")->text(), q("\xC2\xA7"));
}

TEST_F(UnicodeTextTest, APathInAnErrorReadsAsTheFileSystemNamesIt) {
    start();
    const std::string path = dir.file("M\xC3\xBCller \xD0\x96.qcg");  // Müller Ж.qcg, not there
    prompts.files = {path};
    std::string message;
    try {
        form->recipientsPage().gLoadClick();
    } catch (const FileError& e) {
        message = e.what();
    }
    // The box the error display shows.
    QtPrompts shown;
    QString boxText;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->accept();
        }
    });
    shown.showError(message);
    EXPECT_EQ(boxText, "Cannot open file " + QString::fromUtf8(path.c_str()) + ".");
}

}  // namespace
}  // namespace qc::app::test
