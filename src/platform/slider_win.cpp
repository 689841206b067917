// The horizontal slider over doubles (a trackbar of 10000 steps).
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "platform/widget_impl.h"

namespace platform {
// ---- Slider --------------------------------------------------------------

Slider::Slider(Container& parent, double min, double max) : Widget(&parent) {
    Impl::create(*this, TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, 0);
    SendMessageW(hwnd(), TBM_SETRANGEMIN, FALSE, 0);
    // The control's range has to be in place before set_range below sends a position, since a
    // trackbar limits positions to its current range.
    SendMessageW(hwnd(), TBM_SETRANGEMAX, FALSE, steps);
    SendMessageW(hwnd(), TBM_SETLINESIZE, 0, steps / 100);
    SendMessageW(hwnd(), TBM_SETPAGESIZE, 0, steps / 10);
    set_range(min, max);
}

// Maps a value to the nearest step: 0.5 in a range of 0 to 2 is a quarter of the way, step 2500 of
// 10000. An empty range gives 0 and so avoids a division by zero.
int Slider::to_step(double v) const {
    if (!(max_ > min_) || !std::isfinite(v)) return 0;
    double f = (v - min_) / (max_ - min_);
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * steps));
}

void Slider::set_range(double min, double max) {
    min_ = min;
    max_ = max < min ? min : max;
    // Puts the old value through the new limits and moves the thumb, as the same value now falls
    // on another step.
    set_position(value_);
}

void Slider::set_position(double value) {
    // std::clamp would let a NaN through, because every comparison with it is false.
    if (std::isnan(value)) value = min_;
    value_ = std::clamp(value, min_, max_);
    if (hwnd()) SendMessageW(hwnd(), TBM_SETPOS, TRUE, to_step(value_));
}

bool Slider::on_reflected(Message& m) {
    if (m.id != WM_HSCROLL) return false;
    m.result = 0;
    if (LOWORD(m.wp) == TB_ENDTRACK) return true;  // the end of a move, no movement itself
    int pos = static_cast<int>(SendMessageW(hwnd(), TBM_GETPOS, 0, 0));
    // The thumb is still on the value's own step, so the exact value is kept instead of being
    // rounded to a step, and no change is fired.
    if (pos == to_step(value_)) return true;
    value_ = pos >= steps ? max_ : min_ + (max_ - min_) * pos / steps;
    fire(on_user_change, value_);
    return true;
}

Size Slider::measure() { return {scale(100), scale(26)}; }

}  // namespace platform
