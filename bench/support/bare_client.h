#pragma once
// What TLS itself costs a mail on this machine: a client that does nothing
// but write the commands and the message of small mails over one session
// and read the replies, with OpenSSL's defaults, to the same sink the mail
// client's own figures use. Set beside the program's rate of TLS against
// plain, it shows how much of the difference is the program's.
#include <string>

namespace qc::bench {

// Mails a second over one session to the sink at hostname ("localhost:port"):
// with STARTTLS or plain, with pipelining (the end of each message goes with
// the next mail's commands, one round trip a mail) or one command a round
// trip. With STARTTLS the client checks the sink's certificate against the
// system's trusted ones, as the program does.
double bareClientRate(const std::string& hostname, bool startTls, bool pipelining, int mails);

}  // namespace qc::bench
