// Animation resources over arbitrary bytes: the checks and byte-order conversion, then every
// frame decoded in every direction into a small canvas (whole and clipped, with its row table
// and without, the whole frames' pixels compared) and recoloured, the first frames hit-tested at
// every pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qzaodraw.h"
#include "qzaseq.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    auto block = AOResourceBytes::make(data, static_cast<std::int32_t>(size));
    {
        std::uint8_t copy[1 << 16];
        std::memcpy(copy, data, size);
        const std::uint8_t* first = aoFirstFrameOfResource(copy, static_cast<std::int32_t>(size));
        if (first && !block->isValid())
            std::abort();
    }
    if (!block->isValid())
        return 0;
    const AOResourceView& v = block->getView();
    constexpr std::int32_t kSide = 24;
    static std::uint8_t pixels[kSide * kSide];
    static std::uint32_t deep[kSide * kSide];
    static std::uint32_t values[256];
    AODrawTarget t8{pixels, kSide, kSide, kSide, 1, nullptr};
    AODrawTarget t32{reinterpret_cast<std::uint8_t*>(deep + (kSide - 1) * kSide),
                     -kSide * 4,
                     kSide,
                     kSide,
                     4,
                     values};
    for (std::int32_t i = 0; i < v.frameCount; ++i) {
        std::uint8_t* f = v.frame(i);
        const std::uint32_t* rows = v.rowsOf(i);
        const std::int32_t x = static_cast<std::int8_t>(f[2] ^ f[4]) % 20;
        const std::int32_t y = static_cast<std::int8_t>(f[3] ^ f[5]) % 20;
        for (std::uint8_t dir = 0; dir < 9; ++dir) {
            const QZRect clip(x + 1, y - 2, x + 9, y + 7);
            aoDecode(t8, x, y, f, &clip, dir);
            aoDecode(t8, x, y, f, &clip, dir, rows);
            aoDecode(t32, -x, -y, f, &clip, dir, rows);
            std::int32_t w, h;
            aoDrawnSize(f, dir, w, h);
            if (w <= kSide && h <= kSide) {
                // Whole frames with their tables draw as the plain decoder does.
                const std::int32_t places[][2] = {
                    {0, 0}, {kSide - w, kSide - h}, {0, kSide - h}, {kSide - w, 0}};
                for (const auto& at : places) {
                    static std::uint8_t plain[kSide * kSide];
                    std::memset(pixels, 7, sizeof pixels);
                    aoDecode(t8, at[0], at[1], f, nullptr, dir);
                    std::memcpy(plain, pixels, sizeof plain);
                    std::memset(pixels, 7, sizeof pixels);
                    aoDecode(t8, at[0], at[1], f, nullptr, dir, rows);
                    if (std::memcmp(plain, pixels, sizeof plain) != 0)
                        std::abort();
                }
            }
            // The hit test at every pixel of the first frames.
            for (std::int32_t py = -1; i < 8 && py <= kSide; ++py)
                for (std::int32_t px = -1; px <= kSide; ++px)
                    aoIsOpaqueAt(f, px, py, dir);
        }
        const std::uint8_t from[] = {0, 1}, to[] = {1, 0};
        aoMapColorIndices(f, 2, from, to);
    }
    // Entries are readable up to each sequence's end entry.
    for (AOEntry* e : v.sequences) {
        while (e->frame != kAOEnd) {
            if (e->frame >= v.frameCount)
                std::abort();
            ++e;
        }
    }
    return 0;
}
