#pragma once
// The "Preview" window: one recipient's mail as it will be sent (From, To,
// Subject, the body after every macro and field, the attached files with
// their sizes), composed by the same composition as the send job into
// components of its own. "Previous" and "Next" walk the recipient list. A
// formatted message shows as a mail reader shows its HTML part, pictures
// included; "Plain text" shows its text part instead.
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include "common/prompts.h"
#include "common/views.h"
#include "sending/compose.h"

class QCheckBox;
class QLabel;
class QTextBrowser;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qc::sending {

// A formatted mail's HTML part as one text, and a picture's bytes as the
// mail carries them.
QString htmlPart(const MailParts& mail);
QByteArray pictureBytes(const transport::T_InlinePicture& picture);

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    TPreviewForm(Prompts& prompts, const SettingsView& settings, const MessageView& message,
                 const RecipientListView& recipients, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // The "Preview" button: the selected recipient's mail, or the first one's.
    // The window opens centred over `over` the first time, and afterwards
    // where the person left it.
    void rPreviewClick(const QWidget* over = nullptr);
    void pvPreviousClick();
    void pvNextClick();

    // Composes and shows the mail of the recipient at index.
    void showRecipient(int index);
    int index() const { return index_; }

private:
    QLineEdit* field(const char* name, const char* caption, int row);

    Prompts& prompts_;
    const SettingsView& settings_;
    const MessageView& message_;
    const RecipientListView& recipients_;
    struct Components;
    std::unique_ptr<Components> components_;
    int index_ = 0;
    bool placed_ = false;

    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QTextBrowser* html_ = nullptr;
    QCheckBox* plain_ = nullptr;
    // Shows the HTML part of a formatted mail, or its text part.
    void showForm();
    QListWidget* files_ = nullptr;
    QLabel* position_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace qc::sending
