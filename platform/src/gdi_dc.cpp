// Device contexts, GDI objects, palettes and colour resolution.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <strings.h>

#include "gdi_internal.h"
#include "win/screen.h"
#include "win/user.h"

namespace win {
namespace {

// Allocated once and not deleted, so the set still works while other static objects are being
// destroyed. newDC adds a handle and freeDC removes it.
std::unordered_set<HDC>& liveDCs() {
    static auto* s = new std::unordered_set<HDC>;
    return *s;
}

// Window DCs keep their state (clip, palette, objects) between GetDC and the next GetDC.
std::unordered_map<HWND, HDC>& windowDCs() {
    // The null key holds the shared DC that GetDC(nullptr) hands out, which is why destroyScreenDC
    // looks up nullptr here before it frees anything.
    static auto* m = new std::unordered_map<HWND, HDC>;
    return *m;
}

template <class T> T* makeStock(T* obj) {
    obj->stock = true;
    return obj;
}

// One set of shared objects, built on the first call of stock(). Many DCs can hold the same object
// at once, so a selection count above one is normal for these.
struct Stock {
    BrushObject* white = makeStock(new BrushObject(0xFFFFFF));
    BrushObject* black = makeStock(new BrushObject(0x000000));
    BrushObject* null = makeStock(new BrushObject(0, true));
    PenObject* whitePen = makeStock(new PenObject(PS_SOLID, 1, 0xFFFFFF));
    PenObject* blackPen = makeStock(new PenObject(PS_SOLID, 1, 0x000000));
    PenObject* nullPen = makeStock(new PenObject(PS_NULL, 1, 0));
    PaletteObject* palette = nullptr;
    BitmapObject* bitmap = nullptr; // the 1x1 monochrome bitmap of a new memory DC
    Stock() {
        palette = makeStock(new PaletteObject);
        // The static colours are packed into entries 0 to 19 here, so an index into this palette
        // is not a hardware palette position.
        palette->entries.resize(20);
        for (int i = 0; i < 20; ++i) {
            palette->entries[i] = kStaticColors[i];
            palette->entries[i].peFlags = 0;
        }
        bitmap = makeStock(new BitmapObject);
        bitmap->width = bitmap->height = 1;
        bitmap->bpp = 1;
        // One pixel of one bit still takes a full 32-bit row: (1 * 1 + 31) / 32 * 4 = 4 bytes.
        bitmap->pitch = 4;
        bitmap->storage.assign(4, 0);
        bitmap->numColors = 2;
        bitmap->colors[1] = RGBQUAD{255, 255, 255, 0};
    }
};

Stock& stock() {
    static Stock* s = new Stock;
    return *s;
}

// Returns a reference so that callers can replace the selected object in place. An unknown type
// yields a shared dummy slot that is set to null on each such request, so reading it gives null
// and GetCurrentObject needs no check of its own.
HGDIOBJ& slotFor(HDC dc, int type) {
    static HGDIOBJ none = nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->objects[HDC__::BitmapSlot];
    case OBJ_BRUSH:
        return dc->objects[HDC__::BrushSlot];
    case OBJ_PEN:
        return dc->objects[HDC__::PenSlot];
    case OBJ_FONT:
        return dc->objects[HDC__::FontSlot];
    case OBJ_PAL:
        return dc->objects[HDC__::PaletteSlot];
    default:
        none = nullptr;
        return none;
    }
}

// Keeps the selection counts in step with the slots, so slots must be changed through here and not
// assigned directly. Selecting the object that is already in the slot takes the count down and up
// again, leaving it unchanged. A null obj just empties the slot, and neither object is freed.
void selectInto(HGDIOBJ& slot, HGDIOBJ obj) {
    if (slot != nullptr) {
        --slot->selections;
    }
    slot = obj;
    if (obj != nullptr) {
        ++obj->selections;
    }
}

HDC newDC(HDC__::Kind kind) {
    HDC dc = new HDC__;
    dc->kind = kind;
    Stock& s = stock();
    selectInto(slotFor(dc, OBJ_BRUSH), s.white);
    selectInto(slotFor(dc, OBJ_PEN), s.blackPen);
    selectInto(slotFor(dc, OBJ_PAL), s.palette);
    selectInto(slotFor(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    // A window DC gets no bitmap because dcTarget sends its drawing to the screen. A memory DC
    // needs one from the start, since its bitmap is its drawing surface.
    if (kind == HDC__::Kind::Memory) {
        selectInto(slotFor(dc, OBJ_BITMAP), s.bitmap);
    }
    liveDCs().insert(dc);
    return dc;
}

// Empties every slot before the delete so that the objects' selection counts drop. Without this a
// bitmap would stay counted as selected, and SelectObject would refuse to put it into another DC.
// An entry in windowDCs is left alone; the caller has to remove it.
void freeDC(HDC dc) {
    for (int type : {OBJ_BITMAP, OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_PAL}) {
        selectInto(slotFor(dc, type), nullptr);
    }
    liveDCs().erase(dc);
    delete dc;
}

COLORREF rgbOf(const PALETTEENTRY& e) {
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Squared distance, which orders colours the same way as the real distance without a square root.
// The largest value, black to white, is 3 * 255 * 255 = 195075 and fits easily in an int.
int distance(COLORREF a, COLORREF b) {
    const int dr = int(GetRValue(a)) - int(GetRValue(b));
    const int dg = int(GetGValue(a)) - int(GetGValue(b));
    const int db = int(GetBValue(a)) - int(GetBValue(b));
    return dr * dr + dg * dg + db * db;
}

} // namespace

// Gives the screen position of the client area's corner and the part of it that can be drawn on,
// in screen coordinates. False means that hwnd is not a window. A hidden or fully covered window
// returns true with an empty region, so it can still have a DC.
bool windowDrawArea(HWND hwnd, POINT& origin, Region& visible) {
    if (hwnd == nullptr) {
        origin = POINT{0, 0};
        visible.setRect(0, 0, screen().width, screen().height);
        return true;
    }
    if (!IsWindow(hwnd)) {
        return false;
    }
    // The client area on the screen, inside the client areas of the window's parents (not of an
    // owner), less the windows that lie over it: siblings above a window that clips its
    // siblings (top-level windows always do), and the children of a window that clips them.
    RECT client{};
    GetClientRect(hwnd, &client);
    origin = POINT{0, 0};
    ClientToScreen(hwnd, &origin);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. With the
    // origin at 100,50 and a client area of 200 by 80, the region runs from 100,50 to 300,130.
    visible.setRect(origin.x, origin.y, origin.x + client.right, origin.y + client.bottom);
    if (!IsWindowVisible(hwnd)) {
        visible.setEmpty();
        return true;
    }
    auto styleOf = [](HWND w) { return static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)); };
    auto coverBy = [&visible](HWND w) {
        RECT r{};
        if (IsWindowVisible(w) && GetWindowRect(w, &r)) {
            visible.subtract(r);
        }
    };
    if ((styleOf(hwnd) & WS_CLIPCHILDREN) != 0) {
        for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            coverBy(c);
        }
    }
    // Climbs from the window to its top-level ancestor. Each level first loses the windows above
    // it in the stacking order and is then cut to the parent's client area, because whatever
    // covers or crops an ancestor also affects the window. The climb ends early once nothing is
    // left to see.
    for (HWND w = hwnd; w != nullptr && !visible.empty();) {
        const DWORD style = styleOf(w);
        const bool child = (style & WS_CHILD) != 0;
        if (!child || (style & WS_CLIPSIBLINGS) != 0) {
            for (HWND s = GetWindow(w, GW_HWNDPREV); s != nullptr; s = GetWindow(s, GW_HWNDPREV)) {
                coverBy(s);
            }
        }
        // Stopping here, before GetParent, is what keeps owners out of it: for an owned top-level
        // window that call would return the owner.
        if (!child) {
            break;
        }
        HWND p = GetParent(w);
        if (p != nullptr) {
            RECT pc{};
            GetClientRect(p, &pc);
            POINT po{0, 0};
            ClientToScreen(p, &po);
            visible.intersect(Region(po.x, po.y, po.x + pc.right, po.y + pc.bottom));
        }
        w = p;
    }
    return true;
}

