#pragma once

#include <string>

// Who holds a device, as Linux tells it (ProcessNames_posix.cpp): for the
// connect button's tooltip, so that the operator knows which program to
// close.

// The name the process `pid` runs under ("picocom"), as ps shows it; empty
// when the process is gone or its name cannot be read. Bytes that could
// disturb the text shown (control characters, bad UTF-8) become '?'.
std::string ProcessName(int pid);

// A process other than this one that has the device at `realPath` open,
// found through the open files listed in /proc; 0 when none that this user
// may look at has.
int ProcessHoldingDevice(const std::string& realPath);
