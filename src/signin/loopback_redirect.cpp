/*
 * Receives the browser's return from the provider over a small HTTP listener. The constructor
 * binds the port, and accept passes sockets to read, which gathers a request until its headers are
 * complete and then judges it. A refused answer gets its page at once; a request with a code is
 * parked in waiting_ and announced by redirected. The owner must then call answer, which sends the
 * page for the outcome.
 */
#include "signin/loopback_redirect.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrlQuery>
#include <cerrno>

#include "signin/sign_in_error.h"

namespace qc::signin {
namespace {

constexpr int kLongestRequest = 16 * 1024;
constexpr int kTries = 20;

// The same port of ::1, bound so that nobody else listens there; -1 when it
// cannot be bound, errno telling why.
int holdIpv6Loopback(quint16 port) {
    const int socket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket;
    // close may change errno, and the constructor decides by it whether the port is taken or there
    // is nothing to hold.
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
}

QString portInUse(quint16 port) {
    return "The port " + QString::number(port) +
           " of this machine, which the sign-in needs for its answer, is in use by another program";
}

// The text goes into the HTML unescaped, so pass fixed texts, as the callers of reply do, and
// nothing taken from the request.
QString page(const QString& text) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quillcast</title></head><body><p>" +
           text + "</p></body></html>";
}

}  // namespace

LoopbackRedirect::LoopbackRedirect(QString host, QByteArray state, quint16 port)
    : host_(std::move(host)), state_(std::move(state)) {
    // The repeats serve an ephemeral port with "localhost": if the same port of ::1 is taken, the
    // listener is closed and the next try asks for a new port. A fixed port cannot change, so it
    // fails at the first clash.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!server_.listen(QHostAddress(QHostAddress::LocalHost), port)) {
            if (port != 0) throw ESignInError(portInUse(port));
            throw ESignInError("The sign-in cannot listen on this machine: " + server_.errorString());
        }
        if (host_ != "localhost") break;
        heldIpv6_ = holdIpv6Loopback(server_.serverPort());
        if (heldIpv6_ >= 0 || errno != EADDRINUSE) break;  // no IPv6 here: nothing to hold
        server_.close();
        if (port != 0 || attempt + 1 == kTries)
            throw ESignInError(portInUse(port ? port : server_.serverPort()));
    }
    port_ = server_.serverPort();
    server_.setMaxPendingConnections(4);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirect::accept);
}

LoopbackRedirect::~LoopbackRedirect() {
    if (heldIpv6_ >= 0) ::close(heldIpv6_);
}

QString LoopbackRedirect::redirectUri() const {
    return "http://" + host_ + ":" + QString::number(port_) + "/";
}

void LoopbackRedirect::accept() {
    // One newConnection may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirect::read(QTcpSocket* socket) {
    // This request was already answered or parked; later bytes must not be judged as a second one.
    if (socket->property("done").toBool()) return;
    // A request may come in pieces. What came so far is kept as a property of its socket, so that
    // connections do not mix.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > kLongestRequest) return reply(socket, "431 Request Header Fields Too Large", {});
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("done", true);

    // "GET /?code=a&state=b HTTP/1.1" splits into method, target and version.
    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
    if (first.size() != 3 || first[0] != "GET") return reply(socket, "405 Method Not Allowed", {});
    const QByteArray target = first[1];
    const qsizetype mark = target.indexOf('?');
    if (target.left(mark) != "/") return reply(socket, "404 Not Found", {});  // a favicon, say

    // The provider writes the query as a form, where "+" is a space.
    const QUrlQuery query(
        QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1).replace('+', "%20")));
    const QString state = query.queryItemValue("state", QUrl::FullyDecoded);
    server_.close();  // the one request with the redirect's path
    // The state is compared before error and code are looked at, so neither is taken from an
    // answer to another sign-in.
    if (state.toUtf8() != state_) {
        reply(socket, "400 Bad Request", "This answer does not belong to Quillcast's sign-in.");
        emit refused("The sign-in's answer did not carry the state of this sign-in and was refused");
        return;
    }
    if (query.hasQueryItem("error")) {
        reply(socket, "200 OK", "Signing in did not succeed. Return to Quillcast for the reason.");
        const QString description = query.queryItemValue("error_description", QUrl::FullyDecoded);
        const QString error = query.queryItemValue("error", QUrl::FullyDecoded);
        emit refused("The provider refused the sign-in: " + error +
                     (description.isEmpty() ? "" : ": " + description));
        return;
    }
    const QString code = query.queryItemValue("code", QUrl::FullyDecoded);
    if (code.isEmpty()) {
        reply(socket, "400 Bad Request", "The answer held no code.");
        emit refused("The sign-in's answer held no code");
        return;
    }
    // Set before the signal, as a receiver may call answer directly. The socket stays open
    // meanwhile; the QPointer turns null if it is deleted, and answer then sends nothing.
    waiting_ = socket;
    emit redirected(code);
}

void LoopbackRedirect::answer(bool signedIn) {
    server_.close();
    if (!waiting_) return;
    reply(waiting_, "200 OK",
          signedIn ? "Signed in. You can close this window and return to Quillcast."
                   : "Signing in did not succeed. Return to Quillcast for the reason.");
}

void LoopbackRedirect::reply(QTcpSocket* socket, const QByteArray& status, const QString& text) {
    // Without a text the status serves, less its number: "404 Not Found" shows "Not Found".
    // Converted here because Content-Length counts UTF-8 bytes, not characters.
    const QByteArray body = page(text.isEmpty() ? QString::fromLatin1(status.mid(4)) : text).toUtf8();
    socket->write("HTTP/1.1 " + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Connection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Out before the sign-in ends and the listener with its sockets goes away.
    socket->flush();
    socket->disconnectFromHost();
}

}  // namespace qc::signin
