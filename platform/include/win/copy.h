// Copies of memory at the machine's speed. The C library's copy takes the processor's string
// move for blocks from about 2 KB up, which some processors run many times slower than plain
// vector moves for some distances between source and destination; these never use it. Pixels,
// rows and frames go through them. Blocks of up to 128 bytes are copied inline.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace win {

namespace copy_detail {

// More than 128 bytes: front to back (also right for a destination below the source), and in
// either direction as the overlap needs; chosen for the processor at the first call.
using Large = void (*)(void* dst, const void* src, std::size_t n);
extern std::atomic<Large> copyLarge;
extern std::atomic<Large> moveLarge;

using Vec = unsigned char __attribute__((vector_size(16)));

template <class T> inline T load(const unsigned char* p) {
    T v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class T> inline void store(unsigned char* p, T v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Up to 128 bytes: a head and a tail that may overlap, all read before any is written, so that
// overlapping blocks come out right too.
inline void copySmall(unsigned char* d, const unsigned char* s, std::size_t n) {
    if (n > 64) {
        const Vec a = load<Vec>(s), b = load<Vec>(s + 16), c = load<Vec>(s + 32);
        const Vec e = load<Vec>(s + 48), f = load<Vec>(s + n - 64), g = load<Vec>(s + n - 48);
        const Vec h = load<Vec>(s + n - 32), k = load<Vec>(s + n - 16);
        store(d, a);
        store(d + 16, b);
        store(d + 32, c);
        store(d + 48, e);
        store(d + n - 64, f);
        store(d + n - 48, g);
        store(d + n - 32, h);
        store(d + n - 16, k);
    } else if (n >= 32) {
        const Vec a = load<Vec>(s), b = load<Vec>(s + 16);
        const Vec c = load<Vec>(s + n - 32), e = load<Vec>(s + n - 16);
        store(d, a);
        store(d + 16, b);
        store(d + n - 32, c);
        store(d + n - 16, e);
    } else if (n >= 16) {
        const Vec a = load<Vec>(s), b = load<Vec>(s + n - 16);
        store(d, a);
        store(d + n - 16, b);
    } else if (n >= 8) {
        const auto a = load<std::uint64_t>(s), b = load<std::uint64_t>(s + n - 8);
        store(d, a);
        store(d + n - 8, b);
    } else if (n >= 4) {
        const auto a = load<std::uint32_t>(s), b = load<std::uint32_t>(s + n - 4);
        store(d, a);
        store(d + n - 4, b);
    } else if (n >= 2) {
        const auto a = load<std::uint16_t>(s), b = load<std::uint16_t>(s + n - 2);
        store(d, a);
        store(d + n - 2, b);
    } else if (n == 1) {
        *d = *s;
    }
}

} // namespace copy_detail

// Copies n bytes between blocks that do not overlap.
inline void CopyMemory(void* dst, const void* src, std::size_t n) {
    if (n <= 128)
        copy_detail::copySmall(static_cast<unsigned char*>(dst),
                               static_cast<const unsigned char*>(src), n);
    else
        copy_detail::copyLarge.load(std::memory_order_relaxed)(dst, src, n);
}

// Copies rows rows of n bytes, each row pitch bytes after the one before on its side (rows that
// do not overlap): the copy for the row length is chosen once.
[[gnu::flatten]] inline void CopyRows(void* dst, std::ptrdiff_t dstPitch, const void* src,
                                      std::ptrdiff_t srcPitch, std::size_t n, std::size_t rows) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    if (n <= 128) {
        for (; rows > 0; --rows, d += dstPitch, s += srcPitch)
            copy_detail::copySmall(d, s, n);
        return;
    }
    const copy_detail::Large large = copy_detail::copyLarge.load(std::memory_order_relaxed);
    for (; rows > 0; --rows, d += dstPitch, s += srcPitch)
        large(d, s, n);
}

// Copies n bytes; the blocks may overlap.
inline void MoveMemory(void* dst, const void* src, std::size_t n) {
    if (n <= 128)
        copy_detail::copySmall(static_cast<unsigned char*>(dst),
                               static_cast<const unsigned char*>(src), n);
    else
        copy_detail::moveLarge.load(std::memory_order_relaxed)(dst, src, n);
}

} // namespace win
