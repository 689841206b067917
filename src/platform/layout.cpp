#include "platform/layout.h"

namespace platform::layout {
Size stack_natural(std::span<const StackItem>) { return {}; }
std::vector<Rect> stack_arrange(std::span<const StackItem> items, Size) { return std::vector<Rect>(items.size()); }
Size grid_natural(std::span<const GridItem>) { return {}; }
std::vector<Rect> grid_arrange(std::span<const GridItem> items) { return std::vector<Rect>(items.size()); }
int scale_px(int px96, int dpi) { return static_cast<int>((static_cast<long long>(px96) * dpi + 48) / 96); }
Pad scale_pad(const Pad& p, int dpi) {
    return {scale_px(p.left, dpi), scale_px(p.top, dpi), scale_px(p.right, dpi), scale_px(p.bottom, dpi)};
}
}  // namespace platform::layout
