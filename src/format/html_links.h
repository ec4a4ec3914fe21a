#pragma once
// The addresses in a rendered HTML body: links go only to the web or to a mail
// address, and a picture on this machine becomes a part of the mail.
#include <functional>
#include <string>
#include <string_view>

namespace qc::format {

// Text as HTML shows it, in an element or an attribute.
std::string escapeHtml(std::string_view text);

// Whether a link's address may stay: http, https and mailto, letter case aside.
bool linkAllowed(std::string_view address);

// The address as written, with its %XX escapes and HTML entities undone.
std::string decodeAddress(std::string_view attribute);

// Gives the Content-ID ("logo.png@quillcast") under which the mail carries the
// picture at a local path (as written in the text, relative or absolute).
using PictureId = std::function<std::string(const std::string& path)>;

// Rewrites md4c's HTML: a link whose address is not allowed loses its tag and
// keeps its text; a picture with an http(s) address stays as it is, one with
// a local path refers to its part as "cid:", and one with any other address
// shows its description as text.
std::string settleAddresses(std::string_view html, const PictureId& pictureId);

}  // namespace qc::format
