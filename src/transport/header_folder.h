#pragma once
// The lines of one header field from its pieces: text that stands as it is
// and text that goes as encoded words, each after the blanks before it. The
// blanks are where a line may be folded.
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

struct HeaderPiece {
    std::string blanks;
    std::string text;
    bool encode = false;  // the text is to go as encoded words
};

// The longest line a mail may carry (RFC 5322 2.1.1), and the longest word
// that stands as it is: a longer one goes as encoded words, which can be folded.
inline constexpr std::size_t kLongestLine = 998;
inline constexpr std::size_t kLongestPlainWord = 900;
// Where a header line is folded when it can be: encoded words end by then.
inline constexpr std::size_t kFoldAt = 76;

// A blank of a header line, where it may be folded: a space or a tab.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Neighbouring pieces to be encoded, with the blanks between them, become one piece.
std::vector<HeaderPiece> joinEncodedRuns(std::vector<HeaderPiece> pieces);

// "Name:" and the pieces as one line when nothing is encoded and the line
// keeps within the limit of a mail line; else folded at the blanks so that
// lines keep within 76 characters where the blanks allow.
void foldHeader(std::vector<std::string>& lines, std::string_view name,
                const std::vector<HeaderPiece>& pieces);

}  // namespace qc::transport
