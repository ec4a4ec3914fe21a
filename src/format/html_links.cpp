#include "format/html_links.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qc::format {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool webAddress(std::string_view address) {
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

// An address with a scheme of its own ("javascript:", "data:", "file:"): a
// letter, then letters, digits, "+", "-" or ".", then ":" before any "/".
bool hasScheme(std::string_view address) {
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
    for (char c : address) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of an attribute md4c wrote: name="value", from the tag's text.
std::string_view attribute(std::string_view tag, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t begin = at + key.size();
    const std::size_t end = tag.find('"', begin);
    return tag.substr(begin, end - begin);
}

}  // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

bool linkAllowed(std::string_view address) {
    return webAddress(address) || startsWithNoCase(address, "mailto:");
}

std::string decodeAddress(std::string_view attribute) {
    std::string out;
    for (std::size_t i = 0; i < attribute.size(); ++i) {
        const char c = attribute[i];
        if (c == '%' && i + 2 < attribute.size() && hexValue(attribute[i + 1]) >= 0 &&
            hexValue(attribute[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(attribute[i + 1]) * 16 + hexValue(attribute[i + 2]));
            i += 2;
        } else if (c == '&') {
            // md4c writes only these entities into an address.
            static constexpr std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
            bool known = false;
            for (const auto& [entity, character] : entities) {
                if (attribute.substr(i, entity.size()) == entity) {
                    out += character;
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string settleAddresses(std::string_view html, const PictureId& pictureId) {
    // Text and attributes come out of md4c escaped, so every "<" in its
    // output begins a tag it wrote, and links do not nest.
    std::string out;
    out.reserve(html.size() + 64);
    bool droppedLink = false;
    std::size_t pos = 0;
    while (pos < html.size()) {
        const std::size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) {
            out.append(html.substr(pos));
            break;
        }
        out.append(html.substr(pos, lt - pos));
        const std::size_t gt = html.find('>', lt);
        const std::string_view tag =
            html.substr(lt, gt == std::string_view::npos ? html.size() - lt : gt - lt + 1);
        pos = lt + tag.size();
        if (tag.starts_with("<a ")) {
            if (linkAllowed(decodeAddress(attribute(tag, "href")))) {
                out.append(tag);
            } else {
                droppedLink = true;
            }
        } else if (tag == "</a>") {
            if (!std::exchange(droppedLink, false)) out.append(tag);
        } else if (tag.starts_with("<img ")) {
            const std::string_view src = attribute(tag, "src");
            const std::string address = decodeAddress(src);
            if (webAddress(address)) {
                out.append(tag);
            } else if (hasScheme(address) || address.empty()) {
                out.append(attribute(tag, "alt"));
            } else {
                const std::size_t srcAt = tag.find(" src=\"") + 6;
                out.append(tag.substr(0, srcAt));
                out += "cid:" + escapeHtml(pictureId(address));
                out.append(tag.substr(srcAt + src.size()));
            }
        } else {
            out.append(tag);
        }
    }
    return out;
}

}  // namespace qc::format
