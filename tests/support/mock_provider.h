#pragma once
// The tests' mail provider sign-in (mock_provider.py) over https with the
// test's own certificate authority, on 127.0.0.1 and an ephemeral port; it
// stops when this object goes away. And the stand-in browser that the tests'
// sign-in opens: it fetches the address as a browser would.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qc::test {

class MockProvider {
public:
    // cert and key: a server certificate for IP:127.0.0.1; options are the
    // script's ("--revoked", "--device", "pending,slow_down", ...).
    MockProvider(const QString& folder, const QString& cert, const QString& key,
                 const QStringList& options = {});
    ~MockProvider();
    MockProvider(const MockProvider&) = delete;
    MockProvider& operator=(const MockProvider&) = delete;

    QString url(const QString& path) const { return "https://127.0.0.1:" + QString::number(port_) + path; }
    // The grant types of the token requests so far, in order.
    QStringList tokenRequests() const;
    // The access tokens issued so far.
    QStringList accessTokens() const;
    QString accessTokensFile() const { return folder_ + "/access_tokens"; }

private:
    QStringList lines(const QString& name) const;
    QString folder_;
    QProcess process_;
    int port_ = 0;
};

// Fetches the address in a process of its own, as the system's browser
// would, and keeps the page it ends on.
class StandInBrowser {
public:
    explicit StandInBrowser(QString folder) : folder_(std::move(folder)) {}
    ~StandInBrowser();
    void open(const QString& url);
    // Waits for the page: "200\n<html>..."; empty when nothing was opened.
    QString page();
    bool opened() const { return started_; }

private:
    QString folder_;
    QProcess process_;
    bool started_ = false;
};

}  // namespace qc::test
