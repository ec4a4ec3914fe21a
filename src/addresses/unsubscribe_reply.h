#pragma once
// Replies that ask to be mailed no more: a saved mail whose subject, decoded,
// holds "unsubscribe" in any letter case names its sender for the do-not-mail
// list.
#include <optional>
#include <string>
#include <string_view>

namespace qc::addresses {

// A header value with its RFC 2047 encoded words ("=?utf-8?Q?J=C3=B6rg?=")
// decoded; the blanks between two encoded words go, as the RFC says. A word
// of a character set that is not known stays as written.
std::string decodeHeaderText(std::string_view value);

// The sender of a saved mail (its text, header and body) as an entry ("Name
// <mail>"), when its subject asks to unsubscribe; nothing for any other mail
// or one without a sender address.
std::optional<std::string> unsubscribeSender(std::string_view mailText);

}  // namespace qc::addresses
