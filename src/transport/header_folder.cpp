#include "transport/header_folder.h"

#include <algorithm>

#include "transport/encoded_words.h"

namespace qc::transport {

namespace {

// Builds the lines. A piece to be encoded goes as as many encoded words as it
// needs, the first filling what is left of the line; the blanks between two
// encoded words carry no text.
class Folder {
public:
    Folder(std::vector<std::string>& lines, std::string_view name)
        : lines_(lines), line_(std::string(name) + ":"), nameLength_(line_.size()) {}
    ~Folder() { lines_.push_back(std::move(line_)); }

    void plain(const HeaderPiece& piece) {
        if (line_.size() + piece.blanks.size() + piece.text.size() > kFoldAt) fold(piece.blanks);
        line_ += piece.blanks;
        line_ += piece.text;
    }

    void encoded(const HeaderPiece& piece) {
        EncodedText words(piece.text);
        std::string blanks = piece.blanks;
        while (!words.done()) {
            const std::size_t used = line_.size() + blanks.size() + kEncodedWordOverhead;
            std::size_t room = used < kFoldAt ? kFoldAt - used : 0;
            if (room < words.restLength() && room < 20 && fold(blanks))
                room = kFoldAt - blanks.size() - kEncodedWordOverhead;
            room = std::min(room, kLongestEncodedWord - kEncodedWordOverhead);
            line_ += blanks;
            line_ += words.next(room);
            blanks.assign(1, ' ');
        }
    }

private:
    // Starts a new line when there is a blank to fold at and text on this one.
    bool fold(const std::string& blanks) {
        if (blanks.empty() || line_.find_first_not_of(" \t", nameLength_) == std::string::npos) return false;
        lines_.push_back(std::move(line_));
        line_.clear();
        return true;
    }

    std::vector<std::string>& lines_;
    std::string line_;
    std::size_t nameLength_;
};

}  // namespace

std::vector<HeaderPiece> joinEncodedRuns(std::vector<HeaderPiece> pieces) {
    std::vector<HeaderPiece> out;
    for (auto& piece : pieces) {
        if (piece.encode && !out.empty() && out.back().encode && !piece.blanks.empty())
            out.back().text += piece.blanks + piece.text;
        else
            out.push_back(std::move(piece));
    }
    return out;
}

void foldHeader(std::vector<std::string>& lines, std::string_view name,
                const std::vector<HeaderPiece>& pieces) {
    const bool encoded =
        std::any_of(pieces.begin(), pieces.end(), [](const HeaderPiece& p) { return p.encode; });
    std::size_t length = name.size() + 1;
    for (const auto& piece : pieces) length += piece.blanks.size() + piece.text.size();
    if (!encoded && length <= kLongestLine) {
        std::string line = std::string(name) + ":";
        for (const auto& piece : pieces) line.append(piece.blanks).append(piece.text);
        lines.push_back(std::move(line));
        return;
    }
    Folder folder(lines, name);
    for (const auto& piece : joinEncodedRuns(pieces)) {
        if (piece.encode)
            folder.encoded(piece);
        else
            folder.plain(piece);
    }
}

}  // namespace qc::transport
