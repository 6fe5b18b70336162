#include "EntryRoutine.h"

#include "ErrorBox.h"

#include <exception>
#include <optional>

int EntryRoutine(PanelView& view, const AppPaths& paths, const std::function<void(TForm1&)>& messageLoop) {
    return EntryRoutine(view, paths,
                        [&messageLoop](TForm1& form, const std::function<void()>&) { messageLoop(form); });
}

int EntryRoutine(PanelView& view, const AppPaths& paths,
                 const std::function<void(TForm1&, const std::function<void()>& endForm)>& messageLoop) {
    std::string error;
    try {
        std::optional<TForm1> form;
        form.emplace(view, paths);
        messageLoop(*form, [&form] { form.reset(); });
        return 0;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
    }
    view.ShowMessageBox(PanelHost::BoxIcon::Critical, ErrorBoxTitle(paths.executable), ErrorBoxText(error));
    return 0;
}
