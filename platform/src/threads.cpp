// Threads, events, critical sections and page memory over the C++ thread library.
#include "win/threads.h"

#include "host_error.h"
#include "kobject.h"
#include "win/files.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace win {
namespace {

using detail::KernelObject;

// The end of a thread, shared by the thread and its handle.
struct ThreadState {
    // Guards done. The ending thread sets done and notifies under this lock, so a waiter that has
    // just tested done cannot miss the change.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

// The state is held by shared_ptr because the handle may be closed while the thread still runs.
// The thread's lambda keeps a reference of its own, so the state lives until both have let go.
struct ThreadObject : KernelObject {
    ThreadObject() : KernelObject(Kind::Thread), state(std::make_shared<ThreadState>()) {}
    // A std::thread destroyed while joinable ends the program, so it is joined or detached here. A
    // thread that has finished is joined, which takes hardly any time; a running one is detached,
    // so closing a handle does not wait for it.
    ~ThreadObject() override {
        if (thread.joinable()) {
            bool done;
            {
                std::lock_guard lock(state->mutex);
                done = state->done;
            }
            if (done)
                thread.join();
            else
                thread.detach();
        }
    }
    std::shared_ptr<ThreadState> state;
    std::thread thread;
};

// A flag with its condition. With manualReset the flag stays set until ResetEvent; without it, the
// wait that sees the flag also clears it.
struct EventObject : KernelObject {
    EventObject() : KernelObject(Kind::Event) {}
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    bool manualReset = false;
};

// Guards gPages, which VirtualAlloc, VirtualFree and VirtualQuery share and which may be reached
// from several threads.
std::mutex gPagesMutex;
std::map<std::uintptr_t, std::size_t> gPages; // base -> region size

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

// The thread starts at once: attributes, stack size and creation flags are not used. The value
// start returns is dropped; only the end of the thread is recorded.
HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* object = new ThreadObject;
    // The lambda captures this copy and not the object, since CloseHandle may delete the object
    // while start is still running.
    std::shared_ptr<ThreadState> state = object->state;
    object->thread = std::thread([state, start, parameter] {
        start(parameter);
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
    // The id is a hash of the C++ thread id narrowed to a DWORD, not the number the system knows
    // the thread by.
    if (threadId)
        *threadId = static_cast<DWORD>(std::hash<std::thread::id>{}(object->thread.get_id()));
    return object;
}

// The name is not used: two calls with the same name give two separate events.
HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto* event = new EventObject;
    event->signalled = initialState != FALSE;
    event->manualReset = manualReset != FALSE;
    return event;
}

// A manual-reset event wakes all waiters, since the flag stays set for them. An auto-reset event
// wakes one, since that one clears the flag. Signals are not counted: two calls before a wait let
// one waiter through.
BOOL SetEvent(HANDLE handle) {
    auto* event = static_cast<EventObject*>(detail::objectOf(handle, KernelObject::Kind::Event));
    if (!event)
        return FALSE;
    std::lock_guard lock(event->mutex);
    event->signalled = true;
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto* event = static_cast<EventObject*>(detail::objectOf(handle, KernelObject::Kind::Event));
    if (!event)
        return FALSE;
    std::lock_guard lock(event->mutex);
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // Waits for ready under the lock and gives false on a timeout. The predicate is tested before
    // sleeping and after each wake-up, so an end that came earlier counts at once and a spurious
    // wake-up does not.
    auto until = [&](std::mutex& m, std::condition_variable& cv, auto ready) {
        std::unique_lock lock(m);
        if (milliseconds == INFINITE)
            cv.wait(lock, ready);
        else if (!cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        return true;
    };
    if (auto* event =
            static_cast<EventObject*>(detail::objectOf(handle, KernelObject::Kind::Event))) {
        // Held until the return, apart from the sleep itself, so testing the flag and clearing it
        // are one step and two waiters cannot take the same signal.
        std::unique_lock lock(event->mutex);
        auto ready = [event] { return event->signalled; };
        if (milliseconds == 0) {
            if (!ready())
                return WAIT_TIMEOUT; // a look, not a wait
        } else if (milliseconds == INFINITE) {
            event->changed.wait(lock, ready);
        } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
            return WAIT_TIMEOUT;
        }
        // Auto-reset: the waiter takes the signal.
        if (!event->manualReset)
            event->signalled = false;
        return WAIT_OBJECT_0;
    }
    if (auto* thread =
            static_cast<ThreadObject*>(detail::objectOf(handle, KernelObject::Kind::Thread))) {
        // done never goes back to false, so waiting on an ended thread succeeds each time.
        ThreadState& s = *thread->state;
        return until(s.mutex, s.ended, [&s] { return s.done; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* object = static_cast<KernelObject*>(handle);
    if (object->magic != KernelObject::kMagic) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->magic = 0;
    // The host side is closed while the object still exists and its error kept for after the
    // delete. A FALSE from here on still means the object is gone, so the handle must not be used
    // again.
    const int error = object->closeHost();
    delete object;
    if (error) {
        detail::setLastHostError(error);
        return FALSE;
    }
    return TRUE;
}

BOOL SwitchToThread() {
    return ::sched_yield() == 0 ? TRUE : FALSE;
}

// The mutex is recursive because a thread may enter a section it already holds; it must then leave
// as often as it entered. Enter and Leave need impl, so this call comes first.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->impl = new std::recursive_mutex;
}
void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}
void EnterCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

// The caller cannot choose the address, and reserving and committing are the same here: the pages
// are readable and writable at once, whatever protection was asked.
LPVOID VirtualAlloc(LPVOID address, std::size_t size, DWORD allocationType, DWORD) {
    if (address != nullptr || size == 0 || !(allocationType & (MEM_COMMIT | MEM_RESERVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::size_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become (5000 + 4095) / 4096 = 2
    // pages, 8192 bytes.
    std::size_t rounded = (size + page - 1) / page * page;
    void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(gPagesMutex);
    gPages[reinterpret_cast<std::uintptr_t>(p)] = rounded;
    return p;
}

// Frees a whole region by its base. An address inside a region is not a key of gPages and gives
// FALSE, and the size argument is not used.
BOOL VirtualFree(LPVOID address, std::size_t, DWORD freeType) {
    if (!address || !(freeType & MEM_RELEASE))
        return FALSE;
    std::size_t size;
    {
        std::lock_guard lock(gPagesMutex);
        auto it = gPages.find(reinterpret_cast<std::uintptr_t>(address));
        if (it == gPages.end())
            return FALSE;
        size = it->second;
        // Erased before the unmapping: once unmapped, the address may be handed to another
        // thread's VirtualAlloc, and a later erase would remove that new entry.
        gPages.erase(it);
    }
    ::munmap(address, size);
    return TRUE;
}

std::size_t VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, std::size_t length) {
    if (!info || length < sizeof *info)
        return 0;
    auto a = reinterpret_cast<std::uintptr_t>(address);
    std::lock_guard lock(gPagesMutex);
    // upper_bound gives the first region starting after the address, so the one before it is the
    // only one that can hold it. The end is exclusive: a region at 0x10000 of 0x2000 bytes holds
    // 0x11FFF but not 0x12000.
    auto it = gPages.upper_bound(a);
    if (it == gPages.begin())
        return 0;
    --it;
    if (a >= it->first + it->second)
        return 0;
    std::uintptr_t page = a / pageSize() * pageSize();
    info->BaseAddress = reinterpret_cast<LPVOID>(page);
    info->AllocationBase = reinterpret_cast<LPVOID>(it->first);
    info->AllocationProtect = PAGE_READWRITE;
    // Counted from the page asked about, not from the base: in that region, address 0x11234 gives
    // page 0x11000 and size 0x1000.
    info->RegionSize = it->first + it->second - page;
    info->State = MEM_COMMIT;
    info->Protect = PAGE_READWRITE;
    info->Type = 0x20000; // private
    return sizeof *info;
}

} // namespace win
