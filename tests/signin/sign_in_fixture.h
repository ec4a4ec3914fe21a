#pragma once
// A test's own authority, the mock provider it trusts, the stand-in browser
// and a keyring in memory: what the sign-in tests share.
#include <gtest/gtest.h>

#include <optional>

#include "signin/code_flow.h"
#include "signin/token_keeper.h"
#include "support/memory_password_store.h"
#include "support/mock_provider.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace qc::signin {

using test::MockProvider;
using test::StandInBrowser;

constexpr char kSignedInPage[] = "Signed in. You can close this window and return to Quillcast.";

class SignInFixture : public ::testing::Test {
protected:
    test::TempDir dir;
    test::TestCa ca{dir.path(), "Quillcast Test CA"};
    test::IssuedCertificate cert = ca.issue("provider", {"IP:127.0.0.1"});
    std::optional<MockProvider> provider;
    StandInBrowser browser{QString::fromStdString(dir.path())};
    test::MemoryPasswordStore keyring;
    int started = 0;

    void start(const QStringList& options = {}) {
        // A folder of its own for each provider started, so its logs start empty.
        provider.emplace(QString::fromStdString(dir.path() + "/provider-" + std::to_string(++started)),
                         QString::fromStdString(cert.certFile), QString::fromStdString(cert.keyFile),
                         options);
    }
    Endpoints endpoints() const {
        return {provider->url("/authorize"), provider->url("/token"), provider->url("/devicecode"), "mail"};
    }
    CodeFlowSettings settings(QString host = "127.0.0.1") const {
        return {endpoints(), {"quillcast-test", {}}, std::move(host), {}, "ann@example.org", 0};
    }
    Tokens signInWithBrowser(CodeFlowSettings given) {
        CodeFlow flow(std::move(given));
        return flow.run([&](const QUrl& url) { browser.open(url.toString(QUrl::FullyEncoded)); });
    }
    TokenKeeper keeper() {
        return TokenKeeper(keyring, QUrl(provider->url("/token")), {"quillcast-test", {}}, "ann@example.org",
                           "1");
    }
    // No code or token of the provider's in the text.
    void expectNoSecretIn(const QString& text) const {
        for (const QString& token : provider->accessTokens())
            EXPECT_FALSE(text.contains(token)) << text.toStdString();
        EXPECT_FALSE(text.contains("rt-")) << text.toStdString();
        EXPECT_FALSE(text.contains("code=")) << text.toStdString();
    }
};

}  // namespace qc::signin
