// TLS and the login against a real server (aiosmtpd) with a certificate from
// the test's own authority, and the refusals against real and scripted servers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "support/smtp_real_server.h"
#include "support/smtp_script_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "transport/tcpip.h"
#include "transport/tls_channel.h"

namespace qc::transport {
namespace {

using qc::test::closeConnection;
using qc::test::expect;
using qc::test::raw;
using qc::test::reply;
using qc::test::SmtpScriptServer;
using qc::test::stall;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The server's login option, the default of password_ and the two base64 strings in the
// encrypted-mail test all depend on this value. Change it and those strings have to be computed
// again, or the trace checks look for text that could not be there.
constexpr const char* kPassword = "s3cret-Pa55";

// The authorities and certificates every test of this file uses, made once.
struct Certificates {
    // Members are made in the order they are declared, so the folder has to stand before the
    // authority that writes into it, and the authority before the certificates it issues.
    qc::test::TempDir dir;
    qc::test::TestCa trusted{dir.path(), "Quillcast Test CA"};
    // Carries both the name and the address, so that a client passes the host check whether it
    // connects to localhost or to 127.0.0.1.
    qc::test::IssuedCertificate localhost = trusted.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
    qc::test::IssuedCertificate otherHost = trusted.issue("other", {"DNS:other.example"});
    qc::test::TempDir strangerDir;
    qc::test::TestCa stranger{strangerDir.path(), "Stranger CA"};
    // The same names as the good certificate: the host check would pass, so a refusal can come
    // only from the authority that signed it.
    qc::test::IssuedCertificate strangers = stranger.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"});
};

// Fixture with a mail wired to an SMTP client whose trace is recorded and whose password question
// is counted. Every test gets a fresh client, while the certificates are static and outlive the
// single test.
class SecureSubmission : public ::testing::Test {
protected:
    // Runs once for this suite and once more for the scripted suite that inherits it. The suites
    // run one after the other, so the shared pointer is free again when the second sets it.
    static void SetUpTestSuite() { certificates_ = std::make_unique<Certificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }
    static const Certificates& certs() { return *certificates_; }

    SecureSubmission() {
        mail_.SMTP = &smtp_;
        mail_.From = "Ann <ann@x.y>";
        mail_.Recipients = {"Bob <bob@x.y>"};
        mail_.Subject = "Secure hello";
        mail_.Body = {"Hi Bob,", "this went encrypted."};
        // trace_ takes every line, dialogue_ leaves out the socket level, so that a test can match
        // consecutive commands and replies without socket messages in between.
        smtp_.OnTrace = [this](const std::string& s, TTraceLevel level) {
            trace_ += s + "\n";
            if (level != tlSocket) dialogue_ += s + "\n";
        };
        // Reads password_ at the time of the question, so a test may change it after the fixture
        // is built.
        smtp_.OnPassword = [this] {
            ++passwordAsked_;
            return password_;
        };
    }

    // A real server with these options; the client set to reach it as host.
    qc::test::RealSmtpServer& serve(const std::vector<std::string>& options,
                                    const std::string& host = "localhost") {
        // The port is known only once the server runs, so Hostname is set after it. The host part
        // is what the certificate is checked against, which is why a test can choose it.
        server_ = std::make_unique<qc::test::RealSmtpServer>(dir_.file("received"), 1, options);
        smtp_.Hostname = host + ":" + std::to_string(server_->port());
        return *server_;
    }

