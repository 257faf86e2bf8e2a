// The system's stock font.
#include <cstring>

#include "qzappguard.h"
#include "qzfont.h"

namespace {

// Wraps the system's stock font as a font object and measures it on the screen DC. The constructor
// fetches the shared handle; the size is worked out at the first request and kept, while the other
// measures are asked of the system at each call. Measuring selects the font, reads, and puts the
// old font back before the DC is released.
const char kClassName[] = "QZSysFont";

win::TEXTMETRICA metrics(win::HFONT font) {
    win::TEXTMETRICA tm{};
    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::GetTextMetricsA(dc, &tm);
    win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    return tm;
}

} // namespace

const char* QZSysFont::classID() {
    return kClassName;
}

QZSysFont::QZSysFont() {
    QZ_REQUIRE_APP("QZSysFont::QZSysFont - global instances of QZSysFont are not allowed!",
                   "QZSysFont::QZSysFont - must have an QZApp instance before creating an "
                   "QZSysFont!");
    handle = static_cast<win::HFONT>(win::GetStockObject(win::SYSTEM_FONT));
    setName("System font");
    style = 0;
}

std::int32_t QZSysFont::getSize() {
    if (!measured) {
        const win::TEXTMETRICA tm = metrics(handle);
        // An ascent of 13, a descent of 3 and a leading of 0 give a size of 16.
        size = tm.tmAscent + tm.tmDescent + tm.tmExternalLeading;
        measured = true;
    }
    return size;
}

QZSysFont::~QZSysFont() = default; // the stock font is never deleted

std::int32_t QZSysFont::getAscent() {
    return metrics(handle).tmAscent;
}
std::int32_t QZSysFont::getDescent() {
    return metrics(handle).tmDescent;
}
std::int32_t QZSysFont::getLeading() {
    return metrics(handle).tmExternalLeading;
}

std::int32_t QZSysFont::getWidth(const char* text) {
    win::SIZE s{0, 0};
    if (text != nullptr) {
        win::HDC dc = win::GetDC(nullptr);
        win::HGDIOBJ old = win::SelectObject(dc, handle);
        win::GetTextExtentPointA(dc, text, static_cast<int>(std::strlen(text)), &s);
        win::SelectObject(dc, old);
        win::ReleaseDC(nullptr, dc);
    }
    return s.cx;
}

// The baseline lies at y = 0, so the top is negative: ascent 13 and descent 3 give -13 and 3. Null
// text keeps this height with no width.
QZRect QZSysFont::getTextBounds(const char* text) {
    const win::TEXTMETRICA tm = metrics(handle);
    return QZRect(0, -tm.tmAscent, text != nullptr ? getWidth(text) : 0, tm.tmDescent);
}
