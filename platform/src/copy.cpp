// The copy routines: vector moves of 32 bytes (two of 16 where the processor has no wider
// ones), 128 bytes a turn into destination-aligned places, every load of a turn before its
// stores. This file is built without the compiler's turning of copy loops into calls of the C
// library's copy (platform/CMakeLists.txt).
#include "win/copy.h"

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
// The 32-byte vectors pass between inlined helpers only, never across a call.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace win {
namespace {

using Bytes = unsigned char;
using Vec = Bytes __attribute__((vector_size(32)));
using Half = Bytes __attribute__((vector_size(16)));
constexpr std::size_t kVec = sizeof(Vec);
constexpr std::size_t kBlock = 4 * kVec;

template <class T> inline T load(const Bytes* p) {
    T v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class T> inline void store(Bytes* p, T v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// Up to 64 bytes: a head and a tail that may overlap, both read before either is written, so
// that overlapping blocks come out right too.
inline void copySmall(Bytes* d, const Bytes* s, std::size_t n) {
    if (n >= 32) {
        const auto a = load<Vec>(s), b = load<Vec>(s + n - 32);
        store(d, a);
        store(d + n - 32, b);
    } else if (n >= 16) {
        const auto a = load<Half>(s), b = load<Half>(s + n - 16);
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

struct Block {
    Vec a, b, c, e;
};

inline Block loadBlock(const Bytes* p) {
    return Block{load<Vec>(p), load<Vec>(p + kVec), load<Vec>(p + 2 * kVec),
                 load<Vec>(p + 3 * kVec)};
}

inline void storeBlock(Bytes* p, const Block& v) {
    store(p, v.a);
    store(p + kVec, v.b);
    store(p + 2 * kVec, v.c);
    store(p + 3 * kVec, v.e);
}

inline std::size_t misalignment(const Bytes* p) {
    return reinterpret_cast<std::uintptr_t>(p) & (kVec - 1);
}

// More than 64 bytes, front to back: right also when the destination starts below the source.
// The first 32 and the last 128 bytes are read first and written last; the turns between
// store to aligned places.
inline void copyForward(Bytes* d, const Bytes* s, std::size_t n) {
    const Vec head = load<Vec>(s);
    if (n <= kBlock) {
        const Vec t = load<Vec>(s + n - kVec);
        for (std::size_t i = kVec; i + kVec < n; i += kVec)
            store(d + i, load<Vec>(s + i));
        store(d + n - kVec, t);
        store(d, head);
        return;
    }
    const Block tail = loadBlock(s + n - kBlock);
    for (std::size_t i = kVec - misalignment(d); i + kBlock < n; i += kBlock)
        storeBlock(d + i, loadBlock(s + i));
    storeBlock(d + n - kBlock, tail);
    store(d, head);
}

// More than 64 bytes, back to front, for a destination that starts inside the source.
inline void copyBackward(Bytes* d, const Bytes* s, std::size_t n) {
    const Vec last = load<Vec>(s + n - kVec);
    if (n <= kBlock) {
        const Vec h = load<Vec>(s);
        for (std::size_t e = n - kVec; e > kVec; e -= kVec)
            store(d + e - kVec, load<Vec>(s + e - kVec));
        store(d, h);
        store(d + n - kVec, last);
        return;
    }
    const Block head = loadBlock(s);
    for (std::size_t e = n - misalignment(d + n); e > kBlock; e -= kBlock)
        storeBlock(d + e - kBlock, loadBlock(s + e - kBlock));
    storeBlock(d, head);
    store(d + n - kVec, last);
}

} // namespace

__attribute__((target_clones("avx2", "default"))) void CopyMemory(void* dst, const void* src,
                                                                  std::size_t n) {
    auto* d = static_cast<Bytes*>(dst);
    const auto* s = static_cast<const Bytes*>(src);
    if (n <= 64)
        copySmall(d, s, n);
    else
        copyForward(d, s, n);
}

__attribute__((target_clones("avx2", "default"))) void MoveMemory(void* dst, const void* src,
                                                                  std::size_t n) {
    auto* d = static_cast<Bytes*>(dst);
    const auto* s = static_cast<const Bytes*>(src);
    if (n <= 64) {
        copySmall(d, s, n);
        return;
    }
    if (d == s)
        return;
    const auto gap = reinterpret_cast<std::uintptr_t>(d) - reinterpret_cast<std::uintptr_t>(s);
    if (gap < n)
        copyBackward(d, s, n);
    else
        copyForward(d, s, n);
}

} // namespace win
