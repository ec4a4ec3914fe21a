/*
 * Builds the about window once, in the constructor, as a fixed column: a sunken logo panel 102
 * high, the read-only credits, and a button row 22 high. With a total height of 283 the credits
 * receive the remaining 159. Opening and closing only show and hide this one object, so nothing is
 * rebuilt or reloaded between two visits.
 */
#include "app/about_form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/about_text.h"
#include "app/logo.h"
#include "common/icons.h"
#include "common/text.h"

namespace qc::app {

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("AboutForm");
    setWindowTitle("About/Help...");
    setModal(false);
    setFixedSize(302, 283);
    QFont f("Arial", 8);
    f.setBold(true);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* logoPanel = new QFrame(this);
    logoPanel->setObjectName("Logo_Panel");
    logoPanel->setFrameShape(QFrame::Panel);
    logoPanel->setFrameShadow(QFrame::Sunken);
    logoPanel->setFixedHeight(102);
    // The label has no layout and is placed by hand: the panel's frame is one pixel wide, so 300 x
    // 100 at (1, 1) exactly fills the inside of 302 x 102.
    auto* logo = new QLabel(logoPanel);
    logo->setObjectName("Logo");
    logo->setGeometry(1, 1, 300, 100);
    logo->setPixmap(paintLogo(QSize(300, 100), false));
    logo->setAccessibleName("Quillcast logo");
    layout->addWidget(logoPanel);

    auto* credits = new QTextEdit(this);
    credits->setObjectName("Credits");
    credits->setReadOnly(true);
    credits->setFrameShape(QFrame::NoFrame);
    credits->setFocusPolicy(Qt::NoFocus);
    credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    credits->setBackgroundRole(QPalette::Button);
    credits->viewport()->setBackgroundRole(QPalette::Button);
    QPalette pal = credits->palette();
    pal.setColor(QPalette::Text, Qt::black);
    credits->setPalette(pal);
    credits->setPlainText(toQString(aboutCredits()));
    // Plain text carries no alignment, so the centring is merged into every paragraph afterwards.
    // It has to follow setPlainText, which replaces the whole document.
    QTextCursor all(credits->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    credits->setAccessibleName("Credits");
    layout->addWidget(credits, 1);

    auto* buttonPanel = new QWidget(this);
    buttonPanel->setObjectName("Button_Panel");
    buttonPanel->setFixedHeight(22);
    auto* ok = new QPushButton("Thanks for the information!", buttonPanel);
    ok->setObjectName("Button_OK");
    ok->setIcon(iconForButton("Button_OK"));
    // 184 x 20 as designed, wider where this platform's font needs it.
    ok->setFixedSize(qMax(184, ok->sizeHint().width()), 20);
    // Centres the button whatever width it ended up with: 184 gives a left edge of 59, 210 gives
    // 46.
    ok->move((302 - ok->width()) / 2, 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TAboutForm::Button_OKClick);
    layout->addWidget(buttonPanel);
}

void TAboutForm::sAboutClick() {
    show();
    raise();
    activateWindow();
}

// Hiding keeps the window and its contents alive for the next sAboutClick.
void TAboutForm::Button_OKClick() {
    hide();
}

}  // namespace qc::app
