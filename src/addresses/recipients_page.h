#pragma once
// The Recipients page: the group list with its edit field, button column and
// menus on the left, the recipient list with its buttons on the right, and
// the handlers of both sides, the group tools and the import.
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <string>

#include "common/document_state.h"
#include "common/prompts.h"
#include "common/views.h"

class QAbstractButton;
class QDialog;
class QBoxLayout;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;

namespace qc {
class PageSplitter;
}

namespace qc::addresses {

class EntryListView;
class TProgressForm;

class RecipientsPage : public QWidget {
    Q_OBJECT
public:
    RecipientsPage(DocumentState& state, Prompts& prompts, const SettingsView& settings,
                   QWidget* parent = nullptr);
    ~RecipientsPage() override;

    void setProgressForm(TProgressForm* form) { progress_ = form; }
    // The message's data file, whose people "Add adresses from data file" adds.
    void setDataRows(const DataRowsView* rows) { dataRows_ = rows; }
    // "Quillcast.qcg" of the working directory, when it exists. Throws
    // FileError when it exists but cannot be read.
    void loadStartupGroupFile();
    int groupCount() const;
    int recipientCount() const;
    // For the send job: removing a sent entry leaves the changed flag alone.
    RecipientListView& recipientListView();
    // rExecute, rSendAt, rSendTest and rPreview: the send job and the preview window
    // connect their own handlers to them.
    QAbstractButton& sendCommand();
    QAbstractButton& sendAtCommand();
    QAbstractButton& sendTestCommand();
    QAbstractButton& previewCommand();
    // Enables the list commands from the counts: the recipient commands when
    // the recipient list has entries, gDataImport when the message has a data
    // file, the group commands (and rCopyAll) when the group list has entries.
    void updateCommands(const CommandCounts& counts);
    // gSplitter, between the group side and the recipient side.
    PageSplitter& splitter() { return *gSplitter_; }

    EntryListView& groupList() { return *gList_; }
    EntryListView& recipientList() { return *rList_; }
    QLineEdit& nameField() { return *gName_; }
    QMenu& groupListPopup() { return *gListPopup_; }
    QMenu& namePopup() { return *gNamePopup_; }

    // Group list and group files.
    void gAddClick();
    void gNameKeyPress(char key);
    void gDeleteClick();
    void gClearClick();
    void gSaveClick();
    void gLoadClick();
    void gAddFileClick();
    void gListKeyDown(int key);
    void gListDblClick();
    void gListPopupPopup();
    void gpEditClick();
    void gpCopyClick();
    void gNamePopupPopup();
    void gnpCutClick();
    void gnpCopyClick();
    void gnpPasteClick();
    void gnpClearClick();
    void gPanel1Resize();

    // Recipient list and recipient files.
    void rAddClick();
    void rCopyAllClick();
    void rDeleteClick();
    void rListKeyDown(int key);
    void rListDblClick();
    void rClearClick();
    void rOpenClick();
    void rSaveClick();

    // Group tools and the import from saved mail.
    void gClonesClick();
    void gExcludeListClick();
    void gnpFindEmailClick();
    void gnpFindTextClick();
    void gImportClick();
    void gDataImportClick();

    // The do-not-mail list: its size on the button that opens it in an
    // editor, and the import of the senders of unsubscribe replies into it.
    void rDoNotMailClick();
    void rImportUnsubscribeClick();
    // Reads the list's size again when the setting names another file or the
    // file changed; updateCommands does it at every status refresh.
    void showDoNotMailSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RecipientView;

    QWidget* buildGroupSide();
    QWidget* buildRecipientSide();
    QWidget* buildDoNotMailStrip(QWidget* parent);
    std::string doNotMailPath() const;
    void buildMenus();
    void setTabOrder();
    struct Command {
        const char* name;
        const char* hint;
        void (RecipientsPage::*handler)();
        QToolButton* RecipientsPage::*button = nullptr;  // where the page keeps it, when it does
    };
    QToolButton* commandButton(QWidget* parent, const Command& command);
    void addButtons(QBoxLayout* layout, QWidget* parent, std::initializer_list<Command> commands);
    // A group or recipient file read by the rules of the Open commands: a
    // file beyond the capacity leaves the list empty.
    void openListFile(EntryListView& list, const std::string& path);
    bool allowDuplicates() const;
    // Adds the entries to the group list, or none of them when they would take
    // it past the capacity.
    void addWithinCapacity(std::vector<std::string> added);
    void showNotFound(const char* text);

    DocumentState& state_;
    Prompts& prompts_;
    const SettingsView& settings_;
    TProgressForm* progress_ = nullptr;
    const DataRowsView* dataRows_ = nullptr;
    std::unique_ptr<RecipientView> recipientView_;

    PageSplitter* gSplitter_ = nullptr;
    QWidget* gPanel1_ = nullptr;
    QToolButton* gAdd_ = nullptr;
    QToolButton* gClear_ = nullptr;
    QToolButton* gSave_ = nullptr;
    QToolButton* gDelete_ = nullptr;
    QToolButton* gClones_ = nullptr;
    QToolButton* gExcludeList_ = nullptr;
    QToolButton* rClear_ = nullptr;
    QToolButton* rSave_ = nullptr;
    QToolButton* rDelete_ = nullptr;
    QToolButton* rCopyAll_ = nullptr;
    QToolButton* rExecute_ = nullptr;
    QToolButton* rPreview_ = nullptr;
    QToolButton* rSendTest_ = nullptr;
    QToolButton* rSendAt_ = nullptr;
    QToolButton* gDataImport_ = nullptr;
    QToolButton* rDoNotMail_ = nullptr;
    QDialog* doNotMailForm_ = nullptr;
    std::string doNotMailSeen_;  // the list's path and file stamp when its size was last shown
    QLineEdit* gName_ = nullptr;
    EntryListView* gList_ = nullptr;
    EntryListView* rList_ = nullptr;
    QMenu* gListPopup_ = nullptr;
    QMenu* gNamePopup_ = nullptr;
    QAction* gpEdit_ = nullptr;
    QAction* gpCopy_ = nullptr;
    QAction* gnpFindEmail_ = nullptr;
    QAction* gnpFindText_ = nullptr;
    QAction* gnpSeparator_ = nullptr;
};

}  // namespace qc::addresses
