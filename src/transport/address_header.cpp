#include "transport/address_header.h"

#include <algorithm>

#include "transport/ascii_domain.h"
#include "transport/encoded_words.h"
#include "transport/header_folder.h"

namespace qc::transport {

namespace {

enum class Kind { Blank, Quoted, Comment, Angle, Separator, Word };

struct Token {
    Kind kind;
    std::string_view text;
    // False for a quote, "(" or "<" that is never closed: it stands alone, as a character of the text.
    bool closed = true;
};

// RFC 5322 atext; a byte outside ASCII counts too (RFC 6532), so a name in
// any script is a phrase as long as it holds no special.
bool isAtext(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 128 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

std::vector<Token> tokenize(std::string_view value) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t start = i;
        const char c = value[i];
        Token token{Kind::Word, {}};
        if (isBlank(c)) {
            token.kind = Kind::Blank;
            while (i < value.size() && isBlank(value[i])) ++i;
        } else if (c == '"' || c == '<') {
            token.kind = c == '"' ? Kind::Quoted : Kind::Angle;
            const char close = c == '"' ? '"' : '>';
            for (++i; i < value.size() && value[i] != close; ++i)
                if (value[i] == '\\' && c == '"') ++i;
            token.closed = i < value.size();
            i = token.closed ? i + 1 : start + 1;
        } else if (c == '(') {
            token.kind = Kind::Comment;
            int depth = 0;
            for (; i < value.size(); ++i) {
                if (value[i] == '\\') {
                    ++i;
                } else if (value[i] == '(') {
                    ++depth;
                } else if (value[i] == ')' && --depth == 0) {
                    break;
                }
            }
            token.closed = i < value.size();
            i = token.closed ? i + 1 : start + 1;
        } else if (c == ',' || c == ';') {
            token.kind = Kind::Separator;
            ++i;
        } else {
            while (i < value.size() && !isBlank(value[i]) &&
                   std::string_view("\"<(,;").find(value[i]) == std::string_view::npos)
                ++i;
        }
        token.text = value.substr(start, std::min(i, value.size()) - start);
        tokens.push_back(token);
    }
    return tokens;
}

bool holdsAddress(const std::vector<Token>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return (t.kind == Kind::Angle && t.closed) ||
               (t.kind == Kind::Word && t.text.find('@') != std::string_view::npos);
    });
}

// The text a quoted string stands for: without its quotes and escapes.
std::string unquoted(std::string_view quoted) {
    std::string text;
    for (std::size_t k = 1; k < quoted.size(); ++k) {
        if (quoted[k] == '\\' && k + 1 < quoted.size())
            text += quoted[++k];
        else if (quoted[k] == '"')
            break;
        else
            text += quoted[k];
    }
    return text;
}

bool hasLongWord(std::string_view text) {
    std::size_t run = 0;
    for (char c : text) {
        run = isBlank(c) ? 0 : run + 1;
        if (run > kLongestPlainWord) return true;
    }
    return false;
}

// Pieces of the value's parts, each with the blanks before it.
class Writer {
public:
    explicit Writer(std::vector<HeaderPiece>& out) : out_(out) {}

    void blanks(std::string_view b) { pending_ += b; }

    // Text as it is, with a fold allowed at every blank inside it (inside a
    // quoted string or a comment folding white space keeps its meaning).
    void plain(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
            put(text.substr(i, end - i), false);
            i = std::min(text.find_first_not_of(" \t", end), text.size());
            pending_ += text.substr(end, i - end);
        }
    }
    // Text, unbroken.
    void whole(std::string_view text) { put(text, false); }
    void encoded(std::string_view text) { put(text, true); }

    // A comment: its words outside ASCII (and those too long for a line) as
    // encoded words, which RFC 2047 allows in a comment; the rest as it is.
    void comment(const Token& token) {
        const std::string_view text = token.text;
        if (isAscii(text) && !hasLongWord(text)) return plain(text);
        const std::size_t innerEnd = token.closed ? text.size() - 1 : text.size();
        const std::string_view inner = text.substr(1, innerEnd - 1);
        put("(", false);
        std::size_t i = 0;
        while (i < inner.size()) {
            const std::size_t start = std::min(inner.find_first_not_of(" \t", i), inner.size());
            pending_ += inner.substr(i, start - i);
            if (start == inner.size()) break;
            const std::size_t end = std::min(inner.find_first_of(" \t", start), inner.size());
            const std::string_view word = inner.substr(start, end - start);
            put(word, !isAscii(word) || word.size() > kLongestPlainWord);
            i = end;
        }
        if (token.closed) put(")", false);
    }

    void finish() {
        if (!pending_.empty()) out_.push_back({std::move(pending_), {}, false});
    }

