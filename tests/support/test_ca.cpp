/*
 * Runs the openssl command line to make short-lived P-256 certificates for tests, and switches
 * SSL_CERT_FILE for as long as an object lives. The TestCa constructor leaves ca.crt and ca.key in
 * its folder, and issue() signs with those two files, so they must still be there when it runs. A
 * self-signed certificate needs no authority. A failing command throws, so no caller gets paths to
 * files that were not made.
 */
#include "support/test_ca.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/child_process.h"

namespace qc::test {
namespace {

void openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    // After the insert, at(1) is the subcommand, such as "req", which the error names.
    if (runToEnd(args, false).exitCode != 0)
        throw std::runtime_error("openssl " + args.at(1) + " failed (openssl missing?)");
}

// -nodes leaves the key file unencrypted, so openssl asks for no passphrase and a server can load
// the key unattended.
const std::vector<std::string> kEcKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string altNamesOf(const std::vector<std::string>& names) {
    std::string altNames;
    for (const std::string& n : names) altNames += (altNames.empty() ? "" : ",") + n;
    return altNames;
}

}  // namespace

IssuedCertificate selfSigned(const std::string& folder, const std::string& file,
                             const std::vector<std::string>& names) {
    const std::string base = folder + "/" + file;
    const IssuedCertificate made{base + ".crt", base + ".key"};
    openssl(joined({"req", "-x509", "-subj", "/CN=" + file, "-days", "2", "-keyout", made.keyFile, "-out",
                    made.certFile, "-addext", "subjectAltName=" + altNamesOf(names)},
                   kEcKey));
    return made;
}

std::string fingerprintOf(const std::string& certFile) {
    // openssl prints a label, "=" and then the fingerprint, so the part after the first "=" is
    // kept, without its line end.
    const ChildRun run = runToEnd({"openssl", "x509", "-in", certFile, "-noout", "-fingerprint", "-sha256"});
    const std::size_t at = run.out.find('=');
    if (run.exitCode != 0 || at == std::string::npos) throw std::runtime_error("openssl x509 failed");
    std::string fingerprint = run.out.substr(at + 1);
    while (!fingerprint.empty() && (fingerprint.back() == '\n' || fingerprint.back() == '\r'))
        fingerprint.pop_back();
    return fingerprint;
}

TestCa::TestCa(const std::string& folder, const std::string& name)
    : folder_(folder), certFile_(folder + "/ca.crt"), keyFile_(folder + "/ca.key") {
    openssl(
        joined({"req", "-x509", "-subj", "/CN=" + name, "-days", "2", "-keyout", keyFile_, "-out", certFile_,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"},
               kEcKey));
}

IssuedCertificate TestCa::issue(const std::string& file, const std::vector<std::string>& names) const {
    const std::string base = folder_ + "/" + file;
    const IssuedCertificate made{base + ".crt", base + ".key"};
    // The unnamed stream closes at the end of this statement, so the extensions are on disk before
    // openssl reads them for signing.
    std::ofstream(base + ".ext") << "subjectAltName=" << altNamesOf(names) << "\nbasicConstraints=CA:FALSE\n";
    openssl(joined({"req", "-new", "-subj", "/CN=" + file, "-keyout", made.keyFile, "-out", base + ".csr"},
                   kEcKey));
    openssl({"x509", "-req", "-in", base + ".csr", "-CA", certFile_, "-CAkey", keyFile_, "-CAcreateserial",
             "-days", "2", "-extfile", base + ".ext", "-out", made.certFile});
    return made;
}

TrustedCertificates::TrustedCertificates(const std::string& certFile) {
    // A copy is kept because setenv may invalidate the pointer from getenv; had_ tells an empty
    // value from an unset one.
    if (const char* old = std::getenv("SSL_CERT_FILE")) {
        saved_ = old;
        had_ = true;
    }
    ::setenv("SSL_CERT_FILE", certFile.c_str(), 1);
}

TrustedCertificates::~TrustedCertificates() {
    if (had_)
        ::setenv("SSL_CERT_FILE", saved_.c_str(), 1);
    else
        ::unsetenv("SSL_CERT_FILE");
}

}  // namespace qc::test