    // Turns the outcome into text. A mail that goes out gives "(no error)", so a test that expects
    // a refusal fails with a readable difference.
    std::string errorOfSending() {
        try {
            mail_.Execute();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    qc::test::TempDir dir_;
    // Needs certs(), hence the suite's set-up must have run. Standing before smtp_, it is made
    // before the client and destroyed after it.
    qc::test::TrustedCertificates trust_{certs().trusted.certFile()};
    T_SMTP smtp_;
    T_Mail mail_;
    std::string trace_;
    std::string dialogue_;  // the commands and replies only
    std::string password_ = kPassword;
    int passwordAsked_ = 0;
    // The last member of the object, so it is destroyed first, before the client and before the
    // folder it was told to write to.
    std::unique_ptr<qc::test::RealSmtpServer> server_;
    static std::unique_ptr<Certificates> certificates_;
};

std::unique_ptr<Certificates> SecureSubmission::certificates_;

std::vector<std::string> tlsOption(const char* kind, const qc::test::IssuedCertificate& c) {
    return {kind, c.certFile, c.keyFile};
}

// Takes the left side by value and appends to that copy, so kLogin and other shared lists stay
// unchanged. It joins strings only; the sum of script steps further down needs another overload.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kLogin{"--login", "ann", kPassword};

TEST_F(SecureSubmission, MailGoesOutEncryptedAfterALogin) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        TSecurity security;
        const char* host;
        const char* session;  // as the server saw it
        const char* sni;      // the name the handshake asked for
    };
    // The second case restricts the server to LOGIN, so that the other login method is exercised
    // as well; the others end in PLAIN. The third connects by address and so relies on the IP
    // entry of the certificate.
    const Case cases[] = {
        {"STARTTLS offered, PLAIN", tlsOption("--starttls", certs().localhost) + kLogin, secAutomatic,
         "localhost", "tls PLAIN", "localhost"},
        {"STARTTLS required, LOGIN only",
         tlsOption("--starttls", certs().localhost) + kLogin + std::vector<std::string>{"--only", "LOGIN"},
         secStartTls, "localhost", "tls LOGIN", "localhost"},
        {"TLS from the first byte, checked by address", tlsOption("--implicit", certs().localhost) + kLogin,
         secImplicitTls, "127.0.0.1", "tls PLAIN", ""},  // no SNI for an address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end of each round removes this folder; writing a file into it puts it back before
        // the next server starts.
        dir_.write("received/.keep", "");
        trace_.clear();
        smtp_.Security = c.security;
        smtp_.User = "ann";
        auto& server = serve(c.options, c.host);
        mail_.Execute();
        EXPECT_THAT(trace_, HasSubstr(" started with " + smtp_.serverName()));
        // The session is still open after Execute, so the login state is read here, and the client
        // hangs up before the test waits for the server to finish.
        EXPECT_TRUE(smtp_.loggedIn());
        smtp_.Disconnect();
        ASSERT_TRUE(server.finish());
        EXPECT_EQ(server.read(1, "session"), c.session);
        EXPECT_EQ(server.read(1, "sni"), c.sni);
        EXPECT_EQ(server.read(1, "subject"), "Secure hello");
        EXPECT_EQ(server.read(1, "text"), "Hi Bob,\r\nthis went encrypted.\r\n");
        EXPECT_EQ(server.read(1, "envelope"), "ann@x.y\nbob@x.y");
        // Neither the password nor its base64 forms show in the trace.
        EXPECT_THAT(trace_, Not(HasSubstr(kPassword)));
        // Both strings leave off the padding. The password has 11 bytes, 3 * 3 + 2, so its base64
        // ends in one "="; with the 5 bytes of "\0ann\0" before it there are 16, 5 * 3 + 1, and it
        // ends in two.
        EXPECT_THAT(trace_, Not(HasSubstr("czNjcmV0LVBhNTU")));         // base64 of the password
        EXPECT_THAT(trace_, Not(HasSubstr("AGBoodVmY0NtLPNbPJD8JR")));  // of "\0ann\0password"
        // Proves that the login lines were traced at all; without them the three checks above
        // would pass on an empty trace.
        EXPECT_THAT(trace_, HasSubstr("****"));
        server_.reset();
        std::filesystem::remove_all(dir_.file("received"));
    }
    // One question for each of the three rounds. A new case with a login raises this number.
    EXPECT_EQ(passwordAsked_, 3);
}

TEST_F(SecureSubmission, RefusalsSayWhyAndNameTheServer) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        TSecurity security;
        std::string user;
        std::string password;
        // Compared as the start of the message, so the handshake case can end at the colon and
        // leave open the reason that follows.
        std::string error;  // "<server>" stands for host:port
    };
    const std::string starttls = "--starttls";
    const Case cases[] = {
        {"wrong password", tlsOption("--starttls", certs().localhost) + kLogin, secAutomatic, "ann", "wrong",
         "Login refused by the server: 535 5.7.8 Authentication credentials invalid"},
        {"a certificate for another host name", tlsOption("--starttls", certs().otherHost) + kLogin,
         secAutomatic, "ann", kPassword, "The certificate of localhost is not valid: hostname mismatch"},
        {"a certificate from an authority not trusted", tlsOption("--implicit", certs().strangers),
         secImplicitTls, "", "",
         "The certificate of localhost is not valid: unable to get local issuer certificate"},
        {"STARTTLS required but not offered",
         {},
         secStartTls,
         "",
         "",
         "The server <server> does not offer STARTTLS"},
        {"a login the user has not given", tlsOption("--starttls", certs().localhost) + kLogin, secAutomatic,
         "", "", "The server requires a login: enter a user name on the Mail Sending page"},
        {"TLS from the first byte to a plain server",
         {},
         secImplicitTls,
         "",
         "",
         "The TLS handshake with <server> failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smtp_.Security = c.security;
        smtp_.User = c.user;
        password_ = c.password;
        serve(c.options);
        std::string error = c.error;
        // Has to come after serve(), because serverName() changes with the port of each new
        // server. The 8 is the length of "<server>".
        if (const auto at = error.find("<server>"); at != std::string::npos)
            error.replace(at, 8, smtp_.serverName());
        EXPECT_THAT(errorOfSending(), StartsWith(error));
        // The trace is not cleared between cases, so this covers the rounds before as well.
        EXPECT_THAT(trace_, Not(HasSubstr(kPassword)));
        smtp_.Disconnect();
        server_.reset();
    }
}

// The next connection to a server resumes the TLS session the last one was
// given, and only that: never under another name for the server, after the
// trusted certificates changed, nor in place of the certificate check of
// another server on the same port.
TEST_F(SecureSubmission, ATlsSessionIsResumedOnlyWithTheServerThatGaveIt) {
    smtp_.Security = secStartTls;
    // One server takes the mails of all five steps, since a session can be resumed only with the
    // server that gave it. Its mails are numbered on from 1, which the counter below follows.
    auto server = std::make_unique<qc::test::RealSmtpServer>(dir_.file("received"), 0,
                                                             tlsOption("--starttls", certs().localhost));
    const std::string port = std::to_string(server->port());
    struct Step {
        const char* name;
        const char* host;
        bool trustChanges;
        const char* resumed;  // as the server saw it
    };
    // The order matters: each step builds on the session left by those before. The fifth returns
    // to localhost, for which a session was given in step three, so a "no" there comes from the
    // changed trust alone.
    const Step steps[] = {
        {"the first connection", "localhost", false, "no"},
        {"the same server again", "localhost", false, "yes"},
        {"and once more, with the session the last one was given", "localhost", false, "yes"},
        {"the same server by its address", "127.0.0.1", false, "no"},
        {"the trusted certificates changed", "localhost", true, "no"},
    };
    // The same authority under another path: the server's certificate stays valid and the mail
    // still goes out, so the step shows the effect of the change itself and not of a failed check.
    std::filesystem::copy_file(certs().trusted.certFile(), dir_.file("same-authority.pem"));
    // Empty until the step that changes the trust, then kept to the end of the test, so it also
    // holds for the connection to the impostor.
    std::optional<qc::test::TrustedCertificates> newTrust;
    int mail = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.trustChanges) newTrust.emplace(dir_.file("same-authority.pem"));
        trace_.clear();
        smtp_.Hostname = std::string(step.host) + ":" + port;
        mail_.Execute();
        EXPECT_EQ(server->read(++mail, "resumed"), step.resumed);
        // The client's trace has to agree with what the server saw, in both directions: no
        // resumption claimed that did not happen, and none left out.
        EXPECT_EQ(trace_.find(", resuming the last session") != std::string::npos,
                  std::string(step.resumed) == "yes");
    }
    // The old server must be gone before the next one is made, as that one asks for the same port.
    // Assigning directly would build the new one while the old still held it.
    server.reset();
    server = std::make_unique<qc::test::RealSmtpServer>(
        dir_.file("impostor"), 0,
        tlsOption("--starttls", certs().strangers) + std::vector<std::string>{"--port", port});
    smtp_.Hostname = "localhost:" + port;
    EXPECT_EQ(errorOfSending(),
              "The certificate of localhost is not valid: unable to get local issuer certificate");
}

