#pragma once
// The provider's endpoints are reached only over https with the server's
// certificate verified against the trusted authorities; a form is posted and
// its JSON answer read, waiting for it in an event loop of the caller's
// thread.
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <QUrlQuery>

#include "signin/sign_in_error.h"

namespace qc::signin {

// The authorities of the file SSL_CERT_FILE names, when it is set: the
// program's mail connections (OpenSSL) trust that file, and Qt reads only
// the system's folder, so both trust the same.
QList<QSslCertificate> certificatesOfSslCertFile();

// The items as application/x-www-form-urlencoded, also the form of a query.
QByteArray formEncoded(const QUrlQuery& form);

// An address that is not https (or has no host) is refused with its text.
void requireHttps(const QUrl& url, const QString& what);

struct JsonReply {
    int status = 0;  // the HTTP status
    QJsonObject body;
};

// Posts the form and returns the provider's answer; a connection or
// certificate failure, or an answer that is not a JSON object, is an
// ESignInError naming `what` and the host.
JsonReply postForm(const QUrl& url, const QUrlQuery& form, const QString& what);

// "invalid_grant: The refresh token has expired", or the status alone.
QString providerError(const JsonReply& reply);

// The error of a sign-in the provider refused with this answer, carrying its
// error code.
ESignInError refusedSignIn(const JsonReply& reply);

}  // namespace qc::signin
