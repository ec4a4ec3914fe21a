// A relay with a certificate of its own (self-signed, as Debian's postfix
// makes at installation), against a real server (aiosmtpd): without a login
// the mail goes encrypted with the certificate unverified; with a login, or
// with STARTTLS or SSL/TLS chosen, it must verify or be the one the person
// trusted, and no AUTH reaches a server whose certificate is neither.
#include "transport/certificate_trust.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/smtp_real_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "transport/tcpip.h"
#include "transport/tls_channel.h"

namespace qc::transport {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kRelayPassword = "relay-Pa55";

struct RelayCertificates {
    qc::test::TempDir dir;
    qc::test::IssuedCertificate own = qc::test::selfSigned(dir.path(), "relay", {"DNS:localhost"});
    qc::test::IssuedCertificate renewed = qc::test::selfSigned(dir.path(), "renewed", {"DNS:localhost"});
    // The authority the system trusts, which issued neither.
    qc::test::TestCa system{dir.path(), "System CA"};
};

class RelayCertificate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certificates_ = std::make_unique<RelayCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }
    static const RelayCertificates& certs() { return *certificates_; }

    RelayCertificate() {
        mail_.SMTP = &smtp_;
        mail_.From = "Ann <ann@x.y>";
        mail_.Recipients = {"Bob <bob@x.y>"};
        mail_.Subject = "Relayed";
        mail_.Body = {"Hi Bob"};
        smtp_.TrustFile = dir_.file("Quillcast.trust");
        smtp_.OnTrace = [this](const std::string& s, TTraceLevel) { trace_ += s + "\n"; };
        smtp_.OnPassword = [] { return std::string(kRelayPassword); };
        smtp_.OnCertificateNotVerified = [this] { ++notVerified_; };
    }

    // A server in folder with the certificate, STARTTLS or TLS from the first byte.
    std::unique_ptr<qc::test::RealSmtpServer> serve(const std::string& folder,
                                                    const qc::test::IssuedCertificate& cert, bool login,
                                                    const char* kind = "--starttls", int port = 0) {
        std::vector<std::string> options{kind, cert.certFile, cert.keyFile};
        if (login) options.insert(options.end(), {"--login", "ann", kRelayPassword});
        if (port) options.insert(options.end(), {"--port", std::to_string(port)});
        auto server = std::make_unique<qc::test::RealSmtpServer>(dir_.file(folder), 0, options);
        smtp_.Hostname = "localhost:" + std::to_string(server->port());
        return server;
    }

    // The certificate error of sending; fails the test when the mail went or
    // failed otherwise.
    ECertificateError refusal() {
        try {
            mail_.Execute();
            ADD_FAILURE() << "the mail went";
        } catch (const ECertificateError& e) {
            smtp_.Disconnect();
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        smtp_.Disconnect();
        return ECertificateError("", "", "");
    }

    bool authArrived(const std::string& folder) {
        return std::filesystem::exists(dir_.file(folder + "/auth.log"));
    }

    qc::test::TempDir dir_;
    qc::test::TrustedCertificates trust_{certs().system.certFile()};
    T_SMTP smtp_;
    T_Mail mail_;
    std::string trace_;
    int notVerified_ = 0;
    static std::unique_ptr<RelayCertificates> certificates_;
};

std::unique_ptr<RelayCertificates> RelayCertificate::certificates_;

