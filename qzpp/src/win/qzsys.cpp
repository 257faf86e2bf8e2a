// System helpers.
#include "qzsys.h"

#include <cstdio>
#include <cstring>

#include "qzapp.h"
#include "qzres.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/mmsystem.h"
#include "win/user.h"
#include "win/waveout.h"

using namespace win;

namespace {

// Gathers small system services: time in milliseconds and in sixtieths of a second, screen bounds
// and depth, mouse and key state, and wave playback. The state kept here is the instance handle
// and the resource of the last sound played from memory. An asynchronous sound goes on reading
// that resource after the play call returns, so QZSysStopSound alone frees it; both ways of
// playing call it first, and so does the termination record.
HINSTANCE gInstance = nullptr;
QZRes* gSoundResource = nullptr;

struct MonitorSearch {
    std::int32_t count;
    std::int32_t wanted;
    RECT rect;
};

// Counts monitors from 1 in the order the system reports them; FALSE ends the enumeration at the
// wanted one. When it is never reached, rect keeps the caller's 0, 0, -1, -1.
BOOL monitorProc(HMONITOR, HDC, LPRECT r, LPARAM data) {
    auto* s = reinterpret_cast<MonitorSearch*>(data);
    ++s->count;
    if (s->count != s->wanted)
        return TRUE;
    s->rect = *r;
    return FALSE;
}

void stopSoundTerm() {
    QZSysStopSound();
}

QZAppInitTerm gSysRecord{nullptr, stopSoundTerm, 10};
struct SysModule {
    // Registers during static initialisation; gSysRecord stands above in the same file and is
    // therefore ready.
    SysModule() { QZAppAddInitTerm(&gSysRecord); }
} gSysModule;

} // namespace

std::uint32_t QZSysMilliseconds() {
    return timeGetTime();
}

std::uint32_t QZSysTicksOf(std::uint32_t ms) {
    // Floating point, because ms * 60 would overflow 32 bits after about 20 hours. The fraction is
    // dropped: 16 ms is tick 0, 17 ms is tick 1.
    long double t = static_cast<long double>(ms) * 60.0L / 1000.0L;
    return static_cast<std::uint32_t>(t);
}

std::uint32_t QZSysTicks() {
    return QZSysTicksOf(QZSysMilliseconds());
}

void QZSysWakeAt(std::uint32_t milliseconds) {
    yieldUntil(milliseconds);
}

// Inverse of QZSysTicksOf, rounded up in 64 bits: tick 1 gives (1000 + 59) / 60 = 17 ms.
void QZSysWakeAtTick(std::uint32_t tick) {
    // The first millisecond of the tick.
    yieldUntil(static_cast<std::uint32_t>((std::uint64_t{tick} * 1000 + 59) / 60));
}

