#pragma once

#include "Unit1.h"

// Creates the window, runs the message loop until it closes, and returns 0.
// An error on the way is shown in the error box; it still returns 0.
int EntryRoutine(const AppPaths& paths);
