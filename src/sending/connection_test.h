#pragma once
// "Test connection" on the Mail Sending page: the session steps every mail
// takes (connect, greeting, TLS, login), then QUIT.
#include <string>

#include "common/credentials.h"
#include "common/views.h"
#include "transport/tcpip.h"

namespace qc::sending {

// Hands the login the password that credentials know or ask for, and the
// token of the sign-in with the provider.
void passwordFrom(transport::T_SMTP& smtp, Credentials* credentials);

// "Connection to smtp.x.y:587 works: TLS 1.3, logged in as ann."; the
// transport's errors go to the caller.
std::string testConnection(const SettingsView& settings, Credentials* credentials);

}  // namespace qc::sending
