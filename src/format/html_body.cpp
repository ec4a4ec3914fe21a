#include "format/html_body.h"

#include <md4c-html.h>

namespace qc::format {

namespace {

constexpr unsigned kParserFlags = MD_DIALECT_COMMONMARK | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH |
                                  MD_FLAG_PERMISSIVEAUTOLINKS | MD_FLAG_NOHTML;

void appendOutput(const MD_CHAR* text, MD_SIZE size, void* target) {
    static_cast<std::string*>(target)->append(text, size);
}

}  // namespace

std::string renderMarkdown(std::string_view markdown, const PictureId& pictureId) {
    std::string html;
    html.reserve(markdown.size() * 5 / 4 + 64);
    md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), appendOutput, &html, kParserFlags,
            MD_HTML_FLAG_SKIP_UTF8_BOM);
    return settleAddresses(html, pictureId);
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
