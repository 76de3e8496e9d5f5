// Linux entry of the game: parses the command line and runs the frame loop.
#include "app/Launcher.h"

int main(int argc, char** argv) { return app::runLauncher(argc, argv); }
