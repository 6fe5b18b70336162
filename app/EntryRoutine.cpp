/*
 * Holds the window while the event loop runs; unwinding destroys it before an error box opens.
 */
#include "EntryRoutine.h"

#include "ErrorBox.h"

#include <QApplication>

#include <exception>
#include <memory>

int EntryRoutine(const AppPaths& paths) {
    try {
        const auto form = std::make_unique<TForm1>(paths);
        form->show();
        QApplication::exec();
    } catch (const PanelError& error) {
        // Caught before its base std::exception, so the QString skips the local 8-bit conversion.
        ShowErrorBox(error.message());
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox(QString());
    }
    return 0;
}
