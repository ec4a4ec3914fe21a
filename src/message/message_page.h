#pragma once
// The "Message" page: the subject field, the body editor and the attachment
// list, which together are the message document, with the commands that
// clear, open and save it, the attachment commands and the context menu of the
// two text fields (editing commands and text insertion).
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "common/document_state.h"
#include "common/prompts.h"
#include "common/text_entry.h"
#include "common/views.h"
#include "merge/data_file.h"
#include "message/message_file.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace qc {
class PageSplitter;
}

namespace qc::message {

class MessagePage : public QWidget, public MessageView, public DataRowsView {
    Q_OBJECT
public:
    MessagePage(DocumentState& state, Prompts& prompts, const SettingsView& settings,
                QWidget* parent = nullptr);

    // Replaces subject, body and attachments with the file's; a missing file
    // gives an empty message. Leaves the changed flag to the fields' change
    // handlers.
    void LoadMessage(const std::string& path);
    void mLoadClick();
    void mSaveClick();
    void mClearClick();

    void aAddClick();
    void aDeleteClick();
    void aClearClick();
    // The attachment list's key handler; true when it took the key.
    bool aListKeyDown(int key);

    void mPanelResize();

    // The "Merge data" line: choosing the data file reads it at once; a file
    // that cannot be read leaves the message as it was.
    void mDataChooseClick();
    void mDataClearClick();

    // The context menu, opened on one of the two fields at a screen point.
    void openPopup(QWidget* field, const QPoint& globalPos);
    void mPopupPopup();
    void mpCutClick();
    void mpCopyClick();
    void mpPasteClick();
    void mpDeleteClick();
    void mpSelectAllClick();
    void mpFromClick();
    void mpMailClick();
    void mpTimeClick();
    void mpDateClick();
    void mpDayClick();
    void mpBarClick();
    void mpFileClick();
    void mpSignClick();
    void mpCharsClick();

    int attachmentCount() const { return static_cast<int>(attachments_.size()); }
    // The body has a line (an empty one counts) or the subject is not empty.
    bool hasContent() const;
    QPlainTextEdit& bodyEditor() { return *body_; }
    // Enables the attachment commands when there are attachments and the
    // message commands when the message has content.
    void updateCommands(const CommandCounts& counts);
    // mSplitter, between the message and the attachments.
    PageSplitter& splitter() { return *splitter_; }
    const MessageView& messageView() const { return *this; }
    QMenu& popupMenu() { return *popup_; }
    // The field the context menu was opened on last, or none.
    QWidget* popupTarget() const { return target_; }
    // The clock that time and date insertion read; the system clock unless set.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    std::string subject() const override;
    std::string bodyText() const override;
    std::vector<std::string> bodyLines() const override;
    std::vector<std::string> attachments() const override { return attachments_; }
    // Read again first when the file changed since it was read.
    const merge::DataFile* dataFile() const override;
    bool hasDataFile() const override { return data_.named(); }
    std::vector<std::string> rowEntries() const override;
    bool markdown() const override;
    std::string pictureFolder() const override { return folder_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildPopup();
    QToolButton* addButton(QWidget* panel, const char* name, const char* hint, int left);
    void subjectChanged();
    void setFormat(MessageFormat format);
    void setAttachments(std::vector<std::string> paths);
    void buildDataLine(QWidget* parent);
    void setDataFile(merge::DataFile data);
    void showDataFile() const;
    // The popup target when it has the keyboard focus, else none.
    QWidget* focusedTarget() const;
    // Puts text in place of the field's selection, the caret behind it.
    static void replaceSelection(QWidget* field, const QString& text);
    void insertIntoTarget(const std::string& text);
    void insertPicture(std::string_view picture);

    DocumentState& state_;
    Prompts& prompts_;
    const SettingsView& settings_;
    std::function<QDateTime()> clock_;

    PageSplitter* splitter_ = nullptr;
    QWidget* mPanel_ = nullptr;
    QToolButton* mClear_ = nullptr;
    QToolButton* mSave_ = nullptr;
    QToolButton* aClear_ = nullptr;
    QToolButton* aDelete_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QComboBox* format_ = nullptr;
    // The folder of the message file last opened or saved.
    std::string folder_;
    TextEntryEditor* body_ = nullptr;
    QListWidget* aList_ = nullptr;
    std::vector<std::string> attachments_;  // the paths aList shows, in its order
    // Refreshed when the file changes on disk, which the const views notice.
    mutable merge::DataFile data_;
    QLabel* mDataFile_ = nullptr;
    QPushButton* mDataClear_ = nullptr;

    QMenu* popup_ = nullptr;
    QAction* mpBar_ = nullptr;
    QAction* mpFile_ = nullptr;
    QAction* mpSign_ = nullptr;
    QWidget* target_ = nullptr;
};

}  // namespace qc::message
