// Cursors and icons: the system shapes, cursors loaded from resources, the shown cursor and
// its count.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "user_internal.h"
#include "win/cursor.h"
#include "win/resources.h"

namespace win {

using namespace detail;

namespace {

// An HCURSOR is a pointer to one of these. The image is null for the system shapes, which
// updateHostCursor uses to choose between picture and shape.
struct CursorObject {
    HostCursor shape;
    std::unique_ptr<HostCursorImage> image; // a loaded cursor's picture
};

// Cursors loaded from resources, each freed by DestroyCursor.
std::unordered_set<CursorObject*>& loadedCursors() {
    // Never deleted, so the set still exists if a cursor is destroyed while the program's static
    // objects are being torn down.
    static auto* s = new std::unordered_set<CursorObject*>();
    return *s;
}

// Put together byte by byte, so the data may lie at any alignment.
std::uint32_t rd16(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
std::uint32_t rd32(const BYTE* p) {
    return rd16(p) | rd16(p + 2) << 16;
}

// The bytes of a module's resource, or null.
const BYTE* resourceBytes(HMODULE module, LPCSTR name, LPCSTR type, std::size_t& size) {
    HRSRC r = FindResourceA(module, name, type);
    if (!r)
        return nullptr;
    // Written only when the resource is found; callers look at size only after a non-null result.
    size = SizeofResource(module, r);
    return static_cast<const BYTE*>(LockResource(LoadResource(module, r)));
}

// A cursor group names its cursors; the first one serves.
const BYTE* cursorBytes(HMODULE module, LPCSTR name, std::size_t& size) {
    std::size_t n = 0;
    if (const BYTE* g = resourceBytes(module, name, RT_GROUP_CURSOR, n)) {
        // A group has a 6-byte header, with 2 for cursors in its second word and the count in its
        // third, then 14-byte entries. The last word of an entry, at 6 + 12 for the first, is the
        // number of its RT_CURSOR resource. When this leads nowhere, the name is tried directly as
        // a cursor.
        if (n >= 6 + 14 && rd16(g + 2) == 2 && rd16(g + 4) >= 1) {
            const WORD id = static_cast<WORD>(rd16(g + 6 + 12));
            if (const BYTE* c = resourceBytes(module, MAKEINTRESOURCEA(id), RT_CURSOR, size))
                return c;
        }
    }
    if (const BYTE* c = resourceBytes(module, name, RT_CURSOR, size))
        return c;
    return resourceBytes(module, name, "CURSOR", size);
}
struct IconObject {
    int id;
};

// One static object for each shape, so loading the same system cursor twice gives the same handle.
// They are not in loadedCursors, which keeps DestroyCursor from deleting them.
CursorObject* systemCursor(HostCursor shape) {
    static CursorObject arrow{HostCursor::Arrow, nullptr}, wait{HostCursor::Wait, nullptr},
        cross{HostCursor::Cross, nullptr}, ibeam{HostCursor::IBeam, nullptr};
    switch (shape) {
    case HostCursor::Wait:
        return &wait;
    case HostCursor::Cross:
        return &cross;
    case HostCursor::IBeam:
        return &ibeam;
    default:
        return &arrow;
    }
}

} // namespace

namespace detail {

// To be called after a change of cursorCount or cursorShown. The shape is passed on even while the
// count hides the cursor, so a later ShowCursor brings up the right one.
void updateHostCursor() {
    QueueState& q = queue();
    host().showCursor(q.cursorCount >= 0 && q.cursorShown != nullptr);
    if (q.cursorShown) {
        const auto* c = reinterpret_cast<const CursorObject*>(q.cursorShown);
        if (c->image)
            host().setCursorImage(*c->image);
        else
            host().setCursor(c->shape);
    }
}

} // namespace detail

// The data holds the hot spot (two words), a bitmap header, the colour table, the colour rows and
// the mask rows. out is written only on success.
bool decodeCursorResource(const void* data, std::size_t size, HostCursorImage& out) {
    const auto* b = static_cast<const BYTE*>(data);
    if (!b || size < 4 + 40)
        return false;
    const BYTE* h = b + 4;
    const std::uint32_t headerSize = rd32(h);
    const auto width = static_cast<std::int32_t>(rd32(h + 4));
    const auto height2 = static_cast<std::int32_t>(rd32(h + 8));
    const std::uint32_t bits = rd16(h + 14);
    // One plane and no compression are accepted. The header's height counts the colour rows and
    // the mask rows together, so it must be even: a 32 x 32 cursor says 64. The limits on width
    // and height also keep the size sums below small.
    if (headerSize < 40 || headerSize > size || rd16(h + 12) != 1 || rd32(h + 16) != 0 ||
        width < 1 || width > 256 || height2 < 2 || height2 > 512 || height2 % 2 != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const int height = height2 / 2;
    std::uint64_t colors = 0;
    if (bits <= 8) {
        colors = rd32(h + 32);
        // A count of 0 stands for the full table, 16 colours at 4 bits, and a count too large for
        // the depth is read the same way.
        if (colors == 0 || colors > (1u << bits))
            colors = 1u << bits;
    }
    // Rows are padded to 32 bits. For width 32 at 4 bits, (128 + 31) / 32 * 4 gives 16 bytes; the
    // one-bit mask row takes 4.
    const std::uint64_t xorPitch = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t andPitch = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t table = 4 + static_cast<std::uint64_t>(headerSize);
    const std::uint64_t xorAt = table + colors * 4;
    const std::uint64_t andAt = xorAt + xorPitch * height;
    // The pixel loops read without further checks and rely on this one. For 32 x 32 at 4 bits with
    // a 40-byte header, the table is at 44, the colours at 44 + 64 = 108, the mask at 108 + 512 =
    // 620, and the end is 748.
    if (andAt + andPitch * height > size)
        return false;
    HostCursorImage img;
    img.width = width;
    img.height = height;
    // A hot spot outside the picture is moved to its last column or row.
    img.hotX = std::min<int>(static_cast<int>(rd16(b)), width - 1);
    img.hotY = std::min<int>(static_cast<int>(rd16(b + 2)), height - 1);
    img.argb.resize(static_cast<std::size_t>(width) * height);
    img.inverted.assign(img.argb.size(), false);
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y; // bottom up
        const BYTE* xr = b + xorAt + xorPitch * row;
        const BYTE* ar = b + andAt + andPitch * row;
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb = 0;
            if (bits <= 8) {
                const int per = 8 / static_cast<int>(bits);
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 reads byte 1 with
                // shift 4 and x = 3 the same byte with shift 0.
                const int shift = 8 - static_cast<int>(bits) * (x % per + 1);
                const std::uint32_t index = (xr[x / per] >> shift) & ((1u << bits) - 1);
                // An index past a short table stays black.
                if (index < colors) {
                    const BYTE* q = b + table + index * 4;
                    rgb = static_cast<std::uint32_t>(q[2]) << 16 | q[1] << 8 | q[0];
                }
            } else {
                // Blue comes first, then green and red; the fourth byte of a 32-bit pixel is not
                // used.
                const BYTE* p = xr + static_cast<std::size_t>(x) * (bits / 8);
                rgb = static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
            }
            // Mask and colour decide together: mask 0 gives the opaque colour, mask 1 with black
            // is transparent, and mask 1 with another colour inverts the screen.
            const bool masked = (ar[x / 8] >> (7 - x % 8)) & 1;
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (!masked)
                img.argb[i] = 0xFF000000u | rgb; // the picture
            else if (rgb != 0) {
                img.argb[i] = 0xFF000000u; // the screen inverted
                img.inverted[i] = true;
            } else
                img.argb[i] = 0; // the screen shows through
        }
    }
    static std::uint32_t serial = 0;
    // Each successful decoding gets a new number from 1 up, even for a resource decoded before.
    img.serial = ++serial;
    out = std::move(img);
    return true;
}

// Calls are counted: after two hides from 0 the count is -2, and one show brings it to -1, still
// hidden.
int ShowCursor(BOOL show) {
    QueueState& q = queue();
    q.cursorCount += show ? 1 : -1;
    updateHostCursor();
    return q.cursorCount;
}

// A null cursor hides the pointer. Any other handle must be a live cursor, since updateHostCursor
// reads through it.
HCURSOR SetCursor(HCURSOR cursor) {
    QueueState& q = queue();
    HCURSOR old = q.cursorShown;
    q.cursorShown = cursor;
    if (old != cursor)
        updateHostCursor();
    return old;
}

HCURSOR GetCursor() {
    return queue().cursorShown;
}

// With an instance, each call makes a new cursor that lives until DestroyCursor; without one, the
// shared system cursor is returned.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance) {
        // A cursor of the program's resources or of a resource library.
        std::size_t size = 0;
        const BYTE* bytes = name ? cursorBytes(instance, name, size) : nullptr;
        auto image = std::make_unique<HostCursorImage>();
        if (!bytes || !decodeCursorResource(bytes, size, *image))
            return nullptr;
        auto* c = new CursorObject{HostCursor::Image, std::move(image)};
        loadedCursors().insert(c);
        return reinterpret_cast<HCURSOR>(c);
    }
    if (!IS_INTRESOURCE(name))
        return nullptr;
    HostCursor shape;
    if (name == IDC_ARROW)
        shape = HostCursor::Arrow;
    else if (name == IDC_WAIT)
        shape = HostCursor::Wait;
    else if (name == IDC_CROSS)
        shape = HostCursor::Cross;
    else if (name == IDC_IBEAM)
        shape = HostCursor::IBeam;
    else
        return nullptr;
    return reinterpret_cast<HCURSOR>(systemCursor(shape));
}