PaletteObject* defaultPaletteObject() {
    return stock().palette;
}

HDC createScreenDC() {
    return newDC(HDC__::Kind::Window);
}

void destroyScreenDC(HDC dc) {
    auto& m = windowDCs();
    auto it = m.find(nullptr);
    if (it != m.end() && it->second == dc) {
        return; // the shared DC of GetDC(nullptr) stays
    }
    if (isLiveDC(dc) && dc->kind == HDC__::Kind::Window) {
        freeDC(dc);
    }
}

// Bytes in a row padded to 32 bits. Ten pixels at 24 bits are 240 bits, which rounds up to 8 units
// of 32 bits, or 32 bytes. Zero means that the size was rejected. The width limit keeps the result
// within an int for depths up to 32, which the callers rely on when they narrow it.
std::size_t dibPitch(long long width, int bpp) {
    if (width <= 0 || bpp <= 0 || width > (std::numeric_limits<int>::max() / 32)) {
        return 0;
    }
    return static_cast<std::size_t>(((width * bpp + 31) / 32) * 4);
}

// The surface borrows the bitmap's pixels and colour table without copying them, so it must not be
// used after the bitmap is gone or its storage is resized.
Surface bitmapSurface(BitmapObject& b) {
    Surface s;
    s.bits = b.storage.data();
    s.width = b.width;
    s.height = b.height;
    s.bpp = b.bpp;
    s.pitch = b.pitch;
    s.topDown = b.topDown;
    // A one-bit bitmap that is not a DIB section is treated as plain black and white, and its
    // colour table is not consulted when pixels are converted.
    s.monoDevice = b.bpp == 1 && !b.dibSection;
    s.quads = b.colors.data();
    s.numColors = b.numColors;
    return s;
}

