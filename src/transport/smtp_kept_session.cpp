// Many mails over one SMTP session: each mail is its own transaction (MAIL
// FROM, RCPT TO, DATA) on the connection the previous mail left open.
#include <utility>

#include "transport/scope_end.h"
#include "transport/smtp.h"

namespace qc::transport {
namespace {

// 421: the server is closing the session (RFC 5321 3.8); what it refused it
// did not take.
constexpr std::int32_t kClosing = 421;

}  // namespace

std::string T_SMTP::sessionKey() const {
    return hostPart() + ":" + std::to_string(effectivePort()) + "/" + std::to_string(Security) + "/" + User;
}

void T_SMTP::Execute() {
    const bool holdEnd = std::exchange(HoldEnd, false);
    endUnanswered_ = false;
    if (sendingMail_ ? sendingMail_->envelopeRecipients.empty() || envelopeSender().empty()
                     : EnvelopeRecipients.empty() || MessageLines.empty() || EnvelopeSender.empty())
        return;
    if (!KeepSession) {
        ownConnection_ = true;
        const AtScopeEnd own([this] { ownConnection_ = false; });
        if (!connectedAhead_) endSession();
        openSession();
        try {
            transfer();
        } catch (const EAddressError&) {
            // Refused here, before the server was asked: the session ends cleanly.
            quit();
            throw;
        } catch (const EMailWithdrawn&) {
            quit();
            throw;
        }
        quit();
        return;
    }
    // A server that spoke between two mails has ended the session or is
    // about to (a 421 of its own); the settings may name another server.
    // A held end goes with this mail, whatever the server said meanwhile:
    // its reply, read first, tells.
    const bool reusable =
        sessionOpen_ &&
        (endHeld() || (mailsInSession_ < MailsPerSession && sessionKey() == sessionKey_ && !peerSpoke()));
    if (sessionOpen_ && !reusable) endSession();
    if (!sessionOpen_) {
        openKeptSession();
        transferKept(false, holdEnd);
        return;
    }
    if (!transferKept(true, holdEnd)) {
        // Nothing of this mail was taken: it goes once more, over a new session.
        openKeptSession();
        transferKept(false, holdEnd);
    }
}

void T_SMTP::openKeptSession() {
    // A connection opened ahead for a mail of its own, and never used, may
    // lead to another server: a kept session opens its own.
    if (connectedAhead_) endSession();
    sessionOpen_ = false;
    mailsInSession_ = 0;
    try {
        openSession();
    } catch (...) {
        Disconnect();
        throw;
    }
    sessionOpen_ = true;
    sessionKey_ = sessionKey();
}

bool T_SMTP::transferKept(bool reused, bool holdEnd) {
    try {
        if (inTransaction()) {
            // What the last transaction left is reset; until RSET is answered this mail is not begun.
            setState(SmtpState::InTransaction);
            WriteCommand("RSET");
            ReadReply();
            if (ReplyCode >= 300) raiseProtocolError("RSET");
            setState(readyState());
        }
        transfer(holdEnd);
        ++mailsInSession_;
        return true;
    } catch (const EAddressError&) {
        throw;  // nothing of it was sent
    } catch (const EMailWithdrawn&) {
        throw;  // the session goes on after RSET
    } catch (const EProtocolError& refused) {
        if (refused.ReplyCode != kClosing && Connected()) throw;  // the session goes on after RSET
        closeSession();
        if (reused && refused.ReplyCode == kClosing) return false;
        throw;
    } catch (...) {
        // A connection that ended, timed out or answered nonsense is of no
        // further use. Before the final "." went, the server took nothing of
        // the mail; a session ended already (a data refused, a held mail that
        // failed) ended with this mail.
        const bool untaken = state_ == SmtpState::InTransaction || state_ == SmtpState::Data;
        dropSession();
        if (reused && untaken) return false;
        throw;
    }
}

void T_SMTP::closeSession() {
    sessionOpen_ = false;
    // A client says QUIT even after an error (RFC 5321 4.1.1.10); a server
    // that announced its end may have closed already, which QUIT bears.
    if (Connected())
        quit();
    else
        Disconnect();
}

void T_SMTP::dropSession() {
    sessionOpen_ = false;
    Disconnect();
}

void T_SMTP::endSession() {
    connectedAhead_ = false;
    connectFailure_ = nullptr;
    if (endHeld()) {
        // The mail whose "." is held is not sent: the connection closes without it.
        dropSession();
    } else if (sessionOpen_) {
        sessionOpen_ = false;
        quit();
    } else if (Connected()) {
        Disconnect();
    }
}

}  // namespace qc::transport
