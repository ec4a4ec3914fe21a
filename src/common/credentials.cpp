/*
 * Looks for a password in the run's map, then in the store, and asks only when both have none.
 * What is found or typed goes into the map, so later lookups for the same user and server end
 * there.
 */
#include "common/credentials.h"

#include <stdexcept>

namespace qc {

std::optional<std::string> Credentials::known(const std::string& user, const std::string& server) {
    if (const auto found = run_.find({user, server}); found != run_.end()) return found->second;
    std::optional<std::string> stored = store_.read(user, server);
    if (stored) run_[{user, server}] = *stored;
    return stored;
}

void Credentials::typed(const std::string& user, const std::string& server, const std::string& password) {
    run_[{user, server}] = password;
    if (remember) store_.write(user, server, password);
}

void Credentials::rememberChanged(const std::string& user, const std::string& server) {
    const auto found = run_.find({user, server});
    // Unticking clears only the store; the run's copy stays, so later logins need no question.
    if (!remember)
        store_.remove(user, server);
    else if (found != run_.end())
        store_.write(user, server, found->second);
}

std::string Credentials::forLogin(const std::string& user, const std::string& server) {
    if (std::optional<std::string> password = known(user, server)) return *password;
    const std::optional<std::string> answer =
        prompts_.password("Password", "Password of " + user + " at " + server + ":");
    // Nothing is recorded on a cancel, so the next login asks again.
    if (!answer) throw std::runtime_error("No password given for " + user + " at " + server);
    typed(user, server, *answer);
    return *answer;
}

}  // namespace qc