// Reads whichever table the surface has: palette entries for the screen, RGBQUADs for a bitmap. An
// index outside the table gives black, so callers can pass raw pixel values.
COLORREF Surface::tableColor(int i) const {
    if (i < 0 || i >= numColors) {
        return 0;
    }
    if (entries != nullptr) {
        return rgbOf(entries[i]);
    }
    return RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
}

int nearestIndex(const Surface& s, COLORREF c) {
    // Recent exact matches are remembered (checked again before use: tables change).
    struct Recent {
        const void* table;
        COLORREF color;
        int index;
    };
    thread_local Recent recent[8] = {};
    thread_local unsigned next = 0;
    const void* table = s.entries != nullptr ? static_cast<const void*>(s.entries) : s.quads;
    for (const Recent& r : recent) {
        // The table's address alone proves nothing, since its contents can change or the memory
        // can be reused, so the colour at the remembered index is compared again. The index is
        // checked first because a different table at that address may be shorter.
        if (r.table == table && r.color == c && r.index < s.numColors &&
            s.tableColor(r.index) == c) {
            return r.index;
        }
    }
    int best = 0;
    int bestDist = std::numeric_limits<int>::max();
    for (int i = 0; i < s.numColors; ++i) {
        const int d = distance(s.tableColor(i), c);
        // The strict comparison makes the scan keep the lowest index when several entries are
        // equally close. An empty table gives 0.
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0) {
                // The eight slots are overwritten in turn. Inexact results are not stored, because
                // the recheck above could not confirm them.
                recent[next++ % 8] = Recent{table, c, i};
                break;
            }
        }
    }
    return best;
}

// Turns a COLORREF into the pixel value for this surface's depth. The dc matters just for
// palette-index colours; if it is null or has no palette, the default palette is used.
DWORD colorToPixel(HDC dc, const Surface& s, COLORREF c) {
    // The high byte tells the forms apart, and the mask keeps its two low bits. Kind 1 is a
    // palette index, so 0x01000005 means entry 5; other kinds are handled as plain RGB.
    c &= 0x03FFFFFF;
    const DWORD kind = c >> 24;
    COLORREF rgb = c & 0xFFFFFF;
    int wanted = -1;
    if (kind == 1) {
        // A palette index: the colour of that entry of the DC's logical palette.
        PaletteObject* pal =
            dc != nullptr && dc->palette() != nullptr ? dc->palette() : defaultPaletteObject();
        const std::size_t i = c & 0xFFFF;
        rgb = i < pal->entries.size() ? rgbOf(pal->entries[i]) : rgbOf(pal->entries[0]);
        wanted = static_cast<int>(i);
    }
    switch (s.bpp) {
    case 1:
        // The nearer of white and black wins. Grey 128 is 48387 from white and 49152 from black,
        // so it becomes 1, while grey 127 becomes 0.
        if (s.monoDevice) {
            // Monochrome: white-ish colours are 1.
            return distance(rgb, 0xFFFFFF) < distance(rgb, 0) ? 1 : 0;
        }
        return static_cast<DWORD>(nearestIndex(s, rgb));
    case 8:
        // Keeps the requested index when the surface has the same colour at that position. A plain
        // search could return an earlier entry of the same colour, and the pixel would then follow
        // the wrong entry after a palette change.
        if (wanted >= 0 && wanted < s.numColors && s.tableColor(wanted) == rgb) {
            return static_cast<DWORD>(wanted);
        }
        return static_cast<DWORD>(nearestIndex(s, rgb));
    case 16:
        // Five bits per channel with red on top, so pure red becomes 31 << 10 = 0x7C00.
        return ((GetRValue(rgb) >> 3) << 10) | ((GetGValue(rgb) >> 3) << 5) | (GetBValue(rgb) >> 3);
    default:
        // A COLORREF has red in its low byte, while these pixels have blue there, so the two trade
        // places.
        return (DWORD(GetRValue(rgb)) << 16) | (DWORD(GetGValue(rgb)) << 8) | GetBValue(rgb);
    }
}

COLORREF pixelToColor(const Surface& s, DWORD p) {
    switch (s.bpp) {
    case 1:
        if (s.monoDevice) {
            return p ? 0xFFFFFF : 0;
        }
        return s.tableColor(static_cast<int>(p));
    case 8:
        return s.tableColor(static_cast<int>(p));
    case 16: {
        // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 |
        // 7 = 255 and 0 stays 0. A plain shift would turn white into 248.
        auto expand = [](DWORD v) { return BYTE((v << 3) | (v >> 2)); };
        return RGB(expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31));
    }
    default:
        return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
    }
}

