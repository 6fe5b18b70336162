#include "Win32Panel.h"

#include "form/EntryRoutine.h"

#include <commctrl.h>
#include <windows.h>

#include <functional>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    Win32Panel panel(instance);
    const auto messageLoop = [&panel, showCommand](TForm1& form, const std::function<void()>& endForm) {
        panel.Connect(&form);
        // A logout or a shutdown ends the form before Windows ends the
        // process: the port is left free for the next program.
        panel.SetSessionEnd(endForm);
        panel.Show(showCommand);
        panel.RunMessageLoop();
        panel.SetSessionEnd(nullptr);
        panel.Connect(nullptr);
    };
    return EntryRoutine(panel, ProgramAppPaths(), messageLoop);
}
