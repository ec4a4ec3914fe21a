#pragma once
// RFC 2047 encoded words in UTF-8: a text outside ASCII as one or more words
// "=?utf-8?Q?...?=" or "=?utf-8?B?...?=", whichever encoding is shorter for
// the text, each word at most 75 characters and holding whole characters only.
#include <cstddef>
#include <string>
#include <string_view>

namespace qc::transport {

// The longest encoded word, and what "=?utf-8?Q?" and "?=" take of it.
inline constexpr std::size_t kLongestEncodedWord = 75;
inline constexpr std::size_t kEncodedWordOverhead = 12;

// The bytes of the character that starts text: 1 for ASCII and for a byte
// that is no part of valid UTF-8.
std::size_t utf8CharLength(std::string_view text);
bool isAscii(std::string_view text);

// A text handed out as encoded words one after another.
class EncodedText {
public:
    explicit EncodedText(std::string_view text);
    bool done() const { return rest_.empty(); }
    // Characters the rest takes as one word's encoded text, however long.
    std::size_t restLength() const;
    // The next word, with as many whole characters as fit in room characters
    // of encoded text (and always one at least); when the rest does not fit, up
    // to the last blank that fits.
    std::string next(std::size_t room);

private:
    std::string_view rest_;
    bool base64_;
};

}  // namespace qc::transport
