#pragma once
// The loopback end of the redirect (RFC 8252 section 7.3): a listener on
// 127.0.0.1 only, on an ephemeral port, for the one request that brings the
// browser back from the provider. A request to another path is answered
// 404 and the listener waits on; the right path with another state is
// refused and ends the wait, so the code of a forged answer never reaches
// the token endpoint. The page the browser shows never holds the code.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace qc::signin {

class LoopbackRedirect : public QObject {
    Q_OBJECT
public:
    // Listens at once; port 0 takes an ephemeral one. For the host
    // "localhost" the same port of ::1 is held too (bound, not listening), as
    // a browser may try it first: no other program can take the answer there.
    // A port in use is an ESignInError.
    LoopbackRedirect(QString host, QByteArray state, quint16 port = 0);
    ~LoopbackRedirect() override;

    // "http://localhost:PORT/", the address the authorization request names.
    QString redirectUri() const;
    quint16 port() const { return port_; }
    // Answers the browser that brought the code and stops listening.
    void answer(bool signedIn);

signals:
    // The right path with the right state and a code.
    void redirected(const QString& code);
    // A wrong state, or the provider's error; the text says which.
    void refused(const QString& message);

private:
    void accept();
    void read(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const QByteArray& status, const QString& text);

    QString host_;
    QByteArray state_;
    QTcpServer server_;
    quint16 port_ = 0;
    int heldIpv6_ = -1;
    QPointer<QTcpSocket> waiting_;
};

}  // namespace qc::signin
