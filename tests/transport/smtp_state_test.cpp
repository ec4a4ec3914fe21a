// The session's states: each row a transcript against the scripted server
// and the state after each step of the client, and the login's mechanism as
// chosen from a server's AUTH list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/smtp_script_server.h"
#include "transport/tcpip.h"

namespace qc::transport::states {
namespace {

using namespace qc::test;
using ::testing::IsEmpty;
using Steps = std::vector<SmtpStep>;
using State = SmtpState;

const Steps kGreeting{reply("220 test ESMTP"), expect("EHLO pc1.x.y"), reply("250 hello")};
const Steps kPipelining{reply("220 test ESMTP"), expect("EHLO pc1.x.y"), reply("250-hello"),
                        reply("250 PIPELINING")};
const Steps kLoginGreeting{reply("220 test ESMTP"),       expect("EHLO pc1.x.y"), reply("250-hello"),
                           reply("250 AUTH LOGIN PLAIN"), expect("AUTH PLAIN *"), reply("235 ok")};
const Steps kQuit{expect("QUIT"), reply("221 bye")};

// A pipelined group: its envelope, then the replies to it.
Steps envelope(const std::string& to) {
    return {expect("MAIL FROM:<ann@x.y>"), expect("RCPT TO:<" + to + ">"), expect("DATA")};
}
// The same envelope in lock-step, each command answered, then the data.
Steps mailTo(const std::string& to, const std::string& endReply = "250 queued") {
    Steps steps;
    const char* const answers[] = {"250 ok", "250 ok", "354 go"};
    for (std::size_t i = 0; i < 3; ++i) steps = steps + Steps{envelope(to)[i], reply(answers[i])};
    return steps + Steps{data(), reply(endReply)};
}
const Steps kGo{reply("250 ok"), reply("250 ok"), reply("354 go"), data()};

struct Step {
    const char* does;
    std::function<void(T_SMTP&)> act;  // may raise: the state after it still counts
    State after;
};

void mail(T_SMTP& smtp, const char* to, bool holdEnd = false) {
    smtp.EnvelopeRecipients = {to};
    smtp.HoldEnd = holdEnd;
    smtp.Execute();
}

struct StateCase {
    const char* name;
    Steps script;
    bool keep;  // KeepSession
    std::vector<Step> steps;
};

class SessionStates : public ::testing::TestWithParam<StateCase> {
protected:
    ScopedMachine host_{{.hostName = [] { return std::string("pc1.x.y"); }}};
};

TEST_P(SessionStates, EachStepLeavesTheSessionInItsState) {
    const StateCase& c = GetParam();
    SmtpScriptServer server(c.script);
    T_SMTP smtp;
    smtp.Hostname = server.hostname();
    smtp.Security = secNone;
    smtp.KeepSession = c.keep;
    smtp.TransferTimeout = 5000;
    smtp.EnvelopeSender = "Ann Smith <ann@x.y>";
    smtp.MessageLines = {"Subject: Hi", "", "Hello"};
    std::vector<State> atData;
    smtp.OnDataBegins = [&] { atData.push_back(smtp.state()); };
    EXPECT_EQ(smtp.state(), State::Ended);
    for (const Step& step : c.steps) {
        try {
            step.act(smtp);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(smtp.state(), step.after) << step.does;
    }
    server.finish();
    EXPECT_THAT(server.mismatches(), IsEmpty());
    for (const State s : atData) EXPECT_EQ(s, State::Data) << "the server waits for the data";
}

const auto open = [](T_SMTP& s) { s.openSession(); };
const auto transfer = [](T_SMTP& s) {
    s.EnvelopeRecipients = {"b@x.y"};
    s.transfer();
};
const auto quit = [](T_SMTP& s) { s.quit(); };
const auto endSession = [](T_SMTP& s) { s.endSession(); };

INSTANTIATE_TEST_SUITE_P(
    Transcripts, SessionStates,
    ::testing::Values(
        StateCase{"StepByStep",
                  kGreeting + mailTo("b@x.y") + kQuit,
                  false,
                  {{"open", open, State::Greeted},
                   {"transfer", transfer, State::Greeted},
                   {"quit", quit, State::Ended}}},
        StateCase{"LoggedIn",
                  kLoginGreeting + kQuit,
                  false,
                  {{"open with a login",
                    [](T_SMTP& s) {
                        s.User = "ann";
                        s.OnPassword = [] { return std::string("secret"); };
                        s.openSession();
                    },
                    State::Authenticated},
                   {"quit", quit, State::Ended}}},
        StateCase{"OwnConnectionPerMail",
                  kGreeting + mailTo("b@x.y") + kQuit,
                  false,
                  {{"a mail", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Ended}}},
        StateCase{"RefusedRecipientLeavesItsTransactionForRset",
                  kGreeting +
                      Steps{expect("MAIL FROM:<ann@x.y>"), reply("250 ok"), expect("RCPT TO:<gone@x.y>"),
                            reply("550 no such user")} +
                      Steps{expect("RSET"), reply("250 reset")} + mailTo("b@x.y") + kQuit,
                  true,
                  {{"refused", [](T_SMTP& s) { mail(s, "gone@x.y"); }, State::InTransaction},
                   {"the next mail", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Greeted},
                   {"end", endSession, State::Ended}}},
        StateCase{"RefusedEndOfData",
                  kGreeting + mailTo("a@x.y", "554 rejected") + Steps{expect("RSET"), reply("250 reset")} +
                      mailTo("b@x.y") + kQuit,
                  true,
                  {{"refused at its end", [](T_SMTP& s) { mail(s, "a@x.y"); }, State::EndSent},
                   {"the next mail", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Greeted},
                   {"end", endSession, State::Ended}}},
        StateCase{"ServerClosingEndsTheSession",
                  kGreeting + Steps{expect("MAIL FROM:<ann@x.y>"), reply("421 closing")} + kQuit,
                  true,
                  {{"421", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Ended}}},
        StateCase{"HeldEndSentAlone",
                  kPipelining + envelope("a@x.y") + kGo + Steps{reply("250 queued")} + kQuit,
                  true,
                  {{"held", [](T_SMTP& s) { mail(s, "a@x.y", true); }, State::EndHeld},
                   {"sent alone", [](T_SMTP& s) { s.sendHeldEnd(); }, State::Greeted},
                   {"end", endSession, State::Ended}}},
        StateCase{"HeldEndCarriedByTheNextGroup",
                  kPipelining + envelope("a@x.y") + kGo + envelope("b@x.y") + Steps{reply("250 queued a")} +
                      kGo + Steps{reply("250 queued b")} + kQuit,
                  true,
                  {{"held", [](T_SMTP& s) { mail(s, "a@x.y", true); }, State::EndHeld},
                   {"carried", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Greeted},
                   {"end", endSession, State::Ended}}},
        StateCase{"RefusedHeldEndEndsTheSession",
                  kPipelining + envelope("a@x.y") + kGo + envelope("b@x.y") +
                      Steps{reply("554 rejected"), reply("250 ok"), reply("250 ok"), reply("354 go")},
                  true,
                  {{"held", [](T_SMTP& s) { mail(s, "a@x.y", true); }, State::EndHeld},
                   {"its end refused", [](T_SMTP& s) { mail(s, "b@x.y"); }, State::Ended}}},
        StateCase{"EndSessionDropsAHeldEnd",
                  kPipelining + envelope("a@x.y") + Steps{reply("250 ok"), reply("250 ok"), reply("354 go")},
                  true,
                  {{"held", [](T_SMTP& s) { mail(s, "a@x.y", true); }, State::EndHeld},
                   {"end", endSession, State::Ended}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    std::vector<std::string> offered;
    bool token;
    const char* chosen;  // "" for none
};

TEST(LoginMechanism, ChosenFromTheServersList) {
    const std::vector<ChoiceCase> cases{
        {{"LOGIN", "PLAIN"}, false, "PLAIN"},
        {{"login"}, false, "LOGIN"},
        {{"CRAM-MD5", "LOGIN"}, false, "LOGIN"},
        {{"XOAUTH2", "OAUTHBEARER"}, false, ""},
        {{"CRAM-MD5"}, false, ""},
        {{}, false, ""},
        {{"PLAIN", "XOAUTH2", "OAUTHBEARER"}, true, "OAUTHBEARER"},
        {{"PLAIN", "xoauth2"}, true, "XOAUTH2"},
        {{"PLAIN", "LOGIN"}, true, ""},
        {{"OAUTHBEARER2"}, true, ""},
    };
    for (const ChoiceCase& c : cases) {
        const SaslMechanism* mechanism = chooseMechanism(c.offered, c.token);
        EXPECT_EQ(mechanism ? std::string(mechanism->name()) : std::string(), c.chosen)
            << ::testing::PrintToString(c.offered) << (c.token ? " with a token" : " with a password");
        EXPECT_TRUE(!mechanism || mechanism->takesToken() == c.token);
    }
}

}  // namespace
}  // namespace qc::transport::states
