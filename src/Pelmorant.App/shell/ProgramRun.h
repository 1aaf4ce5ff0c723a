#pragma once

namespace pelmorant {

// The program's normal run, in the system tray: checks for an X11 display (Qt runs on xcb unless
// QT_QPA_PLATFORM names another platform), reads the command line, opens the log, shows the
// tray icon and runs the camera engine until the quit (the tray's Quit, SIGTERM or SIGINT).
// Returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace pelmorant
