#include "signin/provider_presets.h"

#include <QUrl>

namespace qc::signin {
namespace {

constexpr int kStartTls = 1;

ProviderPreset microsoft(QString tenant) {
    tenant = tenant.trimmed();
    if (tenant.isEmpty()) tenant = kDefaultTenant;
    // The tenant is a path segment of the endpoints: nothing of it may reach another path or host.
    const QString base = "https://login.microsoftonline.com/" +
                         QString::fromLatin1(QUrl::toPercentEncoding(tenant)) + "/oauth2/v2.0/";
    return {"Microsoft 365 / Outlook",
            "smtp.office365.com",
            587,
            kStartTls,
            {base + "authorize", base + "token", base + "devicecode",
             "https://outlook.office.com/SMTP.Send offline_access"},
            "localhost",
            {},
            // Exchange Online: 30 messages a minute, 10,000 recipients a day.
            30,
            10000};
}

ProviderPreset google(QString name, int perDay) {
    // Google's device flow does not grant the mail scope.
    return {std::move(name),
            "smtp.gmail.com",
            587,
            kStartTls,
            {"https://accounts.google.com/o/oauth2/v2/auth",
             "https://oauth2.googleapis.com/token",
             {},
             "https://mail.google.com/"},
            "127.0.0.1",
            "access_type=offline",
            0,
            perDay};
}

}  // namespace

ProviderPreset providerPreset(int provider, const QString& tenant, const Endpoints& other) {
    switch (static_cast<Provider>(provider)) {
        case Provider::Microsoft: return microsoft(tenant);
        // Google's sending limits: 2,000 mails a day for Workspace, 500 for a personal account.
        case Provider::GoogleWorkspace: return google("Google Workspace", 2000);
        case Provider::Gmail: return google("Gmail (personal account)", 500);
        case Provider::Other: break;
    }
    return {"Other", {}, 0, 0, other, "127.0.0.1", {}};
}

}  // namespace qc::signin