private:
    void put(std::string_view text, bool encode) {
        out_.push_back({std::move(pending_), std::string(text), encode});
        pending_.clear();
    }

    std::vector<HeaderPiece>& out_;
    std::string pending_;
};

// An address as it goes out: its domain in ASCII form.
std::string wireForm(const Token& t) {
    if (t.kind == Kind::Word) return asciiDomain(t.text);
    if (t.kind != Kind::Angle || !t.closed) return std::string(t.text);
    return "<" + asciiDomain(t.text.substr(1, t.text.size() - 2)) + ">";
}

// The mailbox's address: the last <...> that holds an "@", else the last
// <...>; tokens.size() when it has none.
std::size_t addressAngle(const std::vector<Token>& tokens) {
    std::size_t at = tokens.size();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        if (t.kind != Kind::Angle || !t.closed) continue;
        const bool address = t.text.find('@') != std::string_view::npos;
        if (address || at == tokens.size() || tokens[at].text.find('@') == std::string_view::npos) at = k;
    }
    return at;
}

// Tokens with no display name to rewrite: addresses as they stand, comments
// with their words encoded, other words outside ASCII encoded.
void writeBare(const std::vector<Token>& tokens, std::size_t from, std::size_t to, Writer& out) {
    for (std::size_t k = from; k < to; ++k) {
        const Token& t = tokens[k];
        if (t.kind == Kind::Blank)
            out.blanks(t.text);
        else if (t.kind == Kind::Comment)
            out.comment(t);
        else if (t.kind == Kind::Quoted && t.closed && !isAscii(t.text))
            out.encoded(unquoted(t.text));
        else if (t.kind == Kind::Word && t.text.find('@') == std::string_view::npos && !isAscii(t.text))
            out.encoded(t.text);
        else if (t.kind == Kind::Word || t.kind == Kind::Angle)
            out.whole(wireForm(t));
        else
            out.plain(t.text);
    }
}

// A valid phrase (RFC 5322 3.2.5: atoms, quoted strings, comments) that holds
// characters outside ASCII or an over-long word: each stretch between comments
// goes as encoded words of the text it stands for, or as typed when it needs
// neither.
void writeEncodedPhrase(const std::vector<Token>& tokens, std::size_t from, std::size_t to, Writer& out) {
    std::size_t k = from;
    while (k < to) {
        if (tokens[k].kind == Kind::Comment) {
            out.comment(tokens[k++]);
            continue;
        }
        if (tokens[k].kind == Kind::Blank) {
            out.blanks(tokens[k++].text);
            continue;
        }
        std::size_t end = k;
        std::size_t last = k;  // one past the last token of the stretch that is no blank
        for (; end < to && tokens[end].kind != Kind::Comment; ++end)
            if (tokens[end].kind != Kind::Blank) last = end + 1;
        std::string source, text;
        for (std::size_t j = k; j < last; ++j) {
            source += tokens[j].text;
            text += tokens[j].kind == Kind::Quoted ? unquoted(tokens[j].text) : std::string(tokens[j].text);
        }
        if (isAscii(source) && !hasLongWord(source))
            out.plain(source);
        else
            out.encoded(text);
        k = last;
    }
}

