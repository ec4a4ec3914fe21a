#include "merge/text_blocks.h"

#include <vector>

#include "addresses/address_entry.h"
#include "common/text.h"

namespace qc::merge {

namespace {

enum class TagKind { If, Else, End };

struct Tag {
    TagKind kind;
    std::size_t begin;  // of the text it takes out: the tag, or its whole line
    std::size_t end;
    std::size_t line;
    std::string field;  // for If
    enum class Test { Filled, Equal, NotEqual } test = Test::Filled;
    std::string value;
};

std::string_view trimmed(std::string_view text) {
    return addresses::trimBlanks(text);
}

std::string unquoted(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The word a brace pair starts with, lower-cased, and what follows it.
std::pair<std::string, std::string_view> firstWord(std::string_view inner) {
    inner = trimmed(inner);
    std::size_t end = 0;
    while (end < inner.size() && inner[end] != ' ' && inner[end] != '\t') ++end;
    std::string word(inner.substr(0, end));
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return {word, trimmed(inner.substr(end))};
}

[[noreturn]] void fail(std::string_view where, std::size_t line, const std::string& what) {
    std::string message =
        where.empty() ? "Line " + toDecimal(static_cast<long long>(line)) : std::string(where);
    throw BlockError(message + ": " + what + ".");
}

// Every block tag of the text, in order. A brace pair is a tag when its first
// word is if, else or end; a few spellings of other languages' blocks are
// told apart as errors rather than left in a mail as text.
std::vector<Tag> findTags(std::string_view text, std::string_view where) {
    std::vector<Tag> tags;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t counted = 0;  // line counts the line breaks before this
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        if (inner.find('{') != std::string_view::npos) continue;  // the innermost pair decides
        for (; counted < open; ++counted)
            if (text[counted] == '\n') {
                ++line;
                lineStart = counted + 1;
            }
        const auto [word, rest] = firstWord(inner);
        Tag tag{TagKind::If, open, close + 1, line, {}, Tag::Test::Filled, {}};
        if (word == "if") {
            if (rest.empty()) fail(where, line, "{if} without a field");
            const std::size_t notEqual = rest.find("!=");
            const std::size_t equal = rest.find('=');
            if (notEqual != std::string_view::npos && notEqual <= equal) {
                tag.field = std::string(trimmed(rest.substr(0, notEqual)));
                tag.test = Tag::Test::NotEqual;
                tag.value = unquoted(rest.substr(notEqual + 2));
            } else if (equal != std::string_view::npos) {
                tag.field = std::string(trimmed(rest.substr(0, equal)));
                tag.test = Tag::Test::Equal;
                tag.value = unquoted(rest.substr(equal + 1));
            } else {
                tag.field = std::string(rest);
            }
            if (tag.field.empty()) fail(where, line, "{if} without a field");
        } else if (word == "else" && rest.empty()) {
            tag.kind = TagKind::Else;
        } else if (word == "end" && rest.empty()) {
            tag.kind = TagKind::End;
        } else if (word == "endif" || word == "fi" || word == "elif" || word == "elseif" || word == "elsif" ||
                   (word == "end" && firstWord(rest).first == "if") ||
                   (word == "else" && firstWord(rest).first == "if")) {
            fail(where, line, "{" + std::string(trimmed(inner)) + "} is no block: write {else} or {end}");
        } else {
            continue;
        }
        // A tag alone on its line goes with the line and its line break.
        std::size_t lineEnd = text.find('\n', close);
        const std::size_t after = lineEnd == std::string_view::npos ? text.size() : lineEnd;
        if (trimmed(text.substr(lineStart, open - lineStart)).empty() &&
            trimmed(text.substr(close + 1, after - close - 1)).empty() &&
            (tags.empty() || tags.back().end <= lineStart)) {
            tag.begin = lineStart;
            tag.end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        }
        tags.push_back(std::move(tag));
        open = close;
    }
    return tags;
}

bool holds(const Tag& tag, const DataTable* table, std::size_t row) {
    std::string_view value;
    if (table && row != DataTable::npos) {
        const std::size_t column = table->column(tag.field);
        if (column != DataTable::npos) value = trimmed(table->value(row, column));
    }
    switch (tag.test) {
        case Tag::Test::Filled: return !value.empty();
        case Tag::Test::Equal: return equalNoCase(value, tag.value);
        case Tag::Test::NotEqual: return !equalNoCase(value, tag.value);
    }
    return false;
}

std::string resolve(std::string_view text, const DataTable* table, std::size_t row, std::string_view where,
                    bool keep) {
    const std::vector<Tag> tags = findTags(text, where);
    if (tags.empty()) return keep ? std::string(text) : std::string();
    // Each open block: whether its current branch is kept, and whether it
    // has had its {else}.
    struct Open {
        const Tag* tag;
        bool keeping;
        bool elsePassed;
    };
    std::vector<Open> open;
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    const auto keeping = [&] { return open.empty() || open.back().keeping; };
    for (const Tag& tag : tags) {
        if (keeping() && keep) out.append(text.substr(done, tag.begin - done));
        done = tag.end;
        switch (tag.kind) {
            case TagKind::If: open.push_back({&tag, keeping() && holds(tag, table, row), false}); break;
            case TagKind::Else: {
                if (open.empty()) fail(where, tag.line, "{else} without {if}");
                Open& block = open.back();
                if (block.elsePassed) fail(where, tag.line, "a second {else} in one {if}");
                block.elsePassed = true;
                const bool outer = open.size() < 2 || open[open.size() - 2].keeping;
                block.keeping = outer && !holds(*block.tag, table, row);
                break;
            }
            case TagKind::End:
                if (open.empty()) fail(where, tag.line, "{end} without {if}");
                open.pop_back();
                break;
        }
    }
    if (!open.empty()) fail(where, open.back().tag->line, "{if} without {end}");
    if (keep) out.append(text.substr(done));
    return out;
}

}  // namespace

std::string resolveBlocks(std::string_view text, const DataTable* table, std::size_t row,
                          std::string_view where) {
    return resolve(text, table, row, where, true);
}

void checkBlocks(std::string_view text, std::string_view where) {
    resolve(text, nullptr, DataTable::npos, where, false);
}

}  // namespace qc::merge
