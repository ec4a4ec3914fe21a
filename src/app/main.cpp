// Program entry: the application object, then the windows and the message loop.
#include "app/application.h"
#include "app/program.h"

int main(int argc, char** argv) {
    qc::app::Application app(argc, argv);
    return qc::app::runProgram(app);
}
