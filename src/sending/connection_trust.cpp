#include "sending/connection_trust.h"

#include "transport/tls_channel.h"

namespace qc::sending {

std::string protectionText(const transport::T_TcpIp& connection) {
    if (!connection.encrypted()) return "not encrypted";
    switch (connection.certificateStatus()) {
        case transport::CertificateStatus::Verified: break;
        case transport::CertificateStatus::Trusted:
            return connection.tlsVersion() + " (certificate trusted by its fingerprint)";
        case transport::CertificateStatus::NotVerified:
            return connection.tlsVersion() + " (encrypted, certificate not verified)";
    }
    return connection.tlsVersion();
}

bool offerTrust(Prompts& prompts, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const transport::ECertificateError& e) {
        if (prompts.certificateError(e.what(), e.Fingerprint))
            transport::trustCertificate(kTrustFile, e.Server, e.Fingerprint);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace qc::sending
