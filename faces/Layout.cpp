#include "Layout.h"

const std::vector<ControlLayout>& ControlLayouts() {
    static const std::vector<ControlLayout> layouts = {
#include "Layout.inc"
    };
    return layouts;
}

bool IsSeen(const ControlLayout& layout) {
    if (!layout.visible) return false;
    if (!layout.parent) return true;
    for (const ControlLayout& box : ControlLayouts()) {
        if (box.control != *layout.parent) continue;
        return layout.x < box.x + box.width && box.x < layout.x + layout.width &&
               layout.y < box.y + box.height && box.y < layout.y + layout.height;
    }
    return true;
}
