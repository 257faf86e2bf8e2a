// Threads, events, critical sections and page memory.
// ctest-label: threads
#include "win/files.h"
#include "win/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>

using namespace win;

namespace {

// Shared by the test and its worker. The test sets go and the worker answers with ready, so each
// side runs only while the other waits. The count is atomic as both threads touch it.
struct PingPong {
    HANDLE go;
    HANDLE ready;
    int rounds;
    std::atomic<int> seen{0};
};

DWORD worker(LPVOID p) {
    auto* s = static_cast<PingPong*>(p);
    for (int i = 0; i < s->rounds; ++i) {
        WaitForSingleObject(s->go, INFINITE);
        s->seen.fetch_add(1);
        // Set after the count is raised, so that when the test's wait returns it reads the new
        // number.
        SetEvent(s->ready);
    }
    return 0;
}

TEST(Threads, EventsRunAThreadInLockStep) {
    // Both events reset themselves: a wait that succeeds takes the signal and lets one waiter
    // through.
    PingPong s{CreateEventA(nullptr, FALSE, FALSE, nullptr),
               CreateEventA(nullptr, FALSE, TRUE, nullptr), 50};
    // Created signalled; the test takes the signal.
    ASSERT_EQ(WaitForSingleObject(s.ready, 0), WAIT_OBJECT_0);
    // Shows that the signal was taken. It also leaves ready unset for the loop, whose first wait
    // would otherwise return before the worker had run.
    EXPECT_EQ(WaitForSingleObject(s.ready, 0), WAIT_TIMEOUT);
    HANDLE thread = CreateThread(nullptr, 4096, worker, &s, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < s.rounds; ++i) {
        SetEvent(s.go);
        ASSERT_EQ(WaitForSingleObject(s.ready, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(s.seen.load(), i + 1);
    }
    // The worker uses s, which is on this stack, so it must have ended before the test returns. A
    // finished thread stays signalled, so the second wait succeeds as well.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(s.go));
    EXPECT_TRUE(CloseHandle(s.ready));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(Threads, ManualResetEventsStaySignalled) {
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // The second wait succeeds only because the first did not take the signal. With a
    // self-resetting event it would never return.
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

// The value is a plain long, so the count comes out right only if the section keeps the threads
// apart.
struct Counter {
    CRITICAL_SECTION section;
    long value = 0;
};

DWORD addMany(LPVOID p) {
    auto* c = static_cast<Counter*>(p);
    for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&c->section);
        EnterCriticalSection(&c->section); // re-entrant, as on Windows
        ++c->value;
        // Each enter needs its own leave: after the first one the section is still held, and the
        // other thread gets in only after the second.
        LeaveCriticalSection(&c->section);
        LeaveCriticalSection(&c->section);
    }
    return 0;
}

TEST(Threads, CriticalSectionsExclude) {
    // The section is initialised before either thread starts and deleted after both have ended.
    // Each adds 10000, and a lost update would leave less than 20000.
    Counter c;
    InitializeCriticalSection(&c.section);
    HANDLE a = CreateThread(nullptr, 0, addMany, &c, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, addMany, &c, 0, nullptr);
    WaitForSingleObject(a, INFINITE);
    WaitForSingleObject(b, INFINITE);
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(c.value, 20000);
    DeleteCriticalSection(&c.section);
}

TEST(Memory, VirtualAllocIsPageRoundedAndAligned) {
    auto* p =
        static_cast<char*>(VirtualAlloc(nullptr, 20000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4096, 0u);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(p, &info, sizeof info), sizeof info);
    // 20000 bytes round up to five pages of 4096, or 20480. The upper bound of 36384 leaves room
    // for rounding to a larger unit.
    EXPECT_EQ(info.RegionSize % 4096, 0u);
    EXPECT_GE(info.RegionSize, 20000u);
    EXPECT_LT(info.RegionSize, 20000u + 4096u * 4);
    std::memset(p, 7, info.RegionSize); // the whole region is usable
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // The address is no longer known after the first release, so a second one fails and a query
    // returns 0 bytes.
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(VirtualQuery(p, &info, sizeof info), 0u);
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

} // namespace
