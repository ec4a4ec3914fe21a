#pragma once
// Signing in on another device (RFC 8628): the provider gives a code and an
// address, the person enters the code there, and the program polls the
// token endpoint at the interval the provider asks, slower on slow_down.
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>

#include "signin/token_endpoint.h"

namespace qc::signin {

struct DeviceCode {
    QString userCode;
    QString verificationUri;
    QString verificationUriComplete;  // with the code in it, when the provider gives one
};

class DeviceFlow : public QObject {
    Q_OBJECT
public:
    DeviceFlow(QUrl deviceUrl, QUrl tokenUrl, Client client, QString scope)
        : deviceUrl_(std::move(deviceUrl)),
          tokenUrl_(std::move(tokenUrl)),
          client_(std::move(client)),
          scope_(std::move(scope)) {}

    // Asks for a code, hands it to show, and polls until the person has
    // signed in there, refused, or the code expired. ESignInError otherwise.
    Tokens run(const std::function<void(const DeviceCode&)>& show);
    void cancel();

    // The length of the provider's second; the tests take it shorter.
    std::chrono::milliseconds second = std::chrono::seconds(1);
    // The interval of the last poll, in the provider's seconds, and the polls made.
    int interval() const { return interval_; }
    int polls() const { return polls_; }

signals:
    void cancelled();

private:
    QUrl deviceUrl_;
    QUrl tokenUrl_;
    Client client_;
    QString scope_;
    int interval_ = 5;
    int polls_ = 0;
};

}  // namespace qc::signin
