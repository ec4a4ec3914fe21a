#pragma once
// The program entry's work after the application object exists: the prompts,
// the five windows in their order, the start-up sequence and the message loop.
// An error that escapes them is shown by the unhandled-error display.
namespace qc::app {

class Application;

// The program's exit code: 0, whatever happened.
int runProgram(Application& app);

}  // namespace qc::app