// A login goes over a plain connection only to this machine itself.
TEST(PlainLogin, OnlyToALoopbackAddress) {
    for (const char* address : {"127.0.0.1", "127.1.2.3", "127.255.255.254", "::1"})
        EXPECT_TRUE(plainLoginAllowed(parseAddress(address))) << address;
    for (const char* address :
         {"10.0.0.1", "192.0.2.2", "192.168.1.1", "8.8.8.8", "1.0.0.127", "2001:db8::1", "::"})
        EXPECT_FALSE(plainLoginAllowed(parseAddress(address))) << address;
}

class ScriptedSecureSubmission : public SecureSubmission {
protected:
    // Plays the script for one mail and returns the error with the first host:port replaced by
    // "<server>", as the port differs from run to run. The client disconnects before finish(), and
    // the records are copied after it, so they hold the whole exchange of the latest script only.
    std::string errorAgainst(const std::vector<qc::test::SmtpStep>& script) {
        SmtpScriptServer server(script);
        smtp_.Hostname = server.hostname();
        std::string error = errorOfSending();
        if (const auto at = error.find(smtp_.serverName()); at != std::string::npos)
            error.replace(at, smtp_.serverName().size(), "<server>");
        smtp_.Disconnect();
        server.finish();
        mismatches_ = server.mismatches();
        received_ = server.received();
        return error;
    }
    std::vector<std::string> mismatches_;
    std::vector<std::string> received_;
};

