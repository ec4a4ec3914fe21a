/*
 * Decides which password a login sends and when the keyring may store it. forLogin takes a known
 * password or asks for one, and the caller then reports the outcome through loginTaken or
 * loginRefused. Those reports move the key between taken_ and refused_, which govern writing to
 * and reading from the keyring.
 */
#include "common/credentials.h"

#include <stdexcept>

namespace qc {

std::optional<std::string> Credentials::known(const std::string& user, const std::string& server) {
    const Key key{user, server};
    // Looked up before refused_, so a password typed after a refusal is used although the refusal
    // still stands.
    if (const auto found = run_.find(key); found != run_.end()) return found->second;
    if (refused_.count(key)) return std::nullopt;
    std::optional<std::string> stored = store_.read(user, server);
    if (stored) {
        // Remembered in an earlier run: the password that replaces it is remembered too.
        remember = true;
        run_[key] = *stored;
        taken_.insert(key);
    }
    return stored;
}

bool Credentials::inKeyring(const std::string& user, const std::string& server) {
    return !refused_.count({user, server}) && store_.read(user, server).has_value();
}

void Credentials::keep(const Key& key) {
    const auto found = run_.find(key);
    // All three must hold: remembering is on, the run has a password, and a login took that very
    // password.
    if (remember && found != run_.end() && taken_.count(key))
        store_.write(key.first, key.second, found->second);
}

void Credentials::typed(const std::string& user, const std::string& server, const std::string& password) {
    const Key key{user, server};
    // A different password loses the mark its predecessor earned; retyping the same one keeps it.
    if (const auto found = run_.find(key); found == run_.end() || found->second != password)
        taken_.erase(key);
    run_[key] = password;
}

void Credentials::rememberChanged(const std::string& user, const std::string& server) {
    if (!remember)
        store_.remove(user, server);
    else
        keep({user, server});
}

std::string Credentials::forLogin(const std::string& user, const std::string& server) {
    if (std::optional<std::string> password = known(user, server)) return *password;
    std::string question = "Password of " + user + " at " + server + ":";
    if (const auto refusal = refused_.find({user, server}); refusal != refused_.end())
        question = "Login refused by the server: " + refusal->second + "\n\n" + question;
    const std::optional<std::string> answer = prompts_.password("Password", question);
    if (!answer) throw std::runtime_error("No password given for " + user + " at " + server);
    typed(user, server, *answer);
    return *answer;
}

void Credentials::loginTaken(const std::string& user, const std::string& server) {
    const Key key{user, server};
    refused_.erase(key);
    // Marked before keep, which writes nothing for an unmarked key.
    if (run_.count(key)) taken_.insert(key);
    keep(key);
}

void Credentials::loginRefused(const std::string& user, const std::string& server, const std::string& reply) {
    const Key key{user, server};
    // Has to go, as known would otherwise return it before looking at refused_.
    run_.erase(key);
    taken_.erase(key);
    refused_[key] = reply;
}

}  // namespace qc
