#include "format/html_body.h"

#include <md4c-html.h>

namespace qc::format {

namespace {

constexpr unsigned kParserFlags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH |
                                  MD_FLAG_PERMISSIVEAUTOLINKS | MD_FLAG_NOHTML;

void appendOutput(const MD_CHAR* text, MD_SIZE size, void* target) {
    static_cast<std::string*>(target)->append(text, size);
}

// Mail readers drop style sheets but keep a style on an element: tables get
// their lines, quotations their bar, code its shade. md4c writes these tags
// exactly so, and every "<" of its output begins a tag.
std::string styled(std::string_view html) {
    static constexpr std::pair<std::string_view, std::string_view> styles[] = {
        {"<table>", "<table style=\"border-collapse: collapse; margin: 0.5em 0;\">"},
        {"<th>", "<th style=\"border: 1px solid #cccccc; padding: 4px 8px;\">"},
        {"<th ", "<th style=\"border: 1px solid #cccccc; padding: 4px 8px;\" "},
        {"<td>", "<td style=\"border: 1px solid #cccccc; padding: 4px 8px;\">"},
        {"<td ", "<td style=\"border: 1px solid #cccccc; padding: 4px 8px;\" "},
        {"<blockquote>",
         "<blockquote style=\"margin: 0.5em 0; padding-left: 1em; border-left: 3px solid #cccccc; color: "
         "#555555;\">"},
        {"<pre>", "<pre style=\"background: #f4f4f4; padding: 0.5em;\">"},
    };
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    std::size_t pos = 0;
    while (pos < html.size()) {
        const std::size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) break;
        out.append(html.substr(pos, lt - pos));
        pos = lt;
        for (const auto& [tag, replacement] : styles) {
            if (html.substr(lt, tag.size()) == tag) {
                out.append(replacement);
                pos = lt + tag.size();
                break;
            }
        }
        if (pos == lt) {
            out += '<';
            ++pos;
        }
    }
    out.append(html.substr(pos));
    return out;
}

}  // namespace

std::string renderMarkdown(std::string_view markdown, const PictureId& pictureId) {
    std::string html;
    html.reserve(markdown.size() * 5 / 4 + 64);
    md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), appendOutput, &html, kParserFlags,
            MD_HTML_FLAG_SKIP_UTF8_BOM);
    return styled(settleAddresses(html, pictureId));
}

std::string htmlDocument(std::string_view subject, std::string_view renderedBody) {
    std::string doc;
    doc.reserve(renderedBody.size() + 400);
    doc +=
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    doc += escapeHtml(subject);
    doc +=
        "</title>\n</head>\n<body>\n"
        "<div style=\"font-family: Arial, Helvetica, sans-serif; font-size: 16px; line-height: 1.5; "
        "color: #222222; max-width: 40em;\">\n";
    doc += renderedBody;
    if (!renderedBody.empty() && renderedBody.back() != '\n') doc += '\n';
    doc += "</div>\n</body>\n</html>\n";
    return doc;
}

}  // namespace qc::format