// Membership in the set decides: erase compares the pointer without reading through it, and only a
// cursor found there is deleted.
BOOL DestroyCursor(HCURSOR cursor) {
    auto* c = reinterpret_cast<CursorObject*>(cursor);
    if (!c || !loadedCursors().erase(c))
        return cursor ? TRUE : FALSE; // system cursors are shared: nothing to free
    if (queue().cursorShown == cursor)
        SetCursor(LoadCursorA(nullptr, IDC_ARROW)); // never a freed cursor on the screen
    delete c;
    return TRUE;
}

// Two icons exist, both static and without an instance; other requests give null.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    static IconObject application{32512}, question{32514};
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    if (name == IDI_APPLICATION)
        return reinterpret_cast<HICON>(&application);
    if (name == IDI_QUESTION)
        return reinterpret_cast<HICON>(&question);
    return nullptr;
}

// The wanted size and the flags are not used, and types other than icon and cursor give null.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT) {
    if (type == IMAGE_ICON)
        return LoadIconA(instance, name);
    if (type == IMAGE_CURSOR)
        return LoadCursorA(instance, name);
    return nullptr;
}

// Icons are static objects, so there is nothing to free.
BOOL DestroyIcon(HICON icon) {
    return icon ? TRUE : FALSE;
}

BOOL DrawIcon(HDC, int, int, HICON icon) {
    return icon ? TRUE : FALSE;
}

} // namespace win
