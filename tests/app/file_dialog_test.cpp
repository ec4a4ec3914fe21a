// The shared open dialog as a person sees it: which files it lists.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include "app/qt_prompts.h"
#include "support/temp_dir.h"

namespace qc::app::test {
namespace {

// Opens the dialog in the folder with the given filter, chooses the filter
// entry, and returns the names the dialog lists once it has read the folder
// (it has when `known` shows), in order and separated by blanks.
std::string listedNames(const std::string& filter, int filterEntry, const QString& known) {
    QtPrompts prompts;
    QStringList names;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(dialog->nameFilters().value(filterEntry));
        auto* view = dialog->findChild<QAbstractItemView*>("listView");
        auto* files = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(view && files);
        auto look = [=, &names] {
            QStringList shown;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
            if (!shown.contains(known)) return;
            names = shown;
            dialog->reject();
        };
        QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, look);
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, dialog, look);
        QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, dialog, look);
        QTimer::singleShot(30000, dialog, &QDialog::reject);  // a dialog that never lists the folder fails
        look();
    });
    prompts.openFile("", filter);
    names.sort();
    return names.join(' ').toStdString();
}

TEST(FileDialog, AllFilesListsNamesWithoutADot) {
    qc::test::TempDir dir;
    dir.enter();
    dir.write("friends", "Ann <ann@example.org>\r\n");
    dir.write("friends.qcg", "Bob <bob@example.org>\r\n");
    EXPECT_EQ(listedNames("Groups|*.qcg|All files|*.*", 1, "friends.qcg"), "friends friends.qcg");
    EXPECT_EQ(listedNames("Groups|*.qcg|All files|*.*", 0, "friends.qcg"), "friends.qcg");
}

}  // namespace
}  // namespace qc::app::test
