// The copy routines for more than 128 bytes: vector moves of 32 bytes (two of 16 where the
// processor has no wider ones), 128 bytes a turn into destination-aligned places, every load
// of a turn before its stores. This file is built without the compiler's turning of copy loops into
// calls of the C library's copy (platform/CMakeLists.txt).
#include "win/copy.h"

#include <cstdint>

// The 32-byte vectors pass between inlined helpers only, never across a call.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace win {
namespace {

using Bytes = unsigned char;
using Vec = Bytes __attribute__((vector_size(32)));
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

// Front to back: right also when the destination starts below the source.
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

// Back to front, for a destination that starts inside the source.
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

// The same loops with the processor's 32-byte moves, where it has them. (The choice is made at
// the first call: a resolver run by the system's loader would run before the sanitizers of the
// test builds are ready.)
__attribute__((target("avx2"))) void forwardWide(Bytes* d, const Bytes* s, std::size_t n) {
    copyForward(d, s, n);
}

__attribute__((target("avx2"))) void backwardWide(Bytes* d, const Bytes* s, std::size_t n) {
    copyBackward(d, s, n);
}

bool wide() {
    return __builtin_cpu_supports("avx2");
}

void forwardPlain(void* dst, const void* src, std::size_t n) {
    copyForward(static_cast<Bytes*>(dst), static_cast<const Bytes*>(src), n);
}

void forwardAvx2(void* dst, const void* src, std::size_t n) {
    forwardWide(static_cast<Bytes*>(dst), static_cast<const Bytes*>(src), n);
}

// A move by the forward or the backward loop, whichever the overlap allows.
template <void Forward(Bytes*, const Bytes*, std::size_t),
          void Backward(Bytes*, const Bytes*, std::size_t)>
void moveWith(void* dst, const void* src, std::size_t n) {
    auto* d = static_cast<Bytes*>(dst);
    const auto* s = static_cast<const Bytes*>(src);
    const auto gap = reinterpret_cast<std::uintptr_t>(d) - reinterpret_cast<std::uintptr_t>(s);
    if (d == s)
        return;
    if (gap < n)
        Backward(d, s, n);
    else
        Forward(d, s, n);
}

void movePlain(void* dst, const void* src, std::size_t n) {
    moveWith<copyForward, copyBackward>(dst, src, n);
}

void moveAvx2(void* dst, const void* src, std::size_t n) {
    moveWith<forwardWide, backwardWide>(dst, src, n);
}

void copyFirst(void* dst, const void* src, std::size_t n);
void moveFirst(void* dst, const void* src, std::size_t n);

} // namespace

namespace copy_detail {

std::atomic<Large> copyLarge{copyFirst};
std::atomic<Large> moveLarge{moveFirst};

} // namespace copy_detail

namespace {

void copyFirst(void* dst, const void* src, std::size_t n) {
    const copy_detail::Large chosen = wide() ? forwardAvx2 : forwardPlain;
    copy_detail::copyLarge.store(chosen, std::memory_order_relaxed);
    chosen(dst, src, n);
}

void moveFirst(void* dst, const void* src, std::size_t n) {
    const copy_detail::Large chosen = wide() ? moveAvx2 : movePlain;
    copy_detail::moveLarge.store(chosen, std::memory_order_relaxed);
    chosen(dst, src, n);
}

} // namespace
} // namespace win
