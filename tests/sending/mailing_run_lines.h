#pragma once
// The commands of the mailing's run as lines that a test compares: the
// command's kind, then its text or number where it has one.
#include <string>

#include "sending/mailing_run.h"

namespace qc::sending::test {

using Kind = MailingRun::Command::Kind;

inline std::string kindName(Kind kind) {
    switch (kind) {
        case Kind::ShowWindow: return "show window";
        case Kind::HideWindow: return "hide window";
        case Kind::ShowMessage: return "message";
        case Kind::ShowSending: return "sending";
        case Kind::ShowCount: return "count";
        case Kind::ShowTime: return "time";
        case Kind::ShowStepTime: return "step time";
        case Kind::ShowProgress: return "bar";
        case Kind::EnableMainWindow: return "main window";
        case Kind::UpdateStatus: return "status";
        case Kind::RunLoop: return "run loop";
        case Kind::DropAhead: return "drop ahead";
        case Kind::RecheckWaits: return "recheck waits";
        case Kind::AbortMail: return "abort mail";
        case Kind::EndSession: return "end session";
        case Kind::NoteNotSent: return "journal not sent";
        case Kind::SyncJournal: return "sync journal";
        case Kind::WriteLog: return "log";
        case Kind::CountSentBeforeJob: return "counted sent before job";
        case Kind::SettleStoppedAhead: return "settle stopped ahead";
        case Kind::CountAgainstDay: return "count against day";
        case Kind::LogSent: return "log sent";
        case Kind::RemoveEntry: return "remove entry";
        case Kind::NoteSent: return "journal sent";
        case Kind::NoteMailBegins: return "journal mail begins";
        case Kind::EndJob: return "end job";
        case Kind::WaitUntil: return "wait until";
    }
    return "?";
}

inline std::string line(const MailingRun::Command& c) {
    switch (c.kind) {
        case Kind::ShowMessage:
        case Kind::ShowCount:
        case Kind::ShowTime:
        case Kind::WriteLog:
        case Kind::CountSentBeforeJob: return kindName(c.kind) + " " + c.text;
        case Kind::ShowSending:
        case Kind::ShowStepTime:
        case Kind::ShowProgress:
        case Kind::EnableMainWindow:
        case Kind::DropAhead:
        case Kind::EndJob:
        case Kind::RemoveEntry:
        case Kind::NoteNotSent: return kindName(c.kind) + " " + std::to_string(c.value);
        case Kind::WaitUntil:
            return kindName(c.kind) + " " + std::to_string(c.time) + (c.value != 0 ? " wall" : " steady");
        default: return kindName(c.kind);
    }
}

}  // namespace qc::sending::test
