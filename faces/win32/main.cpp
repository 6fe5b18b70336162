#include "Win32Panel.h"

#include "form/EntryRoutine.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    Win32Panel panel(instance);
    return EntryRoutine(panel, ProgramAppPaths(), [&panel, showCommand](TForm1& form) {
        panel.Connect(&form);
        panel.Show(showCommand);
        panel.RunMessageLoop();
        panel.Connect(nullptr);
    });
}
