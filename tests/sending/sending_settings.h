#pragma once
// The settings a send test starts from: the program's defaults, with a server
// and sender filled in.
#include "support/fake_settings.h"

namespace qc::sending::test {

inline qc::test::FakeSettings sendingSettings() {
    qc::test::FakeSettings s;
    s.values[setting::Mail::Server] = "127.0.0.1";
    s.values[setting::Mail::FromName] = "Quill Sender";
    s.values[setting::Mail::FromMail] = "me@example.org";
    return s;
}

}  // namespace qc::sending::test