// The dialogue up to the point where the client begins its handshake; a test appends what the
// server does then. "250-" marks a reply that goes on, "250 " its last line.
std::vector<qc::test::SmtpStep> untilStartTls() {
    return {reply("220 hi"),       expect("EHLO *"),   reply("250-pc2"),
            reply("250 STARTTLS"), expect("STARTTLS"), reply("220 go ahead")};
}

TEST_F(ScriptedSecureSubmission, AHandshakeThatBreaksOffOrStallsEndsWithItsReason) {
    smtp_.TransferTimeout = 200;
    auto dropped = untilStartTls();
    dropped.push_back(closeConnection());
    EXPECT_EQ(errorAgainst(dropped), "The server <server> closed the connection during the TLS handshake");
    auto stalled = untilStartTls();
    stalled.push_back(stall());
    EXPECT_EQ(errorAgainst(stalled),
              "The TLS handshake with <server> did not finish within 200 milliseconds");
    // With TLS from the first byte the client does not wait for a greeting, so the script needs no
    // step before the stall.
    smtp_.Security = secImplicitTls;
    EXPECT_EQ(errorAgainst({stall()}),
              "The TLS handshake with <server> did not finish within 200 milliseconds");
}

// A server that sends its handshake a byte at a time, each well within the
// time limit of a read, still has the limit once for the whole handshake.
TEST_F(ScriptedSecureSubmission, ATricklingHandshakeEndsAtTheTimeLimit) {
    smtp_.TransferTimeout = 200;
    smtp_.Security = secImplicitTls;
    // A handshake record's header announcing 16 KB, then its bytes slowly,
    // for longer than the limit, after which the server closes.
    std::vector<qc::test::SmtpStep> trickle{raw(std::string("\x16\x03\x03\x40\x00", 5))};
    // Thirty pauses of 20 ms make 600 ms, three times the limit, while each pause is a tenth of
    // it. The 30 bytes never complete the announced record of 0x4000 = 16384 bytes, so only a
    // limit on the whole handshake ends the wait in time.
    for (int i = 0; i < 30; ++i) trickle = trickle + std::vector{qc::test::delay(20), raw("x")};
    EXPECT_EQ(errorAgainst(trickle),
              "The TLS handshake with <server> did not finish within 200 milliseconds");
}

