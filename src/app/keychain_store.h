#pragma once
// The desktop keyring (Secret Service or KWallet) through QtKeychain. Each call
// waits for its answer; a keyring that cannot be reached answers at once.
#include <QString>

#include "common/credentials.h"

namespace qc::app {

class KeychainStore : public PasswordStore {
public:
    explicit KeychainStore(QString service = "Quillcast") : service_(std::move(service)) {}

    std::optional<std::string> read(const std::string& user, const std::string& server) override;
    bool write(const std::string& user, const std::string& server, const std::string& password) override;
    bool remove(const std::string& user, const std::string& server) override;

private:
    QString service_;
};

}  // namespace qc::app
