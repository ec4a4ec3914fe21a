/*
 * Fetches a device code, shows it and polls the token endpoint until a reply settles the matter.
 * Each turn of the loop waits first, then checks for a cancel, then for expiry, and only then
 * polls. "authorization_pending" and "slow_down" go round again; any other reply, tokens or error,
 * goes to tokensOf.
 */
#include "signin/device_flow.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "signin/sign_in_error.h"

namespace qc::signin {
namespace {

constexpr int kSlowDownSeconds = 5;  // RFC 8628 section 3.5

int positive(const QJsonValue& value, int otherwise) {
    // Going through QVariant also reads a number sent as text: "5" gives 5. A missing, unreadable,
    // zero or negative value gives otherwise.
    const int given = value.toVariant().toInt();
    return given > 0 ? given : otherwise;
}

}  // namespace

Tokens DeviceFlow::run(const std::function<void(const DeviceCode&)>& show) {
    requireHttps(tokenUrl_, "token endpoint");
    QUrlQuery ask;
    ask.addQueryItem("client_id", client_.id);
    ask.addQueryItem("scope", scope_);
    const JsonReply granted = postForm(deviceUrl_, ask, "device sign-in");
    const QString deviceCode = granted.body.value("device_code").toString();
    if (granted.status != 200 || deviceCode.isEmpty()) throw refusedSignIn(granted);
    DeviceCode code{granted.body.value("user_code").toString(),
                    granted.body.value("verification_uri").toString(),
                    granted.body.value("verification_uri_complete").toString()};
    if (code.verificationUri.isEmpty())
        code.verificationUri = granted.body.value("verification_url").toString();
    interval_ = positive(granted.body.value("interval"), 5);
    polls_ = 0;
    // Counted from here, before show, in units of second: 900 times 1000 ms is 15 minutes.
    const QDeadlineTimer expires(positive(granted.body.value("expires_in"), 900) * second.count());
    show(code);

    const TokenEndpoint endpoint(tokenUrl_, client_);
    // Tells a cancel from the timer's quit, since both merely end wait.exec.
    bool stopped = false;
    const QMetaObject::Connection onCancel =
        connect(this, &DeviceFlow::cancelled, this, [&] { stopped = true; });
    for (;;) {
        QEventLoop wait;
        QTimer::singleShot(interval_ * second, &wait, &QEventLoop::quit);
        connect(this, &DeviceFlow::cancelled, &wait, &QEventLoop::quit);
        wait.exec();
        if (stopped) break;
        if (expires.hasExpired()) {
            disconnect(onCancel);
            throw ESignInError("The sign-in code " + code.userCode + " expired before it was entered");
        }
        ++polls_;
        const JsonReply reply = endpoint.pollDevice(deviceCode);
        const QString error = reply.body.value("error").toString();
        if (error == "authorization_pending") continue;
        if (error == "slow_down") {
            // Raised for all later polls, not just the next: two such replies turn 5 into 15.
            interval_ += kSlowDownSeconds;
            continue;
        }
        disconnect(onCancel);
        return TokenEndpoint::tokensOf(reply);
    }
    disconnect(onCancel);
    throw ESignInError("Signing in was cancelled");
}

void DeviceFlow::cancel() {
    emit cancelled();
}

}  // namespace qc::signin
