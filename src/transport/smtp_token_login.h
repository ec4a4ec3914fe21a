#pragma once
// The login with an access token of a sign-in with the provider: XOAUTH2
// (Google's and Microsoft's) and OAUTHBEARER (RFC 7628), chosen from what the
// server offers, OAUTHBEARER first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qc::transport {

enum class TokenMechanism { None, OAuthBearer, XOAuth2 };

TokenMechanism chooseTokenMechanism(const std::vector<std::string>& offered);

// base64("user=" U "\x01auth=Bearer " T "\x01\x01"), before its base64.
std::string xoauth2Response(std::string_view user, std::string_view token);
// "n,a=U," "\x01host=H\x01port=P\x01auth=Bearer T\x01\x01", before its base64;
// "," and "=" in the user go as "=2C" and "=3D".
std::string oauthBearerResponse(std::string_view user, std::string_view host, std::uint16_t port,
                                std::string_view token);

}  // namespace qc::transport
