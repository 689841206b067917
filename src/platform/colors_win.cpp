// Colours set in code, and the system's in their place under a high-contrast
// theme.
#include <windows.h>

#include <charconv>
#include <cstring>
#include <map>

#include "platform/handles.h"
#include "platform/widget_impl.h"

namespace platform {
COLORREF to_colorref(Color c) { return RGB(c.r, c.g, c.b); }

HBRUSH solid_brush(Color c) {
    static std::map<COLORREF, unique_hbrush> cache;
    COLORREF ref = to_colorref(c);
    auto it = cache.find(ref);
    if (it != cache.end()) return it->second.get();
    HBRUSH b = CreateSolidBrush(ref);
    cache.emplace(ref, unique_hbrush(b));
    return b;
}

namespace {
int g_high_contrast = -1;  // not asked yet
}

// The flags as the system keeps them in the user's registry, a decimal text.
// Workaround for Wine, whose SPI_GETHIGHCONTRAST always answers "off"; on
// Windows both agree.
bool high_contrast_in_registry() {
    wchar_t text[16] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Accessibility\\HighContrast", L"Flags", RRF_RT_REG_SZ,
                     nullptr, text, &size) != ERROR_SUCCESS)
        return false;
    char digits[16] = {};
    for (int i = 0; i < 15 && text[i] >= L'0' && text[i] <= L'9'; ++i) digits[i] = static_cast<char>(text[i]);
    unsigned long flags = 0;
    std::from_chars(digits, digits + std::strlen(digits), flags);
    return (flags & HCF_HIGHCONTRASTON) != 0;
}

bool high_contrast() {
    if (g_high_contrast < 0) {
        HIGHCONTRASTW hc{};
        hc.cbSize = sizeof hc;
        const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) &&
                        (hc.dwFlags & HCF_HIGHCONTRASTON);
        g_high_contrast = on || high_contrast_in_registry();
    }
    return g_high_contrast > 0;
}

void system_colors_changed() { g_high_contrast = -1; }

COLORREF color_or_system(const std::optional<Color>& c, int system_index) {
    return c && !high_contrast() ? to_colorref(*c) : GetSysColor(system_index);
}

HBRUSH brush_or_system(const std::optional<Color>& c, int system_index) {
    return c && !high_contrast() ? solid_brush(*c) : GetSysColorBrush(system_index);
}

}  // namespace platform
