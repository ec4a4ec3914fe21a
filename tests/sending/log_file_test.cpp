/*
 * Checks that WriteLine appends one CR LF ended line at a time to the file named in LogFile, byte
 * for byte, and reports a failed write as EInOutError. The log object gets its name after
 * construction, and a relative name is resolved in the current folder, which is why some tests
 * enter their temporary folder first. An empty name turns logging off.
 */
#include "sending/log_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"

namespace qc::sending {
namespace {

TEST(LogFile, AppendsLinesWithCrLfCreatingTheFile) {
    test::TempDir dir;
    dir.enter();
    TLogFile log;
    log.LogFile = "Quillcast.log";
    log.WriteLine("Subject: Hello");
    // Complete on disk after each line, without any file held open.
    EXPECT_EQ(dir.read("Quillcast.log"), "Subject: Hello\r\n");
    log.WriteLine("Send: Ann <ann@example.org>");
    log.WriteLine("");
    EXPECT_EQ(dir.read("Quillcast.log"), "Subject: Hello\r\nSend: Ann <ann@example.org>\r\n\r\n");
}

TEST(LogFile, KeepsWhatIsThereAndAppends) {
    test::TempDir dir;
    dir.write("old.log", "earlier\r\n");
    TLogFile log;
    log.LogFile = dir.file("old.log");
    // A lone 0xE9 is not valid UTF-8, so this also shows that bytes are written unconverted.
    log.WriteLine("Send: x\xE9");
    EXPECT_EQ(dir.read("old.log"), "earlier\r\nSend: x\xE9\r\n");
}

TEST(LogFile, EmptyNameDoesNothing) {
    test::TempDir dir;
    dir.enter();
    TLogFile log;
    EXPECT_NO_THROW(log.WriteLine("Subject: x"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LogFile, FailureRaisesTheSystemsTextForItsCode) {
    test::TempDir dir;
    TLogFile log;
    // WriteLine creates a file but not its folder.
    log.LogFile = dir.file("missing/Quillcast.log");
    try {
        log.WriteLine("Subject: x");
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, ENOENT);
        EXPECT_STREQ(e.what(), std::strerror(ENOENT));
    }
    log.LogFile = dir.path();  // a folder cannot be opened for writing
    EXPECT_THROW(log.WriteLine("Subject: x"), EInOutError);
}

}  // namespace
}  // namespace qc::sending