// Looks the pointer up without reading through it, so a handle that was deleted can be tested
// here. Functions that take a DC from a caller do this before they touch its fields.
bool isLiveDC(HDC dc) {
    return dc != nullptr && liveDCs().count(dc) != 0;
}

Surface screenSurface() {
    Screen& sc = screen();
    Surface s;
    s.bits = sc.pixels.data();
    s.width = sc.width;
    s.height = sc.height;
    s.bpp = 8;
    s.pitch = sc.pitch;
    s.topDown = true;
    // Points at the live hardware palette, not a copy, so colour matching follows RealizePalette
    // at once.
    s.entries = sc.palette;
    s.numColors = 256;
    // Being set is what tells touch() that drawing on this surface has to be reported to the
    // screen.
    s.screen = &sc;
    return s;
}

namespace {
// Regions left over from finished Targets, kept for reuse so that not every drawing call has to
// build a new one. The list is per thread and therefore needs no lock.
std::vector<Region>& spareAreas() {
    thread_local std::vector<Region> spare;
    return spare;
}
} // namespace

Target::Target() {
    std::vector<Region>& spare = spareAreas();
    if (!spare.empty()) {
        area = std::move(spare.back());
        spare.pop_back();
    }
}

Target::~Target() {
    // Emptied before it goes back, because the next Target takes it as it is and must start with
    // an empty area.
    area.setEmpty();
    spareAreas().push_back(std::move(area));
}

// Works out where a DC draws: the surface, the position of the DC's 0,0 on it, and the area that
// may be written, in surface coordinates. On false, t may be partly filled in and must not be
// used. An empty area still returns true.
bool dcTarget(HDC dc, Target& t, bool withClip) {
    if (!isLiveDC(dc)) {
        return false;
    }
    if (dc->kind == HDC__::Kind::Memory) {
        if (dc->bitmap() == nullptr) {
            return false;
        }
        t.surface = bitmapSurface(*dc->bitmap());
        t.origin = POINT{0, 0};
        t.area.setRect(0, 0, t.surface.width, t.surface.height);
    } else {
        if (screen().pixels.empty()) {
            return false;
        }
        t.surface = screenSurface();
        if (!windowDrawArea(dc->hwnd, t.origin, t.area)) {
            return false;
        }
        // A window can hang over the edge of the screen. This cut keeps the area inside the pixel
        // buffer.
        t.area.intersect(Region(0, 0, t.surface.width, t.surface.height));
    }
    if (!t.surface.valid()) {
        return false;
    }
    // hasClip separates a DC with no clip, which may draw everywhere, from one whose clip is
    // empty, which may draw nowhere.
    if (withClip && dc->hasClip) {
        if (t.origin.x == 0 && t.origin.y == 0) {
            t.area.intersect(dc->clip);
        } else {
            thread_local Region moved;
            // The clip is stored relative to the DC's origin, so it follows the window when that
            // moves. A copy is shifted and the DC's own clip stays as it was: 0,0 to 10,10 with
            // the origin at 100,50 becomes 100,50 to 110,60.
            moved = dc->clip;
            moved.offset(t.origin.x, t.origin.y);
            t.area.intersect(moved);
        }
    }
    return true;
}

void touch(const Surface& s, const RECT& r) {
    if (s.screen != nullptr) {
        s.screen->markDirty(r);
    }
}

// ---- device contexts ----

HDC GetDC(HWND hwnd) {
    POINT origin;
    Region area;
    // Called just to validate the handle; the origin and area are thrown away, because dcTarget
    // works them out afresh for each use.
    if (!windowDrawArea(hwnd, origin, area)) {
        return nullptr;
    }
    auto& m = windowDCs();
    auto it = m.find(hwnd);
    if (it != m.end()) {
        return it->second;
    }
    HDC dc = newDC(HDC__::Kind::Window);
    dc->hwnd = hwnd;
    m.emplace(hwnd, dc);
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    // The DC stays with its window (and keeps its clip) until the window goes.
    return isLiveDC(dc) && dc->kind == HDC__::Kind::Window && dc->hwnd == hwnd ? 1 : 0;
}

// Called by the windowing layer when a window is destroyed.
void forgetWindowDC(HWND hwnd) {
    auto& m = windowDCs();
    auto it = m.find(hwnd);
    if (it != m.end()) {
        // The map entry has to go along with the DC. If it stayed, GetDC for a later window with
        // the same handle value would return a freed DC.
        freeDC(it->second);
        m.erase(it);
    }
}