QZRect QZSysGetScreenRect(std::int32_t monitor) {
    if (monitor <= 1)
        return QZRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    MonitorSearch s{0, monitor, RECT{0, 0, -1, -1}};
    // Looked up by name: systems without several monitors lack it.
    using EnumMonitors = BOOL (*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    auto enumerate = reinterpret_cast<EnumMonitors>(
        GetProcAddress(GetModuleHandleA("USER32"), "EnumDisplayMonitors"));
    if (!enumerate)
        return QZRect(0, 0, -1, -1);
    enumerate(nullptr, nullptr, monitorProc, reinterpret_cast<LPARAM>(&s));
    return QZRect(s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
}

// Returns bits per pixel, not a number of colours; 0 stands for a display that cannot be opened or
// a plane layout not handled below.
std::int32_t QZSysNumColors(std::int32_t monitor) {
    if (monitor > 1) {
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\Display%d", static_cast<int>(monitor));
        HDC dc = CreateDCA(name, nullptr, nullptr, nullptr);
        if (!dc)
            return 0;
        const int bits = GetDeviceCaps(dc, BITSPIXEL);
        DeleteDC(dc);
        return bits;
    }
    HDC dc = GetDC(nullptr);
    const int planes = GetDeviceCaps(dc, PLANES);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
    if (planes == 1)
        return bits;
    // Four planes of one bit each make a 16-colour display, 4 bits per pixel.
    if (planes == 4 && bits == 1)
        return 4;
    return 0;
}

bool QZSysIs8BitDisplay(std::int32_t monitor) {
    return QZSysNumColors(monitor) == 8;
}
std::int32_t QZSysAlwaysTrue() {
    return 1;
}
void QZSysBeep() {
    MessageBeep(0);
}

QZPoint QZSysGetMouse(std::int32_t* buttons) {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (buttons) {
        std::int32_t b = 0;
        // A key that is down sets the top bit, which makes the result negative. The mask is 1 for
        // right, 2 for middle and 4 for left.
        if (GetAsyncKeyState(static_cast<int>(VK_RBUTTON)) < 0)
            b |= 1;
        if (GetAsyncKeyState(static_cast<int>(VK_MBUTTON)) < 0)
            b |= 2;
        if (GetAsyncKeyState(static_cast<int>(VK_LBUTTON)) < 0)
            b |= 4;
        *buttons = b;
    }
    return QZPoint(p.x, p.y);
}

bool QZSysKeyDown(std::uint32_t key) {
    const QZSpecialKey* k = kQZSpecialKeys;
    // The search stops at the entry with code 0 at the latest. An entry without a virtual key
    // falls through to the character lookup.
    while (k->code && k->code != key)
        ++k;
    if (k->virtualKey)
        return GetAsyncKeyState(static_cast<int>(k->virtualKey)) < 0;
    SHORT scan = VkKeyScanA(static_cast<CHAR>(key & 0xFF));
    if (scan == -1)
        return false;
    int vk = scan & 0xFF;
    int shiftState = (scan >> 8) & 0xFF;
    bool shift = GetAsyncKeyState(static_cast<int>(VK_SHIFT)) < 0;
    bool control = GetAsyncKeyState(static_cast<int>(VK_CONTROL)) < 0;
    // The high byte of the scan asks for Shift with bit 1 and Control with bit 2, and both must
    // match exactly: on a US layout the A key alone counts as 'a', not as 'A'.
    return GetAsyncKeyState(vk) < 0 && shift == ((shiftState & 1) != 0) &&
           control == ((shiftState & 2) != 0);
}

bool QZSysAsyncShiftDown() {
    return GetAsyncKeyState(16) < 0;
}
bool QZSysAsyncControlDown() {
    return GetAsyncKeyState(17) < 0;
}

const char* QZSysGetVersionString() {
    return "3.0 - 3/30/98 12:00";
}

std::int32_t QZSysPlaySoundFile(const char* name, std::int32_t async) {
    QZSysStopSound();
    return sndPlaySoundA(name, async ? SND_ASYNC : 0) ? 0 : 1;
}

namespace {

// True when a RIFF image's own length fits in the bytes it was read from.
bool riffFits(const unsigned char* d, std::uint32_t size) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0)
        return false;
    // The RIFF length leaves out the first 8 bytes, so 44 bytes hold a length of up to 36. The
    // 64-bit sum keeps a length near 0xFFFFFFFF from wrapping.
    const std::uint64_t riff = static_cast<std::uint64_t>(d[4]) | (std::uint64_t{d[5]} << 8) |
                               (std::uint64_t{d[6]} << 16) | (std::uint64_t{d[7]} << 24);
    return riff + 8 <= size;
}

} // namespace

std::int32_t QZSysPlaySoundResource(std::int32_t id, QZResFile* file, std::int32_t async) {
    QZSysStopSound();
    gSoundResource = new QZRes(id, "WAVE", file);
    std::int32_t result = 1;
    void* data = nullptr;
    if (gSoundResource->status == 0 && gSoundResource->lock(&data) == 0 && data) {
        // The system call reads as far as the RIFF header says: refuse a header
        // that claims more than the resource holds.
        if (riffFits(static_cast<const unsigned char*>(data), gSoundResource->size) &&
            sndPlaySoundA(static_cast<LPCSTR>(data), SND_MEMORY | (async ? SND_ASYNC : 0)))
            result = 0;
        gSoundResource->unlock();
    }
    // On failure nothing plays, so the resource is given up at once; after success it stays until
    // the next stop, even for a synchronous sound.
    if (result != 0)
        QZSysStopSound();
    return result;
}

std::int32_t QZSysPlaySoundResource(std::int32_t id, std::int32_t async) {
    return QZSysPlaySoundResource(id, nullptr, async);
}

std::int32_t QZSysStopSound() {
    // Playing null silences the current sound, which must happen before the memory it reads from
    // is freed.
    sndPlaySoundA(nullptr, 0);
    delete gSoundResource;
    gSoundResource = nullptr;
    return 0;
}

bool QZSysHoldsSoundResource() {
    return gSoundResource != nullptr;
}

HINSTANCE getInstanceHandle() {
    return gInstance;
}
void QZSysSetInstanceHandle(HINSTANCE instance) {
    gInstance = instance;
}
