#pragma once

namespace combicalc {

// Starts the desktop program; returns the process exit status.
int RunDesktop(int argc, char** argv);

}  // namespace combicalc
