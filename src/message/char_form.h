#pragma once
// The special character window: a grid of the 224 codes from the space to
// code 255, each showing the character its Windows-1252 code stands for, and an
// enlarged preview of the picked one. One window serves the
// whole run, so it keeps the last pick, its place and the font between uses.
#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qc::message {

class TCharForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 14;

    explicit TCharForm(QWidget* parent = nullptr);

    // Shows the window modally with the grid and the preview in the given
    // font; the preview's character when "Insert" or the preview was pressed,
    // nothing when the window was cancelled.
    std::optional<std::string> pick(const QString& fontName);

    // Moves the preview over the selected cell and shows its character.
    void CharsClick();

    // The Windows-1252 code of a cell.
    static int codeAt(int column, int row) { return 32 + kColumns * row + column; }
    // The character (UTF-8) a cell stands for.
    static std::string charAt(int column, int row);
    // The character the preview shows.
    const std::string& picked() const { return picked_; }

private:
    void setFontName(const QString& fontName);

    QTableWidget* chars_;
    QPushButton* preview_;
    QLabel* label_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::string picked_ = " ";
};

}  // namespace qc::message