namespace {

// The DCs of BeginPaint and WM_ERASEBKGND: one of its own per paint, over the window's client
// area and limited to its update rectangle; the window's own DC and its clip are not touched.
HDC acquirePaintDC(HWND hwnd) {
    POINT origin;
    Region area;
    // Unlike GetDC, this refuses a null window, since there is no update rectangle for the whole
    // screen.
    if (hwnd == nullptr || !windowDrawArea(hwnd, origin, area)) {
        return nullptr;
    }
    RECT update{0, 0, 0, 0};
    // FALSE asks for the rectangle without triggering an erase, which would itself request a DC
    // from here. If nothing needs painting the rectangle is empty, and with hasClip set the DC
    // then draws nothing.
    GetUpdateRect(hwnd, &update, FALSE);
    HDC dc = newDC(HDC__::Kind::Window);
    dc->hwnd = hwnd;
    dc->hasClip = true;
    dc->clip.setRect(update.left, update.top, update.right, update.bottom);
    return dc;
}

void releasePaintDC(HWND hwnd, HDC dc) {
    auto& m = windowDCs();
    auto it = m.find(hwnd);
    // A DC stored in the map belongs to the window and outlives the paint, so it is left alone
    // even if it is passed in here.
    if (isLiveDC(dc) && dc->kind == HDC__::Kind::Window && (it == m.end() || it->second != dc)) {
        freeDC(dc);
    }
}

// The comma expression runs the registration while this constant is initialised at program start,
// then yields true as its value.
[[maybe_unused]] const bool kPaintDCsInstalled =
    (setPaintDcProvider(acquirePaintDC, releasePaintDC), true);

} // namespace

namespace {
// DCs made by CreateDCA (screen DCs that DeleteDC frees).
std::unordered_set<HDC>& displayDCs() {
    static auto* s = new std::unordered_set<HDC>();
    return *s;
}

// Accepts DISPLAY or the device form with a monitor number, ignoring case. The number has to lie
// between 1 and the count of monitors.
bool namesDisplay(LPCSTR name) {
    if (!name)
        return false;
    if (strcasecmp(name, "DISPLAY") == 0)
        return true;
    constexpr char kPrefix[] = "\\\\.\\DISPLAY";
    const std::size_t n = sizeof kPrefix - 1;
    // A name no longer than the prefix has no number after it, so it is rejected along with a
    // wrong prefix.
    if (std::strlen(name) <= n || strncasecmp(name, kPrefix, n) != 0)
        return false;
    int number = 0;
    for (const char* p = name + n; *p; ++p) {
        // The limit is tested before the next digit is added, so the number cannot pass 10009 and
        // a long run of digits cannot overflow it.
        if (*p < '0' || *p > '9' || number > 1000)
            return false;
        number = number * 10 + (*p - '0');
    }
    return number >= 1 && number <= GetSystemMetrics(SM_CMONITORS);
}
} // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
    if (!namesDisplay(driver) && !namesDisplay(device))
        return nullptr;
    HDC dc = createScreenDC();
    displayDCs().insert(dc);
    return dc;
}

// The argument is ignored. The new DC holds the 1x1 monochrome bitmap, so a bitmap of the wanted
// size has to be selected before drawing, and bitmaps made compatible with the DC before that come
// out monochrome.
HDC CreateCompatibleDC(HDC) {
    return newDC(HDC__::Kind::Memory);
}

BOOL DeleteDC(HDC dc) {
    // CreateDCA's DCs are of the window kind, which the check below refuses, so they are looked
    // for first. Erasing also makes a second DeleteDC on the same handle fail. DCs from GetDC
    // return FALSE and stay alive.
    if (displayDCs().erase(dc)) {
        destroyScreenDC(dc);
        return TRUE;
    }
    if (!isLiveDC(dc) || dc->kind != HDC__::Kind::Memory) {
        return FALSE;
    }
    freeDC(dc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    if (!isLiveDC(dc) || !gdiIsLive(obj)) {
        return nullptr;
    }
    const int type = obj->objectType();
    if (type == OBJ_REGION) {
        // For a region the result is the kind of clip, packed into the handle type. It is not a
        // previous object and must not be selected back.
        const int kind = SelectClipRgn(dc, static_cast<HRGN>(obj));
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(kind));
    }
    if (type == OBJ_PAL) {
        return nullptr; // palettes go through SelectPalette
    }
    if (type == OBJ_BITMAP) {
        auto* b = static_cast<BitmapObject*>(obj);
        // A bitmap lives in one memory DC at a time.
        if (dc->kind != HDC__::Kind::Memory || (b->selections > 0 && dc->bitmap() != b)) {
            return nullptr;
        }
    }
    HGDIOBJ& slot = slotFor(dc, type);
    HGDIOBJ old = slot;
    // The old object is no longer counted by this DC but is not freed. The caller gets it back to
    // restore it later or delete it.
    selectInto(slot, obj);
    return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!isLiveDC(dc)) {
        return nullptr;
    }
    return slotFor(dc, static_cast<int>(type));
}

