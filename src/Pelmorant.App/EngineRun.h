#pragma once

namespace pelmorant {

// The program's run without windows: makes sure the virtual camera is installed, starts the
// camera engine on the default webcam (with the virtual camera when an installed one is usable)
// and serves until SIGTERM or SIGINT, reporting on standard error. Returns the exit code: 0
// after a stop, 1 when the engine could not start. SIGTERM and SIGINT must be blocked first.
int RunEngineUntilStopped();

}  // namespace pelmorant
