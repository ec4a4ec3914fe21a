// The sign-in rows of the Mail Sending page: shown for a sign-in with the
// provider only, the endpoints for Other and the tenant for Microsoft; a
// provider a person picks fills in its server, port and security.
#include <QTest>

#include "config/setting_names.h"
#include "settings_page_fixture.h"

namespace qc::config::test {
namespace {

using SignInSettings = SettingsPageTest;

TEST_F(SignInSettings, RowsShowWhatTheLoginAndProviderNeed) {
    EXPECT_EQ(control<QComboBox>("sLogin")->currentText(), "Password");
    EXPECT_EQ(setting(setting::Mail::Tenant), "organizations");
    struct Case {
        int login, provider;
        bool providerRows, tenant, endpoints;
    };
    for (const Case& c : {Case{0, 1, false, false, false}, Case{1, 0, true, false, true},
                          Case{1, 1, true, true, false}, Case{1, 2, true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "login " << c.login << ", provider " << c.provider);
        control<QComboBox>("sLogin")->setCurrentIndex(c.login);
        control<QComboBox>("sProvider")->setCurrentIndex(c.provider);
        EXPECT_EQ(control("sProvider")->isHidden(), !c.providerRows);
        EXPECT_EQ(control("sClientId")->isHidden(), !c.providerRows);
        EXPECT_EQ(control("sClientSecret")->isHidden(), !c.providerRows);
        EXPECT_EQ(control("sTenant")->isHidden(), !c.tenant);
        for (const char* name : {"sAuthUrl", "sTokenUrl", "sDeviceUrl", "sScope"})
            EXPECT_EQ(control(name)->isHidden(), !c.endpoints) << name;
        // The rows shown stand one under the other, with no gap for those hidden.
        const int row = control("sProvider")->y() - control("sLogin")->y();
        if (c.providerRows) {
            EXPECT_EQ(control("sClientId")->y() - control("sProvider")->y(),
                      row * (1 + (c.tenant ? 1 : 0) + (c.endpoints ? 4 : 0)));
        }
    }
    EXPECT_EQ(control("sAuthUrl")->accessibleName(), "Sign-in URL");
}

TEST_F(SignInSettings, PickedProviderFillsServerAndSecurityLoadedOneDoesNot) {
    load("[Mail]\r\nServer=mine.example:25\r\nLogin=1\r\nProvider=2\r\n");
    EXPECT_EQ(control<QComboBox>("sProvider")->currentText(), "Google Workspace");
    EXPECT_EQ(setting(setting::Mail::Server), "mine.example:25");
    EXPECT_EQ(setting(setting::Send::MaxPerDay), "0");
    EXPECT_FALSE(control("sProvider")->isHidden());

    QTest::keyClick(control<QComboBox>("sProvider"), Qt::Key_Up);  // Microsoft 365 / Outlook
    EXPECT_EQ(setting(setting::Mail::Provider), "1");
    EXPECT_EQ(setting(setting::Mail::Server), "smtp.office365.com:587");
    EXPECT_EQ(control<QComboBox>("sSecurity")->currentText(), "STARTTLS");
    EXPECT_TRUE(state.changed(Document::Config));
    // With the provider's known limits; the loaded one kept the file's (none).
    EXPECT_EQ(setting(setting::Send::MaxPerMinute), "30");
    EXPECT_EQ(setting(setting::Send::MaxPerDay), "10000");
    QTest::keyClick(control<QComboBox>("sProvider"), Qt::Key_Down);  // Google Workspace
    EXPECT_EQ(setting(setting::Send::MaxPerDay), "2000");
    EXPECT_EQ(setting(setting::Send::MaxPerMinute), "30") << "Google publishes no minute's limit";
    QTest::keyClick(control<QComboBox>("sProvider"), Qt::Key_Down);  // Gmail
    EXPECT_EQ(setting(setting::Send::MaxPerDay), "500");
}

}  // namespace
}  // namespace qc::config::test
