/*
 * Posts a form over https and gives back the JSON object of the answer with its HTTP status.
 * postForm checks the address, adds the authorities of SSL_CERT_FILE, sends what formEncoded
 * builds and holds its caller in a local event loop. It throws when no HTTP answer or no JSON
 * object comes; judging an error status is left to the caller, who can word it with providerError
 * or refusedSignIn.
 */
#include "signin/verified_https.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include "signin/sign_in_error.h"

namespace qc::signin {

QList<QSslCertificate> certificatesOfSslCertFile() {
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    if (file.isEmpty()) return {};
    // FixedString takes the path literally, so a "*" or "[" in it is no pattern.
    return QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

QByteArray formEncoded(const QUrlQuery& form) {
    // Every character but the unreserved ones escaped: a "+" in a value is a
    // space to the reader of a form, and QUrlQuery leaves it as it is.
    QByteArray encoded;
    for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty()) encoded += '&';
        // With key and value escaped, a bare "&" or "=" can only be a separator: the value "a+b&c"
        // goes out as "a%2Bb%26c".
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

void requireHttps(const QUrl& url, const QString& what) {
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty())
        throw ESignInError("The " + what + " address " + url.toString(QUrl::RemoveQuery) +
                           " is not an https address");
}

JsonReply postForm(const QUrl& url, const QUrlQuery& form, const QString& what) {
    requireHttps(url, what);
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // These are added to a copy of the default configuration: its own authorities remain, and
    // other connections are unaffected.
    if (const QList<QSslCertificate> extra = certificatesOfSslCertFile(); !extra.isEmpty())
        ssl.addCaCertificates(extra);
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setRawHeader("Accept", "application/json");
    // A token endpoint that redirects is not followed: the form holds secrets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager network;
    QNetworkReply* reply = network.post(request, formEncoded(form));
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The deletion waits for an event loop to run again, so the reads below still find the reply.
    reply->deleteLater();

    JsonReply answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    // Status 0 means that no HTTP response arrived; a 400 goes on, since its body can carry the
    // provider's error.
    if (answer.status == 0)
        throw ESignInError("The " + what + " at " + url.host() +
                           " cannot be reached: " + reply->errorString());
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        throw ESignInError("The " + what + " at " + url.host() + " answered with HTTP " +
                           QString::number(answer.status) + " and no JSON");
    answer.body = document.object();
    return answer;
}

QString providerError(const JsonReply& reply) {
    const QString error = reply.body.value("error").toString();
    const QString description = reply.body.value("error_description").toString();
    if (error.isEmpty()) return "HTTP " + QString::number(reply.status);
    return description.isEmpty() ? error : error + ": " + description;
}

ESignInError refusedSignIn(const JsonReply& reply) {
    return ESignInError("The provider refused the sign-in: " + providerError(reply),
                        reply.body.value("error").toString());
}

}  // namespace qc::signin
