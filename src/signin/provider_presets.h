#pragma once
// What is known of each provider a person can sign in with: its submission
// server, the endpoints of its sign-in, the scope a mail program asks for and
// the sending limits it publishes.
// "Other" takes the endpoints and the scope from the settings.
#include <QString>

namespace qc::signin {

// Mail.Provider.
enum class Provider { Other = 0, Microsoft = 1, GoogleWorkspace = 2, Gmail = 3 };

struct Endpoints {
    QString authUrl;
    QString tokenUrl;
    QString deviceUrl;  // empty: the provider has no device flow for mail
    QString scope;
};

struct ProviderPreset {
    QString name;
    QString server;  // empty for Other: the settings keep theirs
    int port = 0;
    int security = 0;  // Mail.Security: 1 STARTTLS
    Endpoints endpoints;
    // The redirect host the provider's registration names: Microsoft matches
    // "localhost" exactly and ignores the port; RFC 8252 prefers the address.
    QString redirectHost;
    // More parameters of the authorization request ("access_type=offline").
    QString extraAuthParameters;
    // The provider's published sending limits (Send.MaxPerMinute and
    // Send.MaxPerDay); 0 where it publishes none.
    int perMinute = 0;
    int perDay = 0;
};

inline constexpr char kDefaultTenant[] = "organizations";

// The preset of Mail.Provider; Microsoft's endpoints take the tenant (empty:
// "organizations"). For Other the endpoints are those given.
ProviderPreset providerPreset(int provider, const QString& tenant = {}, const Endpoints& other = {});

}  // namespace qc::signin
