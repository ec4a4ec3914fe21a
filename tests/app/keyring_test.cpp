// The login's password in the desktop keyring through QtKeychain. Run twice
// by CTest: inside a D-Bus session of its own with an unlocked gnome-keyring
// (the store works), and with no keyring at all (the user is asked once per
// run and the password stays in memory).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/keychain_store.h"
#include "support/fake_prompts.h"

namespace qc::app {
namespace {

bool keyringExpected() {
    const char* expected = std::getenv("QUILLCAST_KEYRING");
    return expected && std::string(expected) == "1";
}

TEST(Keyring, APasswordIsStoredReadBackAndRemoved) {
    if (!keyringExpected()) GTEST_SKIP() << "runs inside the keyring's own D-Bus session";
    KeychainStore store("Quillcast test");
    ASSERT_TRUE(store.write("ann", "smtp.x.y:587", "s3cret \xC3\xA4"));
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "s3cret \xC3\xA4");
    EXPECT_EQ(store.read("ann", "smtp.x.y:465"), std::nullopt) << "keyed by user and server";
    EXPECT_EQ(store.read("bob", "smtp.x.y:587"), std::nullopt);

    // What the page and the send job see: the keyring's password, no question.
    qc::test::FakePrompts prompts;
    Credentials credentials(store, prompts);
    EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "s3cret \xC3\xA4");
    EXPECT_TRUE(prompts.asked.empty());
    // "Remember password" off lets the keyring's copy go.
    credentials.remember = false;
    credentials.rememberChanged("ann", "smtp.x.y:587");
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), std::nullopt);
    EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "s3cret \xC3\xA4") << "kept for the run";
    ASSERT_TRUE(store.write("bob", "smtp.x.y:587", "other"));
    EXPECT_TRUE(store.remove("bob", "smtp.x.y:587"));
    EXPECT_EQ(store.read("bob", "smtp.x.y:587"), std::nullopt);
}

// The password the keyring kept from an earlier run, refused by the server:
// the run forgets it and reads the keyring no more, asks with the server's
// reply, and the keyring takes the new password once a login took it.
TEST(Keyring, ARefusedPasswordIsReplacedOnlyByOneALoginTook) {
    if (!keyringExpected()) GTEST_SKIP() << "runs inside the keyring's own D-Bus session";
    KeychainStore store("Quillcast test");
    ASSERT_TRUE(store.write("ann", "smtp.x.y:587", "old password"));
    qc::test::FakePrompts prompts;
    prompts.passwords = {std::string("typo"), std::string("new password")};
    Credentials credentials(store, prompts);
    EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "old password");
    const std::string reply = "535 5.7.8 Authentication credentials invalid";
    for (const char* typed : {"typo", "new password"}) {
        credentials.loginRefused("ann", "smtp.x.y:587", reply);
        EXPECT_EQ(credentials.known("ann", "smtp.x.y:587"), std::nullopt) << "the keyring is not read again";
        EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), typed);
        EXPECT_EQ(prompts.asked.back().text,
                  "Login refused by the server: " + reply + "\n\nPassword of ann at smtp.x.y:587:");
        EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "old password") << "no login took " << typed << " yet";
    }
    credentials.loginTaken("ann", "smtp.x.y:587");
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), "new password") << "remembered, as the old one was";
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_TRUE(store.remove("ann", "smtp.x.y:587"));
}

TEST(Keyring, WithoutAKeyringThePasswordIsAskedOncePerRun) {
    if (keyringExpected()) GTEST_SKIP() << "runs where no keyring can be reached";
    KeychainStore store("Quillcast test");
    EXPECT_FALSE(store.write("ann", "smtp.x.y:587", "secret"));
    EXPECT_EQ(store.read("ann", "smtp.x.y:587"), std::nullopt);

    qc::test::FakePrompts prompts;
    prompts.passwords = {std::string("typed secret")};
    Credentials credentials(store, prompts);
    credentials.remember = true;  // ticked, but there is no keyring to keep it
    for (int login = 0; login < 3; ++login)
        EXPECT_EQ(credentials.forLogin("ann", "smtp.x.y:587"), "typed secret");
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].kind, "password");
    EXPECT_EQ(prompts.asked[0].title, "Password");
    EXPECT_EQ(prompts.asked[0].text, "Password of ann at smtp.x.y:587:");
    // Another account is asked for on its own; a cancelled question stops the login.
    EXPECT_THROW(credentials.forLogin("bob", "smtp.x.y:587"), std::runtime_error);
    EXPECT_EQ(prompts.asked.size(), 2u);
}

}  // namespace
}  // namespace qc::app
