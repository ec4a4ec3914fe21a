/*
 * Computes control geometry as the container's size less fixed margins, leaving unset whatever
 * should stay. At 600 by 400, sServer gets width 427 and sFonts width 475 and height 295. Small
 * containers give negative sizes (width 100 gives sServer -73), so the caller has to limit them.
 */
#include "config/settings_layout.h"

namespace qc::config {

std::vector<Placement> settingsPlacements(int w, int h) {
    std::vector<Placement> out;
    for (std::string_view field :
         {"sServer", "sFrom", "sMail", "sOrganization", "sReply", "sSender", "sUser", "sPassword",
          "sMacroToName", "sMacroToMail", "sMacroFromName", "sMacroFromMail", "sMacroOrganization",
          "sMacroReplyTo", "sMacroSender", "sMacroUnsubscribe", "sUnsubscribeUrl", "sDoNotMail"})
        out.push_back({field, {}, {}, w - 173, {}});
    out.push_back({"sMacroToDefault", {}, {}, w - 221, {}});
    out.push_back({"sFonts", {}, {}, w - 125, h - 105});
    out.push_back({"sSize", w - 118, {}, {}, h - 105});
    out.push_back({"sPreview", {}, h - 88, w - 138, {}});
    out.push_back({"sPrevBevel", {}, h - 96, w - 136, {}});
    out.push_back({"sBold", w - 124, h - 96, {}, {}});
    out.push_back({"sItalic", w - 124, h - 77, {}, {}});
    out.push_back({"sWordwrap", {}, h - 58, {}, {}});
    return out;
}

}  // namespace qc::config