TEST_F(RelayCertificate, WithoutALoginAutomaticEncryptsWithAnyCertificateAndTheChoicesDoNot) {
    auto server = serve("plain", certs().own, false);
    mail_.Execute();
    smtp_.Disconnect();
    EXPECT_THAT(trace_, HasSubstr(" started with " + smtp_.serverName()));
    EXPECT_THAT(trace_, HasSubstr("encrypted, certificate not verified"));
    EXPECT_EQ(notVerified_, 1);
    ASSERT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(server->read(1, "session"), "tls");

    // The same server with STARTTLS chosen: the session the last connection
    // was given is not resumed in place of the check.
    const std::string fingerprint = qc::test::fingerprintOf(certs().own.certFile);
    for (const TSecurity security : {secStartTls, secImplicitTls}) {
        SCOPED_TRACE(security);
        std::unique_ptr<qc::test::RealSmtpServer> implicit;
        if (security == secImplicitTls) implicit = serve("implicit", certs().own, false, "--implicit");
        smtp_.Security = security;
        const ECertificateError e = refusal();
        EXPECT_STREQ(e.what(), "The certificate of localhost is not valid: self-signed certificate");
        EXPECT_EQ(e.Server, smtp_.serverName());
        EXPECT_EQ(e.Fingerprint, fingerprint);
    }
    EXPECT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(notVerified_, 1);
}

TEST_F(RelayCertificate, ALoginGoesOnlyToACertificateThatVerifiesOrThatThePersonTrusted) {
    auto server = serve("login", certs().own, true);
    const std::string port = std::to_string(server->port());
    smtp_.User = "ann";
    const ECertificateError first = refusal();
    EXPECT_STREQ(first.what(), "The certificate of localhost is not valid: self-signed certificate");
    EXPECT_FALSE(authArrived("login"));
    EXPECT_TRUE(server->mails().empty());

    trustCertificate(smtp_.TrustFile, first.Server, first.Fingerprint);
    mail_.Execute();
    smtp_.Disconnect();
    EXPECT_TRUE(smtp_.loggedIn());
    EXPECT_THAT(trace_, HasSubstr("certificate trusted by its fingerprint"));
    ASSERT_EQ(server->mails().size(), 1u);
    EXPECT_EQ(server->read(1, "session"), "tls PLAIN");
    server.reset();

    // Another certificate on the same server and port: refused, and the box may offer the new one.
    auto impostor = serve("impostor", certs().renewed, true, "--starttls", std::stoi(port));
    const ECertificateError changed = refusal();
    EXPECT_STREQ(changed.what(), "The certificate of localhost has changed since you trusted it.");
    EXPECT_EQ(changed.Fingerprint, qc::test::fingerprintOf(certs().renewed.certFile));
    EXPECT_FALSE(authArrived("impostor"));
    EXPECT_THAT(trace_, Not(HasSubstr(kRelayPassword)));
}

TEST(TrustFile, KeepsOneFingerprintAServerAndTheOtherLinesAsTheyAre) {
    qc::test::TempDir dir;
    const std::string file = dir.file("Quillcast.trust");
    EXPECT_EQ(trustedFingerprint(file, "mail.x.y:25"), std::nullopt) << "no file yet";
    dir.write("Quillcast.trust",
              "# relays\r\nMail.X.Y:25 AA:BB\r\nbroken line with words\nother.x.y:587 CC:DD\n");
    EXPECT_EQ(trustedFingerprint(file, "mail.x.y:25"), "AA:BB") << "the host without regard to case";
    EXPECT_EQ(trustedFingerprint(file, "mail.x.y:587"), std::nullopt) << "by host and port";
    trustCertificate(file, "MAIL.x.y:25", "EE:FF");
    trustCertificate(file, "new.x.y:465", "01:02");
    EXPECT_EQ(
        dir.read("Quillcast.trust"),
        "# relays\nbroken line with words\nother.x.y:587 CC:DD\nmail.x.y:25 EE:FF\nnew.x.y:465 01:02\n");
    EXPECT_TRUE(sameFingerprint("ab:cd:01", "ABCD01"));
    EXPECT_FALSE(sameFingerprint("", ""));
    EXPECT_FALSE(sameFingerprint("AB:CD", "AB:CE"));

    std::filesystem::create_directory(dir.file("folder.trust"));
    EXPECT_THROW(trustCertificate(dir.file("folder.trust"), "mail.x.y:25", "AA"), EFileError);
}

}  // namespace
}  // namespace qc::transport
