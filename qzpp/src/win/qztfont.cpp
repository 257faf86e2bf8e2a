// TrueType fonts through the drawing layer's faces.
#include <cstring>
#include <string>

#include "qzappguard.h"
#include "qzfont.h"

namespace {

// Creates TrueType fonts through GDI and measures text with them. The constructor can load a font
// file, looks for the face, then calls remake, which builds the handle from name, size and style;
// setSize and setStyle change one field and call it again. Measuring goes through withFont, which
// lends the screen DC with the font selected. The object owns its handle and replaces it at each
// remake, so a handle copied earlier goes stale.
const char kClassName[] = "QZTTFont";

// Runs f with the screen DC holding the font.
template <class F> void withFont(win::HFONT font, F&& f) {
    win::HDC dc = win::GetDC(nullptr);
    // With a null font the DC keeps its own, and that one is measured.
    win::HGDIOBJ old = font != nullptr ? win::SelectObject(dc, font) : nullptr;
    f(dc);
    if (old != nullptr) {
        win::SelectObject(dc, old);
    }
    win::ReleaseDC(nullptr, dc);
}

win::TEXTMETRICA metrics(win::HFONT font) {
    win::TEXTMETRICA tm{};
    withFont(font, [&](win::HDC dc) { win::GetTextMetricsA(dc, &tm); });
    return tm;
}

int matchFamily(const win::LOGFONTA* lf, const win::TEXTMETRICA*, win::DWORD type,
                win::LPARAM data) {
    auto* wanted = reinterpret_cast<std::pair<const char*, bool>*>(data);
    // The face name must match in case too. Returning 0 ends the enumeration, 1 continues it.
    if ((type & win::TRUETYPE_FONTTYPE) != 0 && std::strcmp(lf->lfFaceName, wanted->first) == 0) {
        wanted->second = true;
        return 0;
    }
    return 1;
}

std::string joinPath(const char* dir, const char* base, const char* ext) {
    // A missing directory means the current one. Directory a\b with base c and extension .ttf
    // gives a/b/c.ttf.
    std::string p = dir != nullptr && *dir != '\0' ? dir : ".";
    if (p.back() != '/' && p.back() != '\\') {
        p += '/';
    }
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    return p + base + ext;
}

} // namespace

const char* QZTTFont::classID() {
    return kClassName;
}

QZTTFont::QZTTFont(const char* faceName, const char* fileBase, const char* ttfDir, const char*) {
    QZ_REQUIRE_APP("QZTTFont::QZTTFont - global instances of QZTTFont are not allowed!",
                   "QZTTFont::QZTTFont - must have an QZApp instance before creating an QZTTFont!");
    // Done before the isInstalled check, so that a face supplied by this very file is found.
    if (fileBase != nullptr && *fileBase != '\0') {
        // The font file is loaded for this process only: nothing is installed or deleted.
        win::AddFontResourceA(joinPath(ttfDir, fileBase, ".ttf").c_str());
    }
    if (faceName == nullptr || *faceName == '\0') {
        QZ_WARN_IF(true, "QZTTFont::QZTTFont - facename cannot be NULL or empty!");
    } else if (isInstalled(faceName)) {
        setName(faceName);
    } else {
        QZ_WARN_IF(true, "QZTTFont::QZTTFont - missing TrueType Font!");
    }
    // Reached even when the face was refused: setName was then not called, and CreateFontA picks a
    // substitute where name matches no font.
    size = 16;
    style = 0;
    remake();
}

QZTTFont::~QZTTFont() {
    if (handle != nullptr) {
        win::DeleteObject(handle);
    }
}

bool QZTTFont::isInstalled(const char* faceName) {
    if (faceName == nullptr) {
        return false;
    }
    std::pair<const char*, bool> wanted{faceName, false};
    win::HDC dc = win::GetDC(nullptr);
    // With a null family the system reports one font of each family, which is enough to compare
    // names.
    win::EnumFontFamiliesA(dc, nullptr, matchFamily, reinterpret_cast<win::LPARAM>(&wanted));
    win::ReleaseDC(nullptr, dc);
    return wanted.second;
}

void QZTTFont::setSize(std::int32_t n) {
    size = n;
    remake();
}

void QZTTFont::setStyle(std::int32_t s) {
    style = s;
    remake();
}

void QZTTFont::remake() {
    // A negative height asks for the character height without internal leading, so size 16 is
    // passed as -16. Weight 0 leaves the choice to the system, 700 is bold.
    win::HFONT made = win::CreateFontA(
        -size, 0, 0, 0, (style & kQZFontBold) ? 700 : 0, (style & kQZFontItalic) ? 1 : 0,
        (style & kQZFontUnderline) ? 1 : 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0, name);
    if (handle != nullptr) {
        win::DeleteObject(handle);
    }
    handle = made;
}

std::int32_t QZTTFont::getAscent() {
    return metrics(handle).tmAscent;
}

std::int32_t QZTTFont::getDescent() {
    return metrics(handle).tmDescent;
}

std::int32_t QZTTFont::getLeading() {
    return metrics(handle).tmExternalLeading;
}

std::int32_t QZTTFont::getWidth(const char* text) {
    win::SIZE s{0, 0};
    if (text != nullptr) {
        withFont(handle, [&](win::HDC dc) {
            win::GetTextExtentPointA(dc, text, static_cast<int>(std::strlen(text)), &s);
        });
    }
    return s.cx;
}

QZRect QZTTFont::getTextBounds(const char* text) {
    win::TEXTMETRICA tm{};
    QZRect r;
    withFont(handle, [&](win::HDC dc) {
        win::GetTextMetricsA(dc, &tm);
        r = QZRect(0, -tm.tmAscent, 0, tm.tmDescent);
        // Empty text must leave here: text[len - 1] below would read before the string.
        if (text == nullptr || *text == '\0') {
            return;
        }
        const int len = static_cast<int>(std::strlen(text));
        win::SIZE s{0, 0};
        win::GetTextExtentPointA(dc, text, len, &s);
        win::ABC first{};
        win::ABC last{};
        // Through a plain signed char, characters above 127 would turn into huge code points.
        const auto f = static_cast<unsigned char>(text[0]);
        const auto l = static_cast<unsigned char>(text[len - 1]);
        win::GetCharABCWidthsA(dc, f, f, &first);
        win::GetCharABCWidthsA(dc, l, l, &last);
        // The bearings trim or widen the advance width: extent 50, first abcA 1 and last abcC -2
        // give left 1 and right 52, covering the overhang.
        r.left = first.abcA;
        r.right = s.cx - last.abcC;
    });
    return r;
}
