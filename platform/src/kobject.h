// Kernel objects behind the handles of files, listings, threads and events.
#pragma once

#include "win/types.h"

namespace win::detail {

struct KernelObject {
    enum class Kind { File, Find, Thread, Event };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    const Kind kind;
    // Guards against handles that were never made by this layer.
    unsigned magic = kMagic;
    static constexpr unsigned kMagic = 0x4B4F424Au;
};

// The object behind a handle, or null for null, INVALID_HANDLE_VALUE and foreign values.
KernelObject* objectOf(HANDLE handle, KernelObject::Kind kind);

} // namespace win::detail
