// The login with a sign-in's access token against the scripted server: the
// mechanism chosen from the server's list, the exact responses, the failure
// challenge answered, one retry with a fresh token, and the refusals' texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/smtp_script_server.h"
#include "support/token_mail.h"
#include "transport/tcpip.h"

namespace qc::transport {
namespace {

using qc::test::expect;
using qc::test::reply;
using qc::test::SmtpStep;
using ::testing::HasSubstr;
using ::testing::Not;

// An AUTH command must stand on one line, so the pieces that encode_base64 returns are joined
// without breaks.
std::string base64Of(const std::string& data) {
    std::string line;
    for (const std::string& piece : encode_base64(data)) line += piece;
    return line;
}

std::string xoauth2(const std::string& token) {
    // The literal is split before auth because a hex escape takes every hex digit that follows:
    // "\x01auth" would begin with the single character 0x1a.
    return "AUTH XOAUTH2 " + base64Of(
                                 "user=ann@x.y\x01"
                                 "auth=Bearer " +
                                 token + "\x01\x01");
}

// The greeting and EHLO of a server that offers these mechanisms.
std::vector<SmtpStep> offering(const std::string& mechanisms) {
    // The star accepts whatever host name the client gives, since this fixture does not fix one.
    return {reply("220 hi"), expect("EHLO *"), reply("250-pc2"), reply("250 AUTH " + mechanisms)};
}

// The client must answer the 334 with an empty line before the server sends the 535 that the error
// quotes.
const std::vector<SmtpStep> kChallenged = {reply("334 eyJzdGF0dXMiOiI0MDEifQ=="), expect(""),
                                           reply("535 5.7.8 Username and Password not accepted")};
// Ends the scripts whose login succeeds. The error "no" comes from this 550, so it proves that the
// client got past AUTH.
const std::vector<SmtpStep> kMailRefused = {expect("MAIL FROM:<ann@x.y>"), reply("550 no")};

struct TokenLogin : ::testing::Test {
    std::vector<bool> asked;  // fresh, each time a token was asked for
    // Tokens are numbered by request, tok-1, then tok-2. The member order matters: the callback
    // fills asked, and the references below bind to parts of one.
    qc::test::TokenMail one{"ann@x.y", [this](bool fresh) {
                                asked.push_back(fresh);
                                return "tok-" + std::to_string(asked.size());
                            }};
    T_SMTP& smtp = one.smtp;
    const std::string& trace = one.trace;

    TokenLogin() { smtp.Security = secNone; }
    // The error of sending one mail through the script; "no" when the login succeeded.
    std::string errorAgainst(qc::test::SmtpScriptServer& server) {
        std::string error = one.errorOfSending(server.hostname());
        server.finish();
        EXPECT_TRUE(server.mismatches().empty()) << ::testing::PrintToString(server.mismatches());
        EXPECT_THAT(trace, Not(HasSubstr("tok-")));
        // Base64 hides the text tok- from the check above, so the encoded AUTH lines are looked
        // for in the trace as well.
        for (const std::string& line : server.received()) {
            if (line.starts_with("AUTH ")) {
                EXPECT_THAT(trace, Not(HasSubstr(line)));
            }
        }
        return error;
    }
};

TEST_F(TokenLogin, RefusalsAndRetries) {
    // This refusal comes without a challenge and concerns the tenant, not the token. Its row
    // therefore expects a single token request.
    const std::string tenantText =
        "535 5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Tenant.";
    struct Case {
        const char* name;
        std::vector<SmtpStep> script;
        std::string error;
        std::vector<bool> asked;
    };
    const std::vector<Case> cases = {
        {"accepted",
         offering("PLAIN XOAUTH2") + std::vector{expect(xoauth2("tok-1")), reply("235 ok")} + kMailRefused,
         "no",
         {false}},
        {"refused, fresh token accepted",
         offering("XOAUTH2") + std::vector{expect(xoauth2("tok-1"))} + kChallenged +
             std::vector{expect(xoauth2("tok-2")), reply("235 ok")} + kMailRefused,
         "no",
         {false, true}},
        {"refused twice",
         offering("XOAUTH2") + std::vector{expect(xoauth2("tok-1"))} + kChallenged +
             std::vector{expect(xoauth2("tok-2"))} + kChallenged,
         "Login refused by the server: 535 5.7.8 Username and Password not accepted",
         {false, true}},
        {"tenant allows no SMTP login",
         offering("XOAUTH2") + std::vector{expect(xoauth2("tok-1")), reply(tenantText)},
         "Login refused by the server: " + tenantText +
             ". The organisation's administrator must allow authenticated SMTP (SMTP AUTH) for the mailbox "
             "ann@x.y",
         {false}},
        {"no token mechanism",
         offering("PLAIN LOGIN"),
         "The server <server> offers no login with the provider's sign-in (PLAIN LOGIN)",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the numbering, because the scripts expect tok-1 first.
        asked.clear();
        qc::test::SmtpScriptServer server(c.script);
        std::string error = errorAgainst(server);
        // The server's name holds a port known only at run time, so it is replaced before the
        // comparison.
        if (const auto at = error.find(smtp.serverName()); at != std::string::npos)
            error.replace(at, smtp.serverName().size(), "<server>");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST_F(TokenLogin, OAuthBearerFirstWithHostAndPortAndItsOwnEndOfAFailure) {
    // OAUTHBEARER is chosen although XOAUTH2 stands first in the list. Its challenge is answered
    // with AQ== instead of an empty line, and the login is tried again with a fresh token.
    qc::test::SmtpScriptServer server(
        offering("XOAUTH2 OAUTHBEARER PLAIN") +
        std::vector{expect("AUTH OAUTHBEARER *"), reply("334 eyJzdGF0dXMiOiI0MDEifQ=="), expect("AQ=="),
                    reply("535 5.7.8 no"), expect("AUTH OAUTHBEARER *"), reply("235 ok")} +
        kMailRefused);
    EXPECT_EQ(errorAgainst(server), "no");
    const std::vector<std::string> lines = server.received();
    // The port is part of the response, so the script matches with a star and the exact lines are
    // compared here.
    const std::string port = std::to_string(server.port());
    for (const std::string token : {"tok-1", "tok-2"}) {
        const std::string sent =
            "AUTH OAUTHBEARER " + base64Of("n,a=ann@x.y,\x01host=127.0.0.1\x01port=" + port +
                                           "\x01"
                                           "auth=Bearer " +
                                           token + "\x01\x01");
        EXPECT_THAT(lines, ::testing::Contains(sent));
    }
}

}  // namespace
}  // namespace qc::transport
