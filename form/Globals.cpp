#include "Globals.h"

#include <memory>

namespace {

std::unique_ptr<PanelGlobals>& Instance() {
    static std::unique_ptr<PanelGlobals> globals;
    return globals;
}

}  // namespace

PanelGlobals& Globals() {
    std::unique_ptr<PanelGlobals>& globals = Instance();
    if (!globals) globals = std::make_unique<PanelGlobals>();
    return *globals;
}

void ResetGlobals() {
    std::unique_ptr<PanelGlobals>& globals = Instance();
    globals.reset();  // the old port closes before the new values are built
    globals = std::make_unique<PanelGlobals>();
}