// Stop from the window thread: abort ends a handshake that waits on a
// silent server at once, long before the time limit.
TEST_F(ScriptedSecureSubmission, AnAbortEndsAWaitingHandshakeFromAnotherThread) {
    // Two minutes, so that an abort without effect would show as the time limit's message and not
    // pass by chance.
    smtp_.TransferTimeout = 120000;
    auto stalled = untilStartTls();
    stalled.push_back(qc::test::hold());
    SmtpScriptServer server(stalled);
    smtp_.Hostname = server.hostname();
    // The handshake waits once its first record (0x16) has reached the server.
    const auto helloArrived = [&] {
        const auto connections = server.connections();
        if (connections.empty()) return false;
        const std::string& bytes = connections.front().bytes;
        const std::size_t after = bytes.find("STARTTLS\r\n");
        // "STARTTLS\r\n" is 10 bytes long, so the byte at after + 10 is the first one of the
        // handshake. The size is compared first, because that byte may not have arrived yet.
        return after != std::string::npos && bytes.size() > after + 10 && bytes[after + 10] == '\x16';
    };
    std::thread stop([&] {
        while (!helloArrived()) std::this_thread::yield();
        smtp_.abort();
    });
    std::string error = "(no error)";
    // The exception must be caught before the join below: leaving the scope with a thread not yet
    // joined would terminate the program.
    try {
        smtp_.openSession();
    } catch (const std::exception& e) {
        error = e.what();
    }
    stop.join();
    // Not the time limit's message: the wait ended when the socket was shut.
    EXPECT_THAT(error,
                StartsWith("The server " + smtp_.serverName() + " closed the connection during the TLS"));
    smtp_.Disconnect();
}

TEST_F(ScriptedSecureSubmission, TheLoginShowsInTheTraceMasked) {
    smtp_.Security = secNone;
    smtp_.User = "ann";
    password_ = "secret";
    // STARTTLS is offered but secNone passes it over, so the login runs in plain text. The 550 to
    // MAIL FROM ends the script early: the error "no" shows that the client got past the login.
    auto script = std::vector<qc::test::SmtpStep>{
        reply("220 hi"),           expect("EHLO *"),        reply("250-pc2"),
        reply("250-STARTTLS"),     reply("250 AUTH LOGIN"), expect("AUTH LOGIN"),
        reply("334 VXNlcm5hbWU6"), expect("YW5u"),          reply("334 UGFzc3dvcmQ6"),
        expect("c2VjcmV0"),        reply("235 2.7.0 ok"),   expect("MAIL FROM:<ann@x.y>"),
        reply("550 no"),
    };
    EXPECT_EQ(errorAgainst(script), "no");
    EXPECT_TRUE(mismatches_.empty()) << ::testing::PrintToString(mismatches_);
    // Both answers of the client are masked, the user name as well as the password, while the
    // server's prompts stay visible.
    EXPECT_THAT(dialogue_,
                HasSubstr("AUTH LOGIN\n334 VXNlcm5hbWU6\n****\n334 UGFzc3dvcmQ6\n****\n235 2.7.0 ok"));
    EXPECT_THAT(trace_, Not(HasSubstr("c2VjcmV0")));
}

// "AUTH=LOGIN PLAIN" is the form of AUTH that some servers still announce alone.
TEST_F(ScriptedSecureSubmission, ThePreStandardFormOfAuthOffersALogin) {
    smtp_.Security = secNone;
    smtp_.User = "ann";
    password_ = "secret";
    // The server names LOGIN first, yet the client is expected to choose PLAIN and to send its
    // data on the same line as the command.
    EXPECT_EQ(errorAgainst({reply("220 hi"), expect("EHLO *"), reply("250-pc2"),
                            reply("250 AUTH=LOGIN PLAIN"), expect("AUTH PLAIN AGFubgBzZWNyZXQ="),
                            reply("235 2.7.0 ok"), expect("MAIL FROM:<ann@x.y>"), reply("550 no")}),
              "no");
    EXPECT_TRUE(mismatches_.empty()) << ::testing::PrintToString(mismatches_);
    // errorAgainst has already disconnected, so this also relies on the login state outlasting the
    // connection.
    EXPECT_TRUE(smtp_.loggedIn());
}

