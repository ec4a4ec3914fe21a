/*
 * Checks the file helpers on path strings and on real temporary folders: how a name gets its
 * extension, what a save leaves behind when it fails, and where a bare name is looked up.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/file_error.h"
#include "support/temp_dir.h"

namespace qc {
namespace {

TEST(Files, ExtensionIsAddedOnlyWhenThePathHasNoDotAtAll) {
    EXPECT_EQ(withDefaultExtension("/home/ann/list", ".qcg"), "/home/ann/list.qcg");
    EXPECT_EQ(withDefaultExtension("/home/ann/list.txt", ".qcg"), "/home/ann/list.txt");
    // The dot in the folder "ann.b" counts too, so "list" stays without an extension.
    EXPECT_EQ(withDefaultExtension("/home/ann.b/list", ".qcg"), "/home/ann.b/list");
}

TEST(Files, AFailedSaveLeavesTheOldFileWhole) {
    test::TempDir dir;
    dir.write("keep.txt", "old");
    writeFileSafely(dir.file("keep.txt"), "new");
    EXPECT_EQ(dir.read("keep.txt"), "new");
    ::chmod(dir.path().c_str(), 0500);
    if (::geteuid() != 0) {  // root writes anywhere
        // Mode 0500 forbids creating or renaming anything in the folder, though keep.txt itself
        // stays writable.
        EXPECT_THROW(writeFileSafely(dir.file("keep.txt"), "lost"), FileError);
        EXPECT_EQ(dir.read("keep.txt"), "new");
    }
    ::chmod(dir.path().c_str(), 0700);
}

TEST(Files, BareNamesResolveAgainstTheWorkingDirectory) {
    test::TempDir dir;
    dir.enter();
    EXPECT_EQ(inWorkingDirectory("Quillcast.ini"), workingDirectory() + "/Quillcast.ini");
    // The same missing file gives an empty result here but an exception from readFile.
    EXPECT_FALSE(tryReadFile("Quillcast.ini").has_value());
    EXPECT_THROW(readFile("Quillcast.ini"), FileError);
}

}  // namespace
}  // namespace qc
