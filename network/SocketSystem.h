#pragma once

// Readies the system's sockets for their first use: Winsock on Windows
// (started once, left running until the end), nothing on POSIX. Each
// system's socket file (Socket_posix.cpp, Socket_win.cpp) defines it.
void StartSockets();
