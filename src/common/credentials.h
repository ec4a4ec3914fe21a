#pragma once
// The password of the mail server's login. It is kept in the desktop keyring
// (behind PasswordStore) when the user lets it, otherwise in memory for the
// run only; it never goes into the settings file. When the keyring holds none
// or cannot be reached, the user is asked once per run. The keyring takes a
// password only once a login with it was taken, and a password the server
// refused is forgotten, so no later mail sends it again (which can lock the
// account at the provider). Passwords are UTF-8, the form in which a login
// sends them (RFC 4954), whatever else text is.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/prompts.h"

namespace qc {

// The desktop keyring, one password per user and server.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // Nothing when none is stored or the keyring cannot be reached.
    virtual std::optional<std::string> read(const std::string& user, const std::string& server) = 0;
    // False when the keyring cannot be reached.
    virtual bool write(const std::string& user, const std::string& server, const std::string& password) = 0;
    virtual bool remove(const std::string& user, const std::string& server) = 0;
};

class Credentials {
public:
    Credentials(PasswordStore& store, Prompts& prompts) : store_(store), prompts_(prompts) {}

    // "Remember password": the keyring keeps what is typed or asked. Off until
    // the user ticks it or the keyring is found to hold the password already,
    // so no password is stored without the user's say, in this run or a later one.
    bool remember = false;

    // What this run knows, else what the keyring holds (not after the server
    // refused the password, until a login is taken).
    std::optional<std::string> known(const std::string& user, const std::string& server);
    // Whether the keyring holds a password for them, as known reads it.
    bool inKeyring(const std::string& user, const std::string& server);
    // A password typed on the page: kept for the run, and in the keyring once
    // a login took it when remembered.
    void typed(const std::string& user, const std::string& server, const std::string& password);
    // "Remember password" switched: the keyring takes the run's password once
    // a login took it, or lets it go.
    void rememberChanged(const std::string& user, const std::string& server);
    // The sign-in with the provider, where the settings ask for one in place
    // of a password: the access token of the user's sign-in, fresh when asked
    // after the server refused the last. Set by the program; null where it
    // cannot sign in.
    std::function<std::string(const std::string& user, bool fresh)> token;

    // The password a login sends: the known one, else the one the user is asked
    // for (after a refusal the question shows the server's reply). Throws
    // std::runtime_error when the question is cancelled.
    std::string forLogin(const std::string& user, const std::string& server);
    // The server took the login with the run's password: the keyring keeps it
    // when remembered.
    void loginTaken(const std::string& user, const std::string& server);
    // The server refused the password with reply: the run forgets it.
    void loginRefused(const std::string& user, const std::string& server, const std::string& reply);

private:
    using Key = std::pair<std::string, std::string>;
    void keep(const Key& key);
    PasswordStore& store_;
    Prompts& prompts_;
    std::map<Key, std::string> run_;
    // Passwords a login took (or the keyring held): the keyring may keep them.
    std::set<Key> taken_;
    // The server's reply to the password it refused; the keyring is not read
    // for them meanwhile.
    std::map<Key, std::string> refused_;
};

}  // namespace qc
