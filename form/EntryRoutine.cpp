#include "EntryRoutine.h"

#include "ErrorBox.h"

#include <exception>

int EntryRoutine(PanelView& view, const AppPaths& paths, const std::function<void(TForm1&)>& messageLoop) {
    std::string error;
    try {
        TForm1 form(view, paths);
        messageLoop(form);
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
    }
    view.ShowMessageBox(PanelHost::BoxIcon::Critical, ErrorBoxTitle(paths.executable), ErrorBoxText(error));
    return 0;
}