// A 535 refuses the password, unless it says logins by password are off for
// the account; only a refused password is reported as such, and a login taken.
TEST_F(ScriptedSecureSubmission, ARefusedPasswordIsToldApartFromALoginMethodSwitchedOff) {
    struct Case {
        const char* reply;
        bool wrongPassword;
        const char* error;  // the start of the message
        // An empty text means that OnLoginEnd was not called, as for a method switched off or a
        // temporary failure.
        const char* told;   // what OnLoginEnd heard
    };
    // The fourth reply has no 5.7.139 code, so its wording alone must tell that passwords are off.
    // The 454 shares the message of a refused password, but neither the flag nor the callback may
    // report one.
    const Case cases[] = {
        {"535 5.7.8 Authentication credentials invalid", true,
         "Login refused by the server: 535 5.7.8 Authentication credentials invalid",
         "refused: 535 5.7.8 Authentication credentials invalid"},
        {"535 Incorrect authentication data", true,
         "Login refused by the server: 535 Incorrect authentication data",
         "refused: 535 Incorrect authentication data"},
        {"535 5.7.139 Authentication unsuccessful, basic authentication is disabled.", false,
         "The server <server> takes no password for this account (535 5.7.139", ""},
        {"535 Authentication unsuccessful, Basic authentication is disabled", false,
         "The server <server> takes no password for this account", ""},
        {"454 4.7.0 Temporary authentication failure", false,
         "Login refused by the server: 454 4.7.0 Temporary authentication failure", ""},
        {"235 2.7.0 Authentication successful", false, "no", "taken"},
    };
    smtp_.Security = secNone;
    smtp_.User = "ann";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string told;
        // Set anew in every round, because it writes to the told of that round.
        smtp_.OnLoginEnd = [&](bool taken, const std::string& reply) {
            told = taken ? "taken" : "refused: " + reply;
        };
        // The steps after the login reply are reached only with the 235, whose case then ends in
        // the error "no".
        const std::vector<qc::test::SmtpStep> script{
            reply("220 hi"),
            expect("EHLO *"),
            reply("250-pc2"),
            reply("250 AUTH PLAIN"),
            expect("AUTH PLAIN *"),
            reply(c.reply),
            expect("MAIL FROM:<ann@x.y>"),
            reply("550 no"),
        };
        std::string error;
        try {
            SmtpScriptServer server(script);
            smtp_.Hostname = server.hostname();
            // The inner handler checks the flag that only ELoginRefused has and throws on; the
            // outer one keeps the text, also for the "no" after a login that was taken.
            // errorAgainst returns text alone and could not show the flag.
            try {
                mail_.Execute();
            } catch (const ELoginRefused& e) {
                EXPECT_EQ(e.WrongPassword, c.wrongPassword);
                throw;
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (const auto at = error.find(smtp_.serverName()); at != std::string::npos)
            error.replace(at, smtp_.serverName().size(), "<server>");
        smtp_.Disconnect();
        EXPECT_THAT(error, StartsWith(c.error));
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(ScriptedSecureSubmission, NoPasswordIsAskedForWhenTheServerOffersNoLogin) {
    smtp_.User = "ann";
    EXPECT_EQ(errorAgainst({reply("220 hi"), expect("EHLO *"), reply("250 pc2")}),
              "The server <server> does not offer a login");
    // The missing offer has to be noticed before the question, so that nobody is asked for a
    // password that cannot be used.
    EXPECT_EQ(passwordAsked_, 0);
    EXPECT_THAT(received_, Not(Contains(StartsWith("AUTH"))));
}

}  // namespace
}  // namespace qc::transport
