#pragma once
// The HTML part of a formatted mail: the text, written in Markdown, rendered
// as a whole small document that mail readers show as it is meant.
#include <string>
#include <string_view>

#include "format/html_links.h"

namespace qc::format {

// Renders CommonMark with tables, strikethrough and autolinks. Raw HTML in
// the text is not passed through: it shows as text. Links and pictures are
// settled as settleAddresses says; pictureId names each local picture.
std::string renderMarkdown(std::string_view markdown, const PictureId& pictureId);

// The rendered body in a document of its own: UTF-8, the subject as its
// title, and a short inline style (a readable font, a width a line can be
// read at) that needs nothing from outside the mail.
std::string htmlDocument(std::string_view subject, std::string_view renderedBody);

}  // namespace qc::format
