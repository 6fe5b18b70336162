#include "Layout.h"

const std::vector<ControlLayout>& ControlLayouts() {
    static const std::vector<ControlLayout> layouts = {
#include "Layout.inc"
    };
    return layouts;
}
