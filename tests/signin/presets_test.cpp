// What the program knows of the providers, and the PKCE challenge of a verifier.
#include <gtest/gtest.h>

#include "signin/pkce.h"
#include "signin/provider_presets.h"

namespace qc::signin {
namespace {

TEST(ProviderPresets, MicrosoftTakesTheTenantIntoItsEndpointsOnly) {
    // An empty tenant becomes "organizations", and the spaces around a typed one are trimmed. The
    // third row checks that a tenant stays a single path segment: its slashes become %2F and its
    // question mark %3F, so it can neither climb out of the path nor start a query.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "https://login.microsoftonline.com/organizations/oauth2/v2.0/token"},
        {" contoso.onmicrosoft.com ",
         "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/token"},
        {"a/../../evil?x", "https://login.microsoftonline.com/a%2F..%2F..%2Fevil%3Fx/oauth2/v2.0/token"},
    };
    // Only the token URL varies with the tenant; server, port, redirect host and scope must be the
    // same for each row.
    for (const auto& [tenant, token] : cases) {
        const ProviderPreset preset = providerPreset(int(Provider::Microsoft), tenant);
        EXPECT_EQ(preset.endpoints.tokenUrl, token);
        EXPECT_EQ(preset.server, "smtp.office365.com");
        EXPECT_EQ(preset.port, 587);
        EXPECT_EQ(preset.redirectHost, "localhost");
        EXPECT_EQ(preset.endpoints.scope, "https://outlook.office.com/SMTP.Send offline_access");
    }
    for (const Provider google : {Provider::GoogleWorkspace, Provider::Gmail}) {
        const ProviderPreset preset = providerPreset(int(google));
        EXPECT_EQ(preset.server, "smtp.gmail.com");
        EXPECT_EQ(preset.endpoints.scope, "https://mail.google.com/");
        EXPECT_EQ(preset.redirectHost, "127.0.0.1");
        EXPECT_TRUE(preset.endpoints.deviceUrl.isEmpty());
    }
    // The fields are the authorization, token and device URLs, then the scope. For Other the
    // caller's endpoints come back as given, and the server stays empty, as there is none to
    // propose.
    const Endpoints own{"https://a/auth", "https://a/token", "", "mail"};
    EXPECT_EQ(providerPreset(int(Provider::Other), "", own).endpoints.tokenUrl, own.tokenUrl);
    EXPECT_TRUE(providerPreset(int(Provider::Other), "", own).server.isEmpty());
}

TEST(Pkce, ChallengeIsTheVerifiersSha256) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const Pkce one = makePkce(), two = makePkce();
    // 43 characters is the shortest verifier PKCE permits, and what 32 bytes take in base64url
    // without padding: 256 bits at 6 a character, rounded up.
    EXPECT_EQ(one.verifier.size(), 43);
    EXPECT_NE(one.verifier, two.verifier);
    EXPECT_EQ(one.challenge, pkceChallenge(one.verifier));
}

}  // namespace
}  // namespace qc::signin
