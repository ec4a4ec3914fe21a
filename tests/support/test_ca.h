#pragma once
// A certificate authority of the test's own, made with the openssl command in
// a folder of the test: it issues server certificates for the names a test
// asks for, and its certificate file is what SSL_CERT_FILE points at so the
// program trusts it and nothing else.
#include <string>
#include <vector>

namespace qc::test {

struct IssuedCertificate {
    std::string certFile;
    std::string keyFile;
};

// A certificate signed by its own key, as a relay makes for itself (Debian's
// postfix does at installation), for the names given.
IssuedCertificate selfSigned(const std::string& folder, const std::string& file,
                             const std::vector<std::string>& names);

// The SHA-256 fingerprint of a certificate as the openssl command prints it ("AB:CD:...").
std::string fingerprintOf(const std::string& certFile);

class TestCa {
public:
    // Makes the authority's key and certificate in folder; throws when the
    // openssl command fails.
    TestCa(const std::string& folder, const std::string& name);

    const std::string& certFile() const { return certFile_; }
    // A server certificate for the subject alternative names given, such as
    // "DNS:localhost" and "IP:127.0.0.1".
    IssuedCertificate issue(const std::string& file, const std::vector<std::string>& names) const;

private:
    std::string folder_;
    std::string certFile_;
    std::string keyFile_;
};

// Points OpenSSL's trusted certificates at one file while it lives.
class TrustedCertificates {
public:
    explicit TrustedCertificates(const std::string& certFile);
    ~TrustedCertificates();
    TrustedCertificates(const TrustedCertificates&) = delete;
    TrustedCertificates& operator=(const TrustedCertificates&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace qc::test
