#pragma once

#include "form/Controls.h"

#include <string>
#include <vector>

// What typing into the window's editable lists does, the same on both faces.
// The scene, input and output lists complete what is typed: each typed
// character completes the text to the first entry that starts with it
// (case-insensitive), the completed part selected so that the next
// character replaces it, and that entry becomes the selection. Backspace and
// Delete edit without completing. Whatever was typed, the selection is the
// entry the box shows, or none. The port list completes nothing, and what is
// typed there selects nothing.

// Whether `list` completes what is typed into it.
bool CompletesTypedText(Control list);

// The first entry that starts with `prefix`, ignoring case; -1 when none
// does or the prefix is empty.
int FirstEntryStartingWith(const std::vector<std::u16string>& entries, const std::u16string& prefix);

// The entry whose text is `text`, ignoring case (the first, if several
// are); -1 when none is. A named channel's entry ("12 Camera") is shown by
// its number alone too ("12"), as the unnamed entry "12" is.
int EntryShown(const std::vector<std::u16string>& entries, const std::u16string& text);