// One mailbox (or what stands between two separators): NAME <ADDRESS> or a bare address.
void writeMailbox(const std::vector<Token>& tokens, Writer& out) {
    // What stands before the address is the name.
    const std::size_t at = addressAngle(tokens);
    if (at == tokens.size()) return writeBare(tokens, 0, tokens.size(), out);
    const Token* const angle = &tokens[at];
    std::size_t first = 0;
    while (first < at && tokens[first].kind == Kind::Blank) out.blanks(tokens[first++].text);
    std::size_t end = at;
    while (end > first && tokens[end - 1].kind == Kind::Blank) --end;
    std::string gap;
    for (std::size_t k = end; k < at; ++k) gap += tokens[k].text;

    if (first < end) {
        bool valid = true;
        std::string source;
        for (std::size_t k = first; k < end; ++k) {
            const Token& t = tokens[k];
            source += t.text;
            if (t.kind == Kind::Word)
                valid = valid && std::all_of(t.text.begin(), t.text.end(), isAtext);
            else if (t.kind != Kind::Blank)
                valid = valid && t.closed && (t.kind == Kind::Quoted || t.kind == Kind::Comment);
        }
        const bool asTyped = isAscii(source) && !hasLongWord(source);
        if (valid && asTyped) {
            writeBare(tokens, first, end, out);
        } else if (valid) {
            writeEncodedPhrase(tokens, first, end, out);
        } else if (asTyped) {
            // A name with a special (",", ".", "@", a lone quote...) stands as a quoted string.
            out.plain(quotedString(source));
        } else {
            out.encoded(source);
        }
        // An encoded word glued to "<" is no word; a blank keeps them apart.
        if (gap.empty() && !(valid && asTyped)) gap = " ";
    }
    out.blanks(gap);
    out.whole(wireForm(*angle));
    writeBare(tokens, at + 1, tokens.size(), out);
}

// Calls mailbox with the tokens of each mailbox and separator with each
// separator between two. A stretch up to a separator that holds no address
// belongs to the next mailbox's name: "Smith, John <j@x.y>" is one mailbox,
// "a@x.y, b@x.y" two.
template <typename Mailbox, typename Separator>
void forEachMailbox(const std::vector<Token>& tokens, Mailbox mailbox, Separator separator) {
    std::vector<Token> current;
    for (const Token& token : tokens) {
        if (token.kind == Kind::Separator && holdsAddress(current)) {
            mailbox(current);
            current.clear();
            separator();
            continue;
        }
        current.push_back(token);
    }
    mailbox(current);
}

bool isPhraseWord(std::string_view word) {
    return std::all_of(word.begin(), word.end(), isAtext);
}

}  // namespace

std::string quotedString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::vector<HeaderPiece> addressPieces(std::string_view value) {
    std::vector<HeaderPiece> pieces;
    Writer out(pieces);
    // A list separates with ","; a ";" there would end a group (RFC 5322 3.4).
    forEachMailbox(
        tokenize(value), [&](const std::vector<Token>& mailbox) { writeMailbox(mailbox, out); },
        [&] { out.whole(","); });
    out.finish();
    return pieces;
}

std::vector<std::string> headerAddresses(std::string_view value) {
    std::vector<std::string> addresses;
    const auto add = [&](const Token& t) {
        std::string address = wireForm(t);
        if (t.kind == Kind::Angle) address = address.substr(1, address.size() - 2);
        // An "@" with nothing before or after it ("Sales @ Berlin") names no address.
        const std::size_t at = address.find('@');
        if (at != std::string::npos && at > 0 && at + 1 < address.size())
            addresses.push_back(std::move(address));
    };
    forEachMailbox(
        tokenize(value),
        [&](const std::vector<Token>& mailbox) {
            const std::size_t at = addressAngle(mailbox);
            if (at != mailbox.size()) return add(mailbox[at]);
            for (const Token& t : mailbox)
                if (t.kind == Kind::Word) add(t);
        },
        [] {});
    return addresses;
}

std::string mailboxText(std::string_view name, std::string_view address) {
    if (name.empty()) return std::string(address);
    bool phrase = true;
    for (const Token& t : tokenize(name))
        phrase = phrase && (t.kind == Kind::Blank || (t.kind == Kind::Word && isPhraseWord(t.text)));
    if (phrase && !isBlank(name.front()) && !isBlank(name.back()))
        return std::string(name) + " <" + std::string(address) + ">";
    return quotedString(name) + " <" + std::string(address) + ">";
}

}  // namespace qc::transport
