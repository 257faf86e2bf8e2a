// Kernel objects behind the handles of files, listings, threads and events.
#pragma once

#include "win/types.h"

namespace win::detail {

struct KernelObject {
    enum class Kind { File, Find, Thread, Event };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    // Lets go of what the object holds of the host, before CloseHandle deletes it: 0, or the
    // host's error number of a failure.
    virtual int closeHost() { return 0; }
    const Kind kind;
    // Guards against handles that were never made by this layer.
    unsigned magic = kMagic;
    static constexpr unsigned kMagic = 0x4B4F424Au;
};

// The object behind a handle, or null for null, INVALID_HANDLE_VALUE and foreign values.
KernelObject* objectOf(HANDLE handle, KernelObject::Kind kind);

// A file handle: the host's descriptor.
struct FileObject : KernelObject {
    explicit FileObject(int f) : KernelObject(Kind::File), fd(f) {}
    ~FileObject() override;
    int closeHost() override;
    int fd;
};
// The file behind a handle, or null.
inline FileObject* fileOf(HANDLE handle) {
    return static_cast<FileObject*>(objectOf(handle, KernelObject::Kind::File));
}

} // namespace win::detail
