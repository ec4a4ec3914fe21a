#pragma once
// Whole-file reads and safe saves. Paths use "/"; a bare name resolves against
// the working directory.
#include <optional>
#include <string>
#include <string_view>

namespace qc {

// A regular file: a folder, FIFO or device in its place is none.
bool fileExists(const std::string& path);
// The file's bytes, or nothing when it cannot be opened or is no regular file.
std::optional<std::string> tryReadFile(const std::string& path);
// The file's bytes; throws FileError "Cannot open file %s".
std::string readFile(const std::string& path);
// Writes a temporary file beside the target and renames it over the target,
// so a failed save leaves the old file whole. Throws FileError with
// createError's text when the file cannot be created, "Unable to write to %s"
// when writing fails.
enum class CreateError { CannotCreate, UnableToWrite };
void writeFileSafely(const std::string& path, std::string_view data,
                     CreateError createError = CreateError::CannotCreate);
std::string workingDirectory();
// The working directory joined with a bare file name.
std::string inWorkingDirectory(const std::string& name);
// Appends ext (with its dot) when the path holds no "." at all.
std::string withDefaultExtension(const std::string& path, const std::string& ext);

}  // namespace qc