int SelectClipRgn(HDC dc, HRGN rgn) {
    if (!isLiveDC(dc)) {
        return ERROR;
    }
    // A null region removes the clip altogether, so the whole area can be drawn on again; an empty
    // region would block all drawing.
    if (rgn == nullptr) {
        dc->hasClip = false;
        dc->clip.setEmpty();
        return SIMPLEREGION;
    }
    Region* r = regionOf(rgn);
    if (r == nullptr) {
        return ERROR;
    }
    dc->hasClip = true;
    // The DC keeps its own copy, so later changes to the caller's region do not alter the clip.
    dc->clip = *r;
    return dc->clip.kind();
}

BOOL GdiFlush() {
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!isLiveDC(dc)) {
        return 0;
    }
    const bool screenDC = isLiveDC(dc) && dc->kind == HDC__::Kind::Window;
    // The depth that drawing really uses. For the screen, BITSPIXEL and PLANES below return the
    // reported values instead, which are set separately.
    const int bpp = screenDC ? 8 : (dc->bitmap() != nullptr ? dc->bitmap()->bpp : 1);
    switch (index) {
    case HORZRES:
        return screenDC ? screen().width : (dc->bitmap() ? dc->bitmap()->width : 0);
    case VERTRES:
        return screenDC ? screen().height : (dc->bitmap() ? dc->bitmap()->height : 0);
    case BITSPIXEL:
        return screenDC ? screen().reportedBitsPerPixel : bpp;
    case PLANES:
        return screenDC ? screen().reportedPlanes : 1;
    case NUMCOLORS:
        // For a memory DC, 1 bit gives 2 colours and 8 bits give 256; deeper bitmaps have no table
        // and return -1.
        return screenDC ? 20 : (bpp <= 8 ? 1 << bpp : -1);
    case RASTERCAPS:
        return screenDC ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return screenDC ? 256 : 0;
    case NUMRESERVED:
        return screenDC ? 20 : 0;
    case COLORRES:
        return screenDC ? 18 : 24;
    default:
        return 0;
    }
}

HGDIOBJ GetStockObject(int which) {
    Stock& s = stock();
    switch (which) {
    case WHITE_BRUSH:
        return s.white;
    case BLACK_BRUSH:
        return s.black;
    case NULL_BRUSH:
        return s.null;
    case WHITE_PEN:
        return s.whitePen;
    case BLACK_PEN:
        return s.blackPen;
    case NULL_PEN:
        return s.nullPen;
    case SYSTEM_FONT:
        return stockSystemFont();
    case DEFAULT_PALETTE:
        return s.palette;
    default:
        return nullptr;
    }
}

// There is nothing to reset, because RealizePalette compares the palette with the hardware each
// time and remembers no earlier mapping.
BOOL UnrealizeObject(HGDIOBJ obj) {
    return gdiIsLive(obj) ? TRUE : FALSE;
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
    if (!isLiveDC(dc)) {
        return CLR_INVALID;
    }
    // After the swap, c holds the previous colour, which is the return value.
    std::swap(dc->textColor, c);
    return c;
}
COLORREF GetTextColor(HDC dc) {
    return isLiveDC(dc) ? dc->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF c) {
    if (!isLiveDC(dc)) {
        return CLR_INVALID;
    }
    std::swap(dc->bkColor, c);
    return c;
}
COLORREF GetBkColor(HDC dc) {
    return isLiveDC(dc) ? dc->bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    // Zero reports failure, so an unknown mode leaves the current one in place.
    if (!isLiveDC(dc) || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    std::swap(dc->bkMode, mode);
    return mode;
}
int GetBkMode(HDC dc) {
    return isLiveDC(dc) ? dc->bkMode : 0;
}

// ---- bitmaps ----

namespace {

// Shared by the bitmap creators; returns null for a size or depth it does not support. The pixels
// start as zero. A colour table is set up here for one-bit bitmaps, and for 8 bits the caller has
// to fill it.
BitmapObject* makeBitmap(long long width, long long height, int bpp, bool topDown, bool dib) {
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24)) {
        return nullptr;
    }
    if (bpp != 1 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return nullptr;
    }
    const std::size_t pitch = dibPitch(width, bpp);
    // Dividing the limit avoids multiplying two large numbers. With a pitch of 4096, up to 524288
    // rows are accepted.
    if (pitch == 0 || static_cast<std::size_t>(height) > (std::size_t(1) << 31) / pitch) {
        return nullptr; // more than 2 GiB of pixels
    }
    auto* b = new BitmapObject;
    b->width = static_cast<int>(width);
    b->height = static_cast<int>(height);
    b->bpp = bpp;
    b->pitch = static_cast<int>(pitch);
    b->topDown = topDown;
    b->dibSection = dib;
    b->storage.assign(pitch * static_cast<std::size_t>(height), 0);
    if (bpp == 1) {
        b->numColors = 2;
        b->colors[1] = RGBQUAD{255, 255, 255, 0};
    }
    return b;
}

