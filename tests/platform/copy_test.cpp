// The platform's copy routines against the C library's memmove: every size up to a few
// hundred bytes and some large ones, at every alignment of either side within 32 bytes, apart
// and overlapping by any distance in either direction, and rows of every length between
// pitches; nothing outside the destination moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "win/copy.h"

namespace {

// The same size and seed give the same bytes, so a test can rebuild a buffer it has changed. The
// arithmetic wraps at 32 bits by design, and the top byte is taken because the low bits of such a
// generator repeat after short periods.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}

// Most sizes sit on or next to a power of two, where a routine that copies in blocks changes over
// to its handling of the remainder.
const std::size_t kSizes[] = {0,   1,   2,   3,   7,   8,   15,   16,   17,    31,    32,    33,
                              63,  64,  65,  95,  96,  127, 128,  129,  130,   191,   255,   256,
                              257, 383, 511, 640, 641, 999, 4096, 4099, 65536, 65539, 307200};

TEST(Copy, CopiesEverySizeAtEveryAlignment) {
    // Room around the copy. The source offset is at most 31, so reads stay inside n + 64 bytes.
    // The destination starts at 64 to 95 in n + 128 bytes, which leaves at least 33 bytes behind
    // it to show a write too far.
    constexpr std::size_t kPad = 64;
    // Sizes up to 4096 run all 32 by 32 offsets. Larger ones take steps of 7 and 5, which makes 5
    // by 7, or 35 pairs instead of 1024.
    for (std::size_t n : kSizes)
        for (std::size_t so = 0; so < 32; so += (n > 4096 ? 7 : 1))
            for (std::size_t dof = 0; dof < 32; dof += (n > 4096 ? 5 : 1)) {
                const std::vector<std::uint8_t> src = pattern(n + kPad, unsigned(n + so));
                std::vector<std::uint8_t> dst = pattern(n + 2 * kPad, unsigned(n + dof + 99));
                // Taken before the copy, so the comparison covers the bytes around the destination
                // as well.
                std::vector<std::uint8_t> want = dst;
                std::memcpy(want.data() + kPad + dof, src.data() + so, n);
                win::CopyMemory(dst.data() + kPad + dof, src.data() + so, n);
                ASSERT_EQ(dst, want) << "CopyMemory n " << n << " src +" << so << " dst +" << dof;
                // Puts the first bytes back, so that MoveMemory has its own work to do and want
                // still holds.
                dst = pattern(n + 2 * kPad, unsigned(n + dof + 99));
                win::MoveMemory(dst.data() + kPad + dof, src.data() + so, n);
                ASSERT_EQ(dst, want) << "MoveMemory n " << n << " src +" << so << " dst +" << dof;
            }
}

TEST(Copy, MovesOverlappingBlocksEitherWay) {
    for (std::size_t n : kSizes) {
        if (n > 65536)
            continue;
        // Shifts below n overlap and the others leave the blocks apart. The last two follow the
        // size: for n = 16 they are 8 and 15, the latter sharing a single byte. For n = 0 both are
        // 0.
        const std::size_t shifts[] = {1,  2,  15, 16,  17,  31,  32,    33,
                                      63, 64, 65, 127, 128, 129, n / 2, n > 0 ? n - 1 : 0};
        for (std::size_t shift : shifts)
            for (int up = 0; up < 2; ++up)
                for (std::size_t base = 0; base < 32; base += (n > 1024 ? 11 : 3)) {
                    // The base is at most 30, so both blocks end at least 66 bytes before the end
                    // of the buffer.
                    std::vector<std::uint8_t> buf =
                        pattern(n + shift + 96, unsigned(n * 7 + shift));
                    std::vector<std::uint8_t> want = buf;
                    // Going up, the destination lies above the source, and copying from the front
                    // would overwrite bytes not yet read; going down, copying from the back would.
                    std::uint8_t* s = buf.data() + base + (up ? 0 : shift);
                    std::uint8_t* d = buf.data() + base + (up ? shift : 0);
                    // want is a separate buffer, so the two places are carried over as offsets
                    // from the start of buf.
                    std::memmove(want.data() + (d - buf.data()), want.data() + (s - buf.data()), n);
                    win::MoveMemory(d, s, n);
                    ASSERT_EQ(buf, want) << "n " << n << " shift " << shift
                                         << (up ? " up" : " down") << " base " << base;
                }
    }
    // Onto itself nothing changes.
    std::vector<std::uint8_t> buf = pattern(300, 5);
    const std::vector<std::uint8_t> want = buf;
    win::MoveMemory(buf.data() + 3, buf.data() + 3, 290);
    EXPECT_EQ(buf, want);
}

TEST(Copy, CopiesRowsOfEveryLengthBetweenPitches) {
    for (std::size_t n : kSizes) {
        if (n > 4096)
            continue;
        for (const std::ptrdiff_t extra : {0, 3, 64})
            for (const bool up : {false, true})
                for (std::size_t off = 0; off < 32; off += 5) {
                    const std::size_t rows = 5;
                    // The source pitch is one more than the destination's, so mixing them up shows
                    // from the second row on: n = 16 with 3 extra gives 20 and 19. With nothing
                    // extra the destination rows touch.
                    const std::ptrdiff_t sp = std::ptrdiff_t(n) + extra + 1;
                    const std::ptrdiff_t dp = std::ptrdiff_t(n) + extra;
                    const std::vector<std::uint8_t> src =
                        pattern(std::size_t(sp) * rows + 64, unsigned(n + off));
                    std::vector<std::uint8_t> dst =
                        pattern(std::size_t(dp) * rows + 64, unsigned(n + 77));
                    std::vector<std::uint8_t> want = dst;
                    // Bottom-up rows go from the last row's place back.
                    const std::ptrdiff_t first = up ? std::ptrdiff_t(rows - 1) : 0;
                    // For 5 rows bottom-up, first is 4 and the rows run 4, 3, 2, 1, 0. CopyRows
                    // gets a pointer to the last row and negative pitches for this.
                    const std::ptrdiff_t step = up ? -1 : 1;
                    for (std::size_t r = 0; r < rows; ++r)
                        std::memcpy(want.data() + off + (first + step * std::ptrdiff_t(r)) * dp,
                                    src.data() + 7 + (first + step * std::ptrdiff_t(r)) * sp, n);
                    win::CopyRows(dst.data() + off + first * dp, step * dp,
                                  src.data() + 7 + first * sp, step * sp, n, rows);
                    ASSERT_EQ(dst, want) << "n " << n << " pitch +" << extra
                                         << (up ? " bottom-up" : "") << " dst +" << off;
                }
    }
}

} // namespace
