// Cursor resources: decoding, loading from the program's table and from resource libraries,
// showing and destroying them, and bytes that are not a whole cursor.
#include <gtest/gtest.h>

#include "cursorfix.h"
#include "win/cursor.h"
#include "win/headless.h"
#include "win/kernel.h"
#include "win/resources.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// The top byte is widened to unsigned before its shift: as a plain int, a value of 128 or more
// shifted by 24 would run into the sign bit.
std::uint32_t le32(const fixtures::Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put32(fixtures::Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(CursorResources, DecodeEveryKindOfPixel) {
    fixtures::CursorImage c;
    // A one-bit mask row of 40 pixels fills 5 bytes and is padded to 8, since bitmap rows end on a
    // multiple of 4, so the decoder must step by the padded length.
    c.width = 40; // rows of two words and a byte
    c.height = 3;
    c.hotX = 39;
    c.hotY = 7; // past the bottom: kept inside
    c.rows = {"#. ~", "", "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~#"};
    HostCursorImage img;
    const fixtures::Bytes bytes = fixtures::writeCursor(c);
    ASSERT_TRUE(decodeCursorResource(bytes.data(), bytes.size(), img));
    EXPECT_EQ(img.width, 40);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.hotX, 39);
    EXPECT_EQ(img.hotY, 2);
    // Pixels are indexed as y * width + x. '#' is opaque black, '.' opaque white, a space
    // transparent, and '~' is marked in inverted.
    EXPECT_EQ(img.argb[0], 0xFF000000u);
    EXPECT_EQ(img.argb[1], 0xFFFFFFFFu);
    EXPECT_EQ(img.argb[2], 0u);
    EXPECT_TRUE(img.inverted[3]);
    EXPECT_EQ(img.argb[40 + 20], 0u); // an empty row
    // Row 2 starts at 80, so these are its columns 38 and 39: the last '~' and the '#' after it.
    EXPECT_TRUE(img.inverted[80 + 38]);
    EXPECT_FALSE(img.inverted[80 + 39]);
    EXPECT_EQ(img.argb[80 + 39], 0xFF000000u);
    // The serial tells one decoding from another, even when both come from the same bytes.
    HostCursorImage again;
    ASSERT_TRUE(decodeCursorResource(bytes.data(), bytes.size(), again));
    EXPECT_NE(again.serial, img.serial);
}

TEST(CursorResources, BytesThatAreNotAWholeCursorAreRefused) {
    const fixtures::Bytes good = fixtures::writeCursor(fixtures::sampleCursor());
    struct Case {
        const char* what;
        fixtures::Bytes bytes;
    };
    // Copies the good cursor and overwrites one 32-bit field. The hot spot takes the first 4 bytes
    // and the bitmap header follows: its size at 4, the width at 8, the height at 12 and the
    // compression at 20. The height counts both masks, so an odd one such as 31 cannot be halved.
    auto with = [&](std::size_t at, std::uint32_t v) {
        fixtures::Bytes b = good;
        put32(b, at, v);
        return b;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut in the header", fixtures::Bytes(good.begin(), good.begin() + 30)},
        {"cut in the mask", fixtures::Bytes(good.begin(), good.end() - 1)},
        {"header too small", with(4, 12)},
        {"header past the end", with(4, 0x7FFFFFFF)},
        {"no width", with(8, 0)},
        {"too wide", with(8, 257)},
        {"negative width", with(8, 0xFFFFFFF0u)},
        {"odd height", with(12, 31)},
        {"upside down", with(12, static_cast<std::uint32_t>(-32))},
        {"huge", with(12, 0x40000000)},
        {"compressed", with(20, 1)},
        {"2 bits",
         [&] {
             fixtures::Bytes b = good;
             // The low byte of the 16-bit count of bits per pixel.
             b[18] = 2;
             return b;
         }()},
    };
    // Confirms that the 40-byte header begins at offset 4, on which the offsets in the table rest.
    ASSERT_EQ(le32(good, 4), 40u);
    for (const Case& c : cases) {
        HostCursorImage img;
        EXPECT_FALSE(decodeCursorResource(c.bytes.data(), c.bytes.size(), img)) << c.what;
        // A refused cursor must leave no pixels behind; img is new for each case, so nothing is
        // left over from the one before.
        EXPECT_TRUE(img.argb.empty()) << c.what;
    }
    // The unchanged bytes decode, so each refusal above comes from its one change.
    HostCursorImage img;
    EXPECT_TRUE(decodeCursorResource(good.data(), good.size(), img));
    EXPECT_FALSE(decodeCursorResource(nullptr, 100, img));
}

TEST(CursorResources, LoadedFromTheProgramShownAndDestroyed) {
    HeadlessHost& host = useHeadlessHost();
    const fixtures::CursorImage sample = fixtures::sampleCursor();
    const fixtures::Bytes cursor = fixtures::writeCursor(sample);
    const fixtures::Bytes group = fixtures::writeCursorGroup(sample, 9);
    // The entries point into cursor and group, which therefore stay alive until the table is
    // unregistered at the end. Group 2 leads to cursor 9, and entry 5 gives only 20 bytes of its
    // cursor.
    const ResourceEntry table[] = {
        {RT_CURSOR, MAKEINTRESOURCE(9), cursor.data(), static_cast<DWORD>(cursor.size())},
        {RT_GROUP_CURSOR, MAKEINTRESOURCE(2), group.data(), static_cast<DWORD>(group.size())},
        {"CURSOR", MAKEINTRESOURCE(4), cursor.data(), static_cast<DWORD>(cursor.size())},
        {RT_CURSOR, MAKEINTRESOURCE(5), cursor.data(), 20}, // cut short
    };
    const int id = registerResources(table, std::size(table));
    HINSTANCE self = GetModuleHandleA(nullptr);
    // By group, by cursor number, under the named type; missing and broken ones fail.
    for (WORD n : {2, 9, 4}) {
        HCURSOR c = LoadCursorA(self, MAKEINTRESOURCE(n));
        ASSERT_NE(c, nullptr) << n;
        SetCursor(c);
        EXPECT_EQ(host.cursor, HostCursor::Image) << n;
        EXPECT_EQ(host.cursorImage.hotX, 1) << n;
        EXPECT_EQ(host.cursorImage.argb.size(), 256u) << n;
        // The cursor is still the current one when it is destroyed, so both GetCursor and the host
        // must fall back to the arrow.
        EXPECT_TRUE(DestroyCursor(c));
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "never a freed cursor";
        EXPECT_EQ(host.cursor, HostCursor::Arrow);
    }
    // Number 5 is found but is too short to decode; number 6 is in no entry.
    EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCE(5)), nullptr);
    EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCE(6)), nullptr);
    EXPECT_EQ(LoadCursorA(self, IDC_ARROW), nullptr); // the system's are not the program's
    // System cursors are shared: destroying one frees nothing.
    EXPECT_TRUE(DestroyCursor(LoadCursorA(nullptr, IDC_WAIT)));
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), nullptr);
    unregisterResources(id);
}

} // namespace
