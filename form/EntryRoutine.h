#pragma once

#include "PanelView.h"
#include "Unit1.h"

#include <functional>

// Builds the form over `view` and hands it to `messageLoop`, which shows the
// window and returns when it is closed. An error on the way is shown in the
// error box, and the window is then never shown. Returns 0 either way.
int EntryRoutine(PanelView& view, const AppPaths& paths, const std::function<void(TForm1&)>& messageLoop);
// The same, with a way for the message loop to end the form before it
// returns itself (`endForm`: the form goes at once, as it goes after the
// loop; later calls do nothing): for a window that Windows may end as soon
// as the session's end has been handled.
int EntryRoutine(PanelView& view, const AppPaths& paths,
                 const std::function<void(TForm1&, const std::function<void()>& endForm)>& messageLoop);