// The number of colour table entries in the header's DIB. At 8 bits a biClrUsed of 0 or 300 gives
// 256, and 16 gives 16; above 8 bits there are none. The upper bound keeps the copy in
// CreateDIBSection within what the depth can address.
int tableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) {
        return 0;
    }
    const int full = 1 << h.biBitCount;
    return h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full)
               ? full
               : static_cast<int>(h.biClrUsed);
}

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (info == nullptr || info->bmiHeader.biSize < 40 || info->bmiHeader.biCompression != BI_RGB ||
        usage != DIB_RGB_COLORS) {
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Widened before the sign is changed, because the most negative int has no positive
    // counterpart. A negative height means that the first row in memory is the top one.
    const long long height = h.biHeight;
    BitmapObject* b =
        makeBitmap(h.biWidth, height < 0 ? -height : height, h.biBitCount, height < 0, true);
    if (b == nullptr) {
        return nullptr;
    }
    b->numColors = tableSize(h);
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    // The table begins biSize bytes into the info, so longer headers work too. The caller must
    // supply as many entries as tableSize returns.
    for (int i = 0; i < b->numColors; ++i) {
        b->colors[i] = table[i];
    }
    if (bits != nullptr) {
        *bits = b->storage.data();
    }
    return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (planes != 1) {
        return nullptr;
    }
    BitmapObject* b = makeBitmap(width, height, static_cast<int>(bitCount), true, false);
    if (b == nullptr) {
        return nullptr;
    }
    if (bits != nullptr) {
        // Device bitmap rows are padded to 16 bits.
        const std::size_t src = ((static_cast<std::size_t>(width) * bitCount + 15) / 16) * 2;
        // Copied row by row because the two paddings differ. Ten pixels at 8 bits take 10 bytes in
        // the source and 12 in the bitmap, so one block copy would slant the image.
        for (int y = 0; y < height; ++y) {
            std::memcpy(b->storage.data() + static_cast<std::size_t>(y) * b->pitch,
                        static_cast<const BYTE*>(bits) + static_cast<std::size_t>(y) * src, src);
        }
    }
    // Takes a snapshot of the hardware palette. Later palette changes do not reach this bitmap's
    // table.
    if (b->bpp == 8) {
        b->numColors = 256;
        const Screen& sc = screen();
        for (int i = 0; i < 256; ++i) {
            b->colors[i] =
                RGBQUAD{sc.palette[i].peBlue, sc.palette[i].peGreen, sc.palette[i].peRed, 0};
        }
    }
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!isLiveDC(dc)) {
        return nullptr;
    }
    int bpp = 8;
    if (dc->kind == HDC__::Kind::Memory && dc->bitmap() != nullptr) {
        bpp = dc->bitmap()->bpp;
    }
    HBITMAP b = CreateBitmap(width, height, 1, static_cast<UINT>(bpp), nullptr);
    // Replaces the snapshot from CreateBitmap with the colours of the selected bitmap, so that
    // equal pixel values mean equal colours in both.
    if (b != nullptr && bpp <= 8 && dc->kind == HDC__::Kind::Memory && dc->bitmap() != nullptr) {
        b->colors = dc->bitmap()->colors;
        b->numColors = dc->bitmap()->numColors;
        // Passing the flag on lets the colour table functions work on the new bitmap. One-bit
        // bitmaps are left out, so they stay plain black and white.
        b->dibSection = dc->bitmap()->dibSection && bpp != 1;
    }
    return b;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (header == nullptr || header->biSize < 40) {
        return nullptr;
    }
    const long long height =
        header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
    // A DC that holds a monochrome bitmap (a new memory DC) makes monochrome bitmaps.
    int bpp = 8;
    if (isLiveDC(dc) && dc->kind == HDC__::Kind::Memory && dc->bitmap() != nullptr) {
        bpp = dc->bitmap()->bpp;
    }
    HBITMAP b = CreateBitmap(header->biWidth, static_cast<int>(height), 1, bpp, nullptr);
    if (b == nullptr) {
        return nullptr;
    }
    if ((init & CBM_INIT) != 0 && bits != nullptr && info != nullptr) {
        // The pixels are drawn through a temporary DC, so the source may have a different depth
        // from the new bitmap.
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, b);
        StretchDIBits(mem, 0, 0, b->width, b->height, 0, 0, b->width, b->height, bits, info, usage,
                      SRCCOPY);
        // Deleting the DC also deselects the bitmap; otherwise the caller could not select it into
        // a DC of its own.
        DeleteDC(mem);
    }
    return b;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
    if (!isLiveDC(dc) || dc->bitmap() == nullptr || !dc->bitmap()->dibSection ||
        colors == nullptr) {
        return 0;
    }
    BitmapObject* b = dc->bitmap();
    UINT n = 0;
    // Stops at the end of the table and returns the number stored: with 256 colours, start 250 and
    // count 10 give 6. Pixels keep their values and so take on the new colours.
    for (UINT i = start; i < start + count && i < static_cast<UINT>(b->numColors); ++i, ++n) {
        b->colors[i] = colors[n];
    }
    return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
    if (!isLiveDC(dc) || dc->bitmap() == nullptr || !dc->bitmap()->dibSection ||
        colors == nullptr) {
        return 0;
    }
    BitmapObject* b = dc->bitmap();
    UINT n = 0;
    // The same range rule as in SetDIBColorTable, so entries of the caller's array past the
    // returned count are left untouched.
    for (UINT i = start; i < start + count && i < static_cast<UINT>(b->numColors); ++i, ++n) {
        colors[n] = b->colors[i];
    }
    return n;
}

