// The system's message font per DPI, its metrics, and the DPI itself, with
// the newer per-DPI functions looked up at run time (older Windows, Wine).
#include <windows.h>

#include <map>
#include <tuple>

#include "platform/handles.h"
#include "platform/widget_impl.h"

namespace platform {
namespace {

// One memory DC shared by all measuring and kept until the process ends. Users select their font
// and put the previous one back, so no font stays selected in it.
HDC measuring_dc() {
    static unique_hdc dc(CreateCompatibleDC(nullptr));
    return dc.get();
}

// Tries the per-DPI query first, then the system-wide one with its height scaled, and last a fixed
// 9-point Segoe UI, so callers always get a usable description.
LOGFONTW message_font(int dpi) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static auto for_dpi = system_function<ForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
    if (for_dpi && for_dpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(dpi)))
        return ncm.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        // The height belongs to the system DPI: -12 at 96 becomes -18 for 144.
        ncm.lfMessageFont.lfHeight = MulDiv(ncm.lfMessageFont.lfHeight, dpi, system_dpi());
        return ncm.lfMessageFont;
    }
    LOGFONTW lf{};
    // A negative height means character height without internal leading. 9 points at 96 DPI give
    // -12.
    lf.lfHeight = -MulDiv(9, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(lf.lfFaceName, L"Segoe UI");
    return lf;
}

}  // namespace

int system_dpi() {
    // Measured once and then kept. The fallback of 96 also keeps the value above zero for the
    // MulDiv calls that divide by it.
    static int dpi = [] {
        HDC dc = GetDC(nullptr);
        int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return d > 0 ? d : 96;
    }();
    return dpi;
}

int window_dpi(HWND h) {
    using ForWindow = UINT(WINAPI*)(HWND);
    static auto for_window = system_function<ForWindow>(L"user32.dll", "GetDpiForWindow");
    if (for_window && h) {
        UINT d = for_window(h);
        // Zero means the window was not valid; the system DPI is used then.
        if (d) return static_cast<int>(d);
    }
    return system_dpi();
}

int system_metric(int index, int dpi) {
    using ForDpi = int(WINAPI*)(int, UINT);
    static auto for_dpi = system_function<ForDpi>(L"user32.dll", "GetSystemMetricsForDpi");
    if (for_dpi) return for_dpi(index, static_cast<UINT>(dpi));
    // Scaled with rounding: 17 at 96 DPI becomes 26 at 144.
    return MulDiv(GetSystemMetrics(index), dpi, system_dpi());
}

// The cache owns the fonts, so callers must not delete the handle. With points of 0 or less the
// message font keeps its own size.
HFONT font_handle(FontSpec font, int dpi) {
    static std::map<std::tuple<int, bool, int>, unique_hfont> cache;
    auto key = std::make_tuple(font.points, font.bold, dpi);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    LOGFONTW lf = message_font(dpi);
    if (font.points > 0) lf.lfHeight = -MulDiv(font.points, dpi, 72);
    if (font.bold) lf.lfWeight = FW_BOLD;
    HFONT f = CreateFontIndirectW(&lf);
    // The stock font stays out of the cache, so the next call tries again and unique_hfont never
    // owns a handle that was not created here.
    if (!f) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    else cache.emplace(key, unique_hfont(f));
    return f;
}

FontMetrics font_metrics(HFONT font) {
    // Keyed by handle value, which holds as long as a font is not deleted and its handle given out
    // again; those from font_handle stay alive in its cache.
    static std::map<HFONT, FontMetrics> cache;
    auto it = cache.find(font);
    if (it != cache.end()) return it->second;
    FontMetrics m;
    HDC dc = measuring_dc();
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) m.line_height = tm.tmHeight;
    SIZE zero{};
    if (GetTextExtentPoint32W(dc, L"0", 1, &zero)) m.char_width = zero.cx;
    SelectObject(dc, old);
    cache.emplace(font, m);
    return m;
}

SIZE text_extent(HFONT font, std::wstring_view text) {
    HDC dc = measuring_dc();
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{};
    // GetTextExtentPoint32W measures a single line and ignores line breaks, so text with a newline
    // goes to DrawTextW. DT_CALCRECT fills in the rectangle without drawing, and DT_NOPREFIX
    // counts an ampersand as an ordinary character.
    if (text.find(L'\n') == std::wstring_view::npos) {
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
    } else {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        s = {r.right - r.left, r.bottom - r.top};
    }
    SelectObject(dc, old);
    return s;
}

}  // namespace platform
