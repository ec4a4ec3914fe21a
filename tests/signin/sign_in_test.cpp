// Signing in against the tests' mock provider over https with the test's own
// authority: the browser's way back to this machine, the device flow, and the
// tokens the keeper keeps, refreshes and forgets.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include "signin/device_flow.h"
#include "signin/loopback_redirect.h"
#include "signin/sign_in_error.h"
#include "signin/sign_in_fixture.h"

namespace qc::signin {
namespace {

class SignIn : public SignInFixture {};

// One way a browser sign-in can end: what the mock is told to do, and the error, token requests
// and page that must follow.
struct FlowCase {
    const char* name;
    QStringList options;
    const char* host;
    const char* error;  // empty: signed in
    QStringList tokenRequests;
    const char* page;
};

TEST_F(SignIn, BrowserComesBackWithCodeOrIsRefused) {
    // The request lists show how far each sign-in gets. A wrong state or a denial ends it before
    // the token endpoint is asked, so the list is empty. A PKCE mismatch is found by that
    // endpoint, so one authorization_code request is expected although no token comes of it.
    const std::vector<FlowCase> cases = {
        {"signed in", {}, "127.0.0.1", "", {"authorization_code"}, kSignedInPage},
        {"signed in through localhost", {}, "localhost", "", {"authorization_code"}, kSignedInPage},
        {"wrong state",
         {"--wrong-state"},
         "127.0.0.1",
         "did not carry the state of this sign-in",
         {},
         "This answer does not belong to Quillcast's sign-in."},
        {"PKCE mismatch",
         {"--pkce-mismatch"},
         "127.0.0.1",
         "invalid_grant: PKCE verification failed",
         {"authorization_code"},
         "Signing in did not succeed. Return to Quillcast for the reason."},
        {"denied",
         {"--deny"},
         "127.0.0.1",
         "access_denied: The user declined",
         {},
         "Signing in did not succeed. Return to Quillcast for the reason."},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TrustedCertificates trusted(ca.certFile());
        start(c.options);
        QString error;
        try {
            const Tokens tokens = signInWithBrowser(settings(c.host));
            // value(0) gives an empty string when no token was issued, so a failure shows as a
            // mismatch and not as a read out of range.
            EXPECT_EQ(tokens.accessToken, provider->accessTokens().value(0));
            EXPECT_TRUE(tokens.refreshToken.startsWith("rt-"));
        } catch (const ESignInError& e) {
            // The variable stays empty after a successful sign-in, so both outcomes can be checked
            // below in the same way.
            error = QString::fromStdString(e.what());
        }
        if (*c.error)
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        else
            EXPECT_EQ(error, "");
        EXPECT_EQ(provider->tokenRequests(), c.tokenRequests);
        const QString page = browser.page();
        EXPECT_TRUE(page.contains(c.page)) << page.toStdString();
        // Both the page and the error are made from an answer that may carry the code, so each is
        // searched. This needs the provider still alive, as its token list is what is searched
        // for.
        expectNoSecretIn(page);
        expectNoSecretIn(error);
        provider.reset();
    }
}

TEST_F(SignIn, LoopbackPortInUseIsNamed) {
    // The second pair takes the port on the IPv6 loopback only. A redirect for localhost must
    // still refuse it, because a browser may resolve that name to ::1 and reach the other
    // listener.
    for (const auto& [host, taken] : {std::pair{"127.0.0.1", QHostAddress(QHostAddress::LocalHost)},
                                      std::pair{"localhost", QHostAddress(QHostAddress::LocalHostIPv6)}}) {
        SCOPED_TRACE(host);
        QTcpServer other;
        // Port 0 lets the system pick a free one. GTEST_SKIP leaves the whole test, not just this
        // pass; the IPv4 pair stands first so that it has been checked before a machine without
        // IPv6 skips.
        if (!other.listen(taken, 0)) GTEST_SKIP() << "no " << taken.toString().toStdString() << " here";
        try {
            LoopbackRedirect redirect(host, "state", other.serverPort());
            ADD_FAILURE() << "listened on a port in use";
        } catch (const ESignInError& e) {
            EXPECT_NE(std::string(e.what()).find("port " + std::to_string(other.serverPort())),
                      std::string::npos)
                << e.what();
        }
    }
}

// What a browser would get for the request: the status line.
QByteArray statusOf(quint16 port, const QByteArray& request) {
    // The redirect under test lives in this same thread, so the wait has to be an event loop: a
    // blocking wait would keep the listener from ever handling the request.
    QTcpSocket socket;
    QEventLoop wait;
    QObject::connect(&socket, &QTcpSocket::disconnected, &wait, &QEventLoop::quit);
    // A refused connection never reaches disconnected, so without this the loop would not end once
    // the listener is closed.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &wait, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Written before the connection stands; the socket buffers the bytes and sends them once
    // connected.
    socket.write(request);
    wait.exec();
    const QByteArray answer = socket.readAll();
    // With no answer at all the result is empty, which is how the test below recognises a closed
    // listener.
    return answer.left(answer.indexOf("\r\n"));
}

TEST_F(SignIn, LoopbackTakesOneRequestWithItsPath) {
    LoopbackRedirect redirect("127.0.0.1", "s1");
    QStringList codes;
    // The handler answers from within the signal, while statusOf is still waiting in its loop for
    // the reply.
    QObject::connect(&redirect, &LoopbackRedirect::redirected, [&](const QString& code) {
        codes << code;
        redirect.answer(true);
    });
    // A wrong path and a wrong method are turned away without using up the one request, even
    // though the POST carries a valid code and state. The GET after them must still be taken.
    EXPECT_EQ(statusOf(redirect.port(), "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 404 Not Found");
    EXPECT_EQ(statusOf(redirect.port(), "POST /?code=c&state=s1 HTTP/1.1\r\n\r\n"),
              "HTTP/1.1 405 Method Not Allowed");
    EXPECT_TRUE(codes.isEmpty());
    // The query is decoded as form data: in c+1%2F the plus becomes a space and %2F a slash,
    // giving "c 1/".
    EXPECT_EQ(statusOf(redirect.port(), "GET /?code=c+1%2F&state=s1 HTTP/1.1\r\nHost: x\r\n\r\n"),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(codes, QStringList{"c 1/"});
    // Then it listens no more.
    EXPECT_EQ(statusOf(redirect.port(), "GET /?code=d&state=s1 HTTP/1.1\r\n\r\n"), "");
    // The late request with code d has reached nobody, though its state was right.
    EXPECT_EQ(codes.size(), 1);
}

TEST_F(SignIn, EndpointsOnlyOverVerifiedHttps) {
    // Started without TrustedCertificates on purpose; the first half of the test depends on that.
    start();
    // The provider's certificate comes from an authority this run does not trust.
    TokenKeeper untrusting = keeper();
    // Made-up tokens are enough: they give the keeper a refresh token to send, so that it does try
    // to contact the provider.
    untrusting.signedIn({"at", "rt-x", {}});
    try {
        untrusting.refreshedAccessToken();
        ADD_FAILURE() << "an unverified provider was asked";
    } catch (const ESignInNeeded&) {
        // Caught ahead of the general ESignInError to tell the two apart: asking for a new sign-in
        // would mean the keeper had acted on an answer it could not verify.
        ADD_FAILURE() << "an unverified provider's answer was read";
    } catch (const ESignInError& e) {
        EXPECT_TRUE(QString(e.what()).contains("cannot be reached")) << e.what();
    }
    // From here on the certificate is accepted, so the next refusal can only come from the plain
    // http address.
    test::TrustedCertificates trusted(ca.certFile());
    CodeFlowSettings plain = settings();
    // Only the token URL is downgraded. The sign-in must still fail before the browser opens,
    // since a code fetched first would then have to go over an open connection.
    plain.endpoints.tokenUrl.replace("https:", "http:");
    EXPECT_THROW(signInWithBrowser(plain), ESignInError);
    EXPECT_FALSE(browser.opened());
    EXPECT_TRUE(provider->tokenRequests().isEmpty());
}

TEST_F(SignIn, KeeperRefreshesExpiringTokenAndForgetsRevokedOne) {
    test::TrustedCertificates trusted(ca.certFile());
    for (const bool revoked : {false, true}) {
        SCOPED_TRACE(revoked ? "revoked" : "expiring");
        keyring.entries.clear();
        // Thirty seconds is too short a life for a session to begin with.
        start(revoked ? QStringList{"--revoked"} : QStringList{"--expires", "30"});
        TokenKeeper tokens = keeper();
        // The remaining checks rely on the stored entry, so the test stops here if signing in kept
        // nothing.
        ASSERT_TRUE(tokens.signedIn(signInWithBrowser(settings())));
        EXPECT_EQ(keyring.entries.size(), 1u);
        // The key is the user together with a text that holds the keeper's "1" and the client id,
        // so sign-ins that differ in these do not overwrite each other.
        const std::pair<std::string, std::string> key{"ann@example.org", "oauth2 1 quillcast-test"};
        EXPECT_EQ(keyring.entries.begin()->first, key);
        if (revoked) {
            // The revoked run has no short expiry, so the refresh is asked for outright;
            // accessToken() could otherwise return the token still held.
            EXPECT_THROW(tokens.refreshedAccessToken(), ESignInNeeded);
            EXPECT_TRUE(keyring.entries.empty());
            EXPECT_FALSE(tokens.isSignedIn());
            // The access token had time left, yet it must be gone too: a refused refresh clears
            // memory as well as the keyring.
            EXPECT_THROW(tokens.accessToken(), ESignInNeeded);
        } else {
            // No refresh is requested here; accessToken() makes one itself because 30 seconds are
            // left. The result must be the second token issued, at index 1.
            const std::string refreshed = tokens.accessToken();
            EXPECT_EQ(refreshed, provider->accessTokens().value(1).toStdString());
            EXPECT_EQ(provider->tokenRequests(), QStringList({"authorization_code", "refresh_token"}));
            tokens.signOut();
            EXPECT_TRUE(keyring.entries.empty());
            EXPECT_THROW(tokens.accessToken(), ESignInNeeded);
        }
        provider.reset();
    }
}

TEST_F(SignIn, KeeperKeepsLastingTokenInMemory) {
    test::TrustedCertificates trusted(ca.certFile());
    start();
    TokenKeeper tokens = keeper();
    tokens.signedIn(signInWithBrowser(settings()));
    const std::string first = provider->accessTokens().value(0).toStdString();
    // Asked twice, the keeper returns the same token, and the request list below stays at the one
    // from signing in.
    EXPECT_EQ(tokens.accessToken(), first);
    EXPECT_EQ(tokens.accessToken(), first);
    EXPECT_EQ(provider->tokenRequests(), QStringList({"authorization_code"}));
    // Only the refresh token went to the keyring.
    EXPECT_NE(keyring.entries.begin()->second, first);
}

TEST_F(SignIn, DeviceFlowPollsAtTheAskedIntervalSlowerOnSlowDown) {
    test::TrustedCertificates trusted(ca.certFile());
    start({"--device", "authorization_pending,slow_down,authorization_pending"});
    DeviceFlow flow(QUrl(provider->url("/devicecode")), QUrl(provider->url("/token")), {"quillcast-test", {}},
                    "mail");
    // Each interval now counts in milliseconds, so even the slowed polling ends quickly.
    flow.second = std::chrono::milliseconds(1);
    DeviceCode shown;
    const Tokens tokens = flow.run([&](const DeviceCode& code) { shown = code; });
    EXPECT_EQ(shown.userCode, "QCST-2468");
    EXPECT_EQ(shown.verificationUri, "https://127.0.0.1/device");
    EXPECT_EQ(tokens.accessToken, provider->accessTokens().value(0));
    // Three scripted answers and then the token make four polls. The device flow standard adds 5
    // seconds for a slow_down, so 6 is an interval of 1 raised once; authorization_pending leaves
    // it alone.
    EXPECT_EQ(flow.polls(), 4);
    EXPECT_EQ(flow.interval(), 6);
}

}  // namespace
}  // namespace qc::signin