// ---- palettes ----

HPALETTE CreatePalette(const LOGPALETTE* log) {
    if (log == nullptr || log->palNumEntries == 0 || log->palNumEntries > 256) {
        return nullptr;
    }
    auto* p = new PaletteObject;
    p->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    return p;
}

// Changes the DC's logical palette and nothing on the screen; RealizePalette has to follow before
// the hardware entries change.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) {
    if (!isLiveDC(dc) || !gdiIsLive(pal, OBJ_PAL)) {
        return nullptr;
    }
    HGDIOBJ& slot = slotFor(dc, OBJ_PAL);
    auto old = static_cast<HPALETTE>(slot);
    selectInto(slot, pal);
    return old;
}

UINT RealizePalette(HDC dc) {
    if (!isLiveDC(dc)) {
        return static_cast<UINT>(-1);
    }
    // Memory DCs have no hardware palette, and the default palette holds just the static colours,
    // so neither changes anything.
    if (dc->kind != HDC__::Kind::Window || dc->palette() == nullptr ||
        dc->palette() == defaultPaletteObject()) {
        return 0;
    }
    // The entries between the static colours go to the same hardware entries.
    Screen& sc = screen();
    const auto& e = dc->palette()->entries;
    UINT changed = 0;
    // Entry i goes to hardware entry i, up to the first high static colour. A shorter palette
    // leaves the rest of the hardware as it is: 100 entries reach no further than index 99.
    const int last = std::min<int>(static_cast<int>(e.size()), kStaticColorsHighFirst);
    for (int i = kStaticColorsLow; i < last; ++i) {
        PALETTEENTRY& hw = sc.palette[i];
        if (hw.peRed != e[i].peRed || hw.peGreen != e[i].peGreen || hw.peBlue != e[i].peBlue) {
            hw.peRed = e[i].peRed;
            hw.peGreen = e[i].peGreen;
            hw.peBlue = e[i].peBlue;
            ++changed;
        }
    }
    // Reported once after the loop, and not at all when every colour already matched, so realizing
    // the same palette again costs no screen update.
    if (changed != 0) {
        sc.markPaletteChanged();
    }
    return changed;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries) {
    if (!gdiIsLive(pal, OBJ_PAL) || entries == nullptr) {
        return 0;
    }
    UINT n = 0;
    // Changes the logical palette alone. DCs that use it must realize it again before the screen
    // shows the new colours.
    for (UINT i = start; i < start + count && i < pal->entries.size(); ++i, ++n) {
        pal->entries[i] = entries[n];
    }
    return n;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!gdiIsLive(pal, OBJ_PAL)) {
        return 0;
    }
    // A null buffer asks for the size of the palette, and start and count are then ignored.
    if (entries == nullptr) {
        return static_cast<UINT>(pal->entries.size());
    }
    UINT n = 0;
    for (UINT i = start; i < start + count && i < pal->entries.size(); ++i, ++n) {
        entries[n] = pal->entries[i];
    }
    return n;
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* entries) {
    if (entries == nullptr) {
        return 256;
    }
    const Screen& sc = screen();
    UINT n = 0;
    for (UINT i = start; i < start + count && i < 256; ++i, ++n) {
        entries[n] = sc.palette[i];
    }
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
    if (!gdiIsLive(pal, OBJ_PAL) || pal->entries.empty()) {
        return CLR_INVALID;
    }
    // A palette-index colour already names its entry, so 0x01000007 gives 7. An index past the end
    // falls back to 0.
    if ((c >> 24) == 1) {
        const UINT i = c & 0xFFFF;
        return i < pal->entries.size() ? i : 0;
    }
    UINT best = 0;
    int bestDist = std::numeric_limits<int>::max();
    for (UINT i = 0; i < pal->entries.size(); ++i) {
        const int d = distance(rgbOf(pal->entries[i]), c & 0xFFFFFF);
        // Equal distances keep the lower index. Exact matches need no early exit, since nothing
        // can beat a distance of 0.
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// ---- brushes and pens ----

HBRUSH CreateSolidBrush(COLORREF c) {
    return new BrushObject(c);
}

HPEN CreatePen(int style, int width, COLORREF c) {
    if (style != PS_SOLID && style != PS_NULL) {
        return nullptr;
    }
    // Widths below 1, including the common 0, become one pixel.
    return new PenObject(style, width < 1 ? 1 : width, c);
}

} // namespace win
