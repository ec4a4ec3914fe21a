/*
 * A modal picker for one character. The constructor fills the grid and wires both mouse and
 * keyboard movement to CharsClick, which moves the preview over the current cell and stores its
 * character in picked_. pick() sets the font, runs the dialog and hands back picked_ if it was
 * accepted.
 */
#include "message/char_form.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "common/text.h"
#include "common/utf8.h"

namespace qc::message {
namespace {

constexpr int kPitch = 17;  // a 16-pixel cell and its grid line
constexpr QPoint kGridAt{8, 8};

QFont sized(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

TCharForm::TCharForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CharForm");
    setWindowTitle("Special characters");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(291, 280);
    QFont own("Arial");
    own.setPointSize(8);
    own.setBold(true);
    setFont(own);

    chars_ = new QTableWidget(kRows, kColumns, this);
    chars_->setObjectName("Chars");
    chars_->setAccessibleName("Special characters");
    // 16 columns of 17 pixels take 272 and 14 rows take 238, so the grid fits without scroll bars.
    chars_->setGeometry(QRect(kGridAt, QSize(275, 241)));
    chars_->horizontalHeader()->hide();
    chars_->verticalHeader()->hide();
    // Left alone, a header takes its minimum from the font, which could be more than 17 pixels.
    chars_->horizontalHeader()->setMinimumSectionSize(1);
    chars_->verticalHeader()->setMinimumSectionSize(1);
    chars_->horizontalHeader()->setDefaultSectionSize(kPitch);
    chars_->verticalHeader()->setDefaultSectionSize(kPitch);
    chars_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chars_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chars_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chars_->setSelectionMode(QAbstractItemView::SingleSelection);
    chars_->setTabKeyNavigation(false);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem(toQString(charAt(c, r)));
            item->setTextAlignment(Qt::AlignCenter);
            chars_->setItem(r, c, item);
        }

    preview_ = new QPushButton(" ", this);
    preview_->setObjectName("Preview");
    preview_->setAccessibleName("Picked character");
    preview_->setGeometry(0, 0, 36, 36);
    preview_->setFocusPolicy(Qt::NoFocus);  // Tab skips it
    preview_->setAutoDefault(false);

    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 247, 275, 4);

    label_ = new QLabel("Double-click to insert.", this);
    label_->setObjectName("Label1");
    // Two lines when the font runs wider than the one the window was drawn for.
    label_->setGeometry(8, 251, 116, 28);
    label_->setWordWrap(true);
    // The hint borrows the disabled text colour to look grey while the label itself stays enabled.
    QPalette grey = label_->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    label_->setPalette(grey);

    ok_ = new QPushButton("Insert", this);
    ok_->setObjectName("bOK");
    ok_->setGeometry(128, 253, 75, 23);
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("bCancel");
    cancel_->setGeometry(208, 253, 75, 23);

    setTabOrder(chars_, ok_);
    setTabOrder(ok_, cancel_);

    setFontName("Arial");
    // Set before the signals are connected, so CharsClick does not run here. The preview's place
    // at 0,0 and the initial blank in picked_ already fit the first cell.
    chars_->setCurrentCell(0, 0);
    // The preview was created before the line, the label and the buttons and would lie beneath
    // them. Over the last row it reaches from y 221 to 257, across the line at 247.
    preview_->raise();

    // Arrow keys raise only currentCellChanged, and a click on the cell that is already current
    // raises only cellClicked, so both are needed.
    connect(chars_, &QTableWidget::cellClicked, this, [this] { CharsClick(); });
    connect(chars_, &QTableWidget::currentCellChanged, this, [this] { CharsClick(); });
    // The first click brings the preview under the pointer, so the second click of a double-click
    // presses the preview and accepts.
    connect(preview_, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Column 0 of row 6 is code 32 + 96 = 128, the euro sign, which takes three bytes in UTF-8.
std::string TCharForm::charAt(int column, int row) {
    std::string text;
    appendUtf8(text, windows1252Char(static_cast<unsigned char>(codeAt(column, row))));
    return text;
}

void TCharForm::CharsClick() {
    const int c = chars_->currentColumn();
    const int r = chars_->currentRow();
    if (c < 0 || r < 0) return;
    // The offset of 8 roughly centres the 36-pixel preview on its cell. For column 15 it starts at
    // 8 + 255 - 8 = 255 and ends at 291, just the width of the window.
    preview_->move(chars_->x() + kPitch * c - 8, chars_->y() + kPitch * r - 8);
    picked_ = charAt(c, r);
    const QString shown = toQString(picked_);
    // A lone "&" on a button would be taken for the mark of a shortcut letter.
    preview_->setText(picked_ == "&" ? QStringLiteral("&&") : shown);
    preview_->setAccessibleDescription(shown);
}

void TCharForm::setFontName(const QString& fontName) {
    chars_->setFont(sized(fontName, 14));
    preview_->setFont(sized(fontName, 32));
}

std::optional<std::string> TCharForm::pick(const QString& fontName) {
    setFontName(fontName);
    chars_->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return picked_;
}

}  // namespace qc::message
