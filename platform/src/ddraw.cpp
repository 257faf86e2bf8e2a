// DirectDraw device over the virtual display.
#include "win/ddraw.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "win/host.h"
#include "win/kernel.h"
#include "win/screen.h"
#include "win/user.h"

namespace win {

// Provides the DirectDraw entry points and the device object that sets the display mode and
// creates surfaces, palettes and clippers. Callers reach DirectDrawCreate directly or through the
// imitation library at the end, and get a reference-counted device whose creation calls go to a
// replaceable factory. Mode changes act on the one shared screen, so the remembered desktop size,
// the cooperative level and the live-object count are global rather than per device. A table of
// fault switches is consulted at the start of many calls to make them fail on demand. Exclusive
// level must be set before a mode change is accepted.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}

const GUID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

// Devices and surfaces now alive; their constructors and destructors keep the count. Palettes and
// clippers are not counted by them.
int gLive = 0;
DWORD gLevel = 0;
// Filled during static initialisation from another source file, which works because that function
// builds its table on its first call.
DirectDrawObjectFactory gFactory = softwareDirectDrawObjects();

// Every living surface, so that all can be marked lost at once. The pointers hold no references;
// the base class adds and removes them.
std::unordered_set<DirectDrawSurfaceBase*>& surfaces() {
    static auto* s = new std::unordered_set<DirectDrawSurfaceBase*>();
    return *s;
}

struct Mode {
    DWORD w, h;
};

// The desktop's size: what the screen had before the display mode was changed.
Mode gDesktop{0, 0};
// While this is false gDesktop is stale, and the screen's present size is the desktop's.
bool gSwitched = false;

Mode desktopMode() {
    if (gSwitched)
        return gDesktop;
    return Mode{static_cast<DWORD>(screen().width), static_cast<DWORD>(screen().height)};
}

// Three standard sizes, plus the desktop's when it is not among them: a 1920x1080 desktop gives
// four modes, an 800x600 one three. Enumeration and SetDisplayMode share this list, so a size that
// is reported is also accepted.
std::vector<Mode> modes() {
    std::vector<Mode> v{{640, 480}, {800, 600}, {1024, 768}};
    Mode d = desktopMode();
    if (std::none_of(v.begin(), v.end(), [&](const Mode& m) { return m.w == d.w && m.h == d.h; }))
        v.push_back(d);
    return v;
}

void describeMode(DDSURFACEDESC& d, DWORD w, DWORD h) {
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    d.dwWidth = w;
    d.dwHeight = h;
    // Rows are rounded up to four bytes: a width of 1366 gives a pitch of 1368.
    d.lPitch = static_cast<LONG>((w + 3) & ~3u);
    d.dwRefreshRate = 60;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    d.ddpfPixelFormat.dwRGBBitCount = 8;
}

void changeScreen(DWORD w, DWORD h) {
    Screen& s = screen();
    // An unchanged size sends no messages.
    if (static_cast<DWORD>(s.width) == w && static_cast<DWORD>(s.height) == h)
        return;
    s.resize(static_cast<int>(w), static_cast<int>(h));
    LPARAM lp = MAKELPARAM(static_cast<WORD>(w), static_cast<WORD>(h));
    HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
    // The windows are gathered first, because a handler may create, destroy or restack windows and
    // upset a walk in progress.
    std::vector<HWND> tops;
    for (; top; top = GetWindow(top, GW_HWNDNEXT))
        tops.push_back(top);
    for (HWND t : tops)
        SendMessageA(t, WM_DISPLAYCHANGE, 8, lp);
}

// The plain fallback for a factory without a surface creator.
class PrimarySurface final : public DirectDrawSurfaceBase {
public:
    explicit PrimarySurface(const DDSURFACEDESC& d) : DirectDrawSurfaceBase(d) {}
};

// One object behind both interface versions, with a single reference count. Each interface has its
// own pointer value, so QueryInterface must cast to the one asked for.
class Device final : public IDirectDraw, public IDirectDraw2 {
public:
    Device() { ++gLive; }
    ~Device() { --gLive; }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // Tested after the result is cleared, so a forced failure also leaves null in it.
        if (directDrawFaults().queryFails)
            return E_NOINTERFACE;
        if (iid == IID_IDirectDraw2) {
            *out = static_cast<IDirectDraw2*>(this);
        } else if (iid == IID_IDirectDraw) {
            *out = static_cast<IDirectDraw*>(this);
        } else {
            return E_NOINTERFACE;
        }
        ++refs_;
        return DD_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0) {
            // The last release of an exclusive device gives the desktop its size back, while the
            // object still exists.
            if (exclusive_)
                RestoreDisplayMode();
            delete this;
        }
        return r;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        if (directDrawFaults().cooperativeFails)
            return DDERR_GENERIC;
        bool ex = (flags & DDSCL_EXCLUSIVE) != 0;
        // Exclusive use needs the full-screen flag and a living window; otherwise the normal flag
        // is required. Nothing is stored until these checks pass, so a refused call leaves the
        // former level in force.
        if (ex && (!(flags & DDSCL_FULLSCREEN) || !IsWindow(hwnd)))
            return DDERR_INVALIDPARAMS;
        if (!ex && !(flags & DDSCL_NORMAL))
            return DDERR_INVALIDPARAMS;
        exclusive_ = ex;
        gLevel = flags;
        host().setFullscreen(ex);
        return DD_OK;
    }
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bpp) override {
        return SetDisplayMode(w, h, bpp, 0, 0);
    }
    // The form with refresh rate and flags; both are ignored, and the three-argument form ends
    // here too.
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bpp, DWORD, DWORD) override {
        if (directDrawFaults().displayModeFails)
            return DDERR_GENERIC;
        if (!exclusive_)
            return DDERR_NOEXCLUSIVEMODE;
        std::vector<Mode> v = modes();
        if (bpp != 8 ||
            std::none_of(v.begin(), v.end(), [&](const Mode& m) { return m.w == w && m.h == h; }))
            return DDERR_INVALIDMODE;
        // Only the first switch records the desktop. Going from 1920x1080 to 640x480 and then
        // 800x600 still restores 1920x1080.
        if (!gSwitched) {
            gDesktop = desktopMode();
            gSwitched = true;
        }
        changeScreen(w, h);
        return DD_OK;
    }
    HRESULT RestoreDisplayMode() override {
        if (!gSwitched)
            return DD_OK;
        // Cleared before the screen changes, as the change sends messages: a handler that calls
        // this again returns at once.
        gSwitched = false;
        changeScreen(gDesktop.w, gDesktop.h);
        return DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown*) override {
        if (!desc || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (directDrawFaults().surfaceFails)
            return DDERR_GENERIC;
        // The factory decides alone when it has a creator; the checks below serve the fallback,
        // which makes nothing but a primary surface.
        if (gFactory.createSurface)
            return gFactory.createSurface(this, desc, out);
        if (!(desc->dwFlags & DDSD_CAPS) || !(desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE))
            return DDERR_UNSUPPORTED;
        DDSURFACEDESC d;
        // The size comes from the screen as it is now, not from the request.
        describeMode(d, static_cast<DWORD>(screen().width), static_cast<DWORD>(screen().height));
        d.dwFlags |= DDSD_CAPS;
        d.ddsCaps.dwCaps = desc->ddsCaps.dwCaps;
        *out = new PrimarySurface(d);
        return DD_OK;
    }
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out,
                          IUnknown*) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        return gFactory.createPalette ? gFactory.createPalette(this, flags, entries, out)
                                      : DDERR_UNSUPPORTED;
    }
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown*) override {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        return gFactory.createClipper ? gFactory.createClipper(this, flags, out)
                                      : DDERR_UNSUPPORTED;
    }
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC* want, LPVOID context,
                             LPDDENUMMODESCALLBACK cb) override {
        if (!cb)
            return DDERR_INVALIDPARAMS;
        // The loop walks its own copy of the list, so a callback may change the mode. A field
        // restricts the result only when its flag is set, and finding no match still counts as
        // success.
        for (const Mode& m : modes()) {
            if (want && (want->dwFlags & DDSD_WIDTH) && want->dwWidth != m.w)
                continue;
            if (want && (want->dwFlags & DDSD_HEIGHT) && want->dwHeight != m.h)
                continue;
            if (want && (want->dwFlags & DDSD_PIXELFORMAT) &&
                want->ddpfPixelFormat.dwRGBBitCount != 8)
                continue;
            DDSURFACEDESC d;
            describeMode(d, m.w, m.h);
            if (cb(&d, context) == DDENUMRET_CANCEL)
                break;
        }
        return DD_OK;
    }
    HRESULT GetDisplayMode(DDSURFACEDESC* desc) override {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        describeMode(*desc, static_cast<DWORD>(screen().width),
                     static_cast<DWORD>(screen().height));
        return DD_OK;
    }
    // Returns at once: there is no blanking period to wait for.
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return DD_OK; }

private:
    // Starts at 1, the reference handed to the caller of DirectDrawCreate.
    ULONG refs_ = 1;
    bool exclusive_ = false;
};

// The index sits in Data3, so DirectDrawCreate can rebuild each identifier and compare instead of
// keeping a list.
GUID deviceGuid(int i) {
    GUID g{0x42525644u, 0x0001, static_cast<WORD>(i), {'b', 'r', 'i', 'v', 'a', 'l', 0, 0}};
    return g;
}

} // namespace

DirectDrawSurfaceBase::DirectDrawSurfaceBase(const DDSURFACEDESC& desc) : desc_(desc) {
    surfaces().insert(this);
    ++gLive;
}

DirectDrawSurfaceBase::~DirectDrawSurfaceBase() {
    surfaces().erase(this);
    --gLive;
}

HRESULT DirectDrawSurfaceBase::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(iid == IID_IDirectDrawSurface))
        return E_NOINTERFACE;
    *out = static_cast<IDirectDrawSurface*>(this);
    // The caller owns this reference and must release it.
    AddRef();
    return DD_OK;
}

ULONG DirectDrawSurfaceBase::Release() {
    // The count is copied first, since the member is gone after the delete.
    ULONG r = --refs_;
    if (r == 0)
        delete this;
    return r;
}

HRESULT DirectDrawSurfaceBase::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = desc_;
    return DD_OK;
}

HRESULT DirectDrawSurfaceBase::Restore() {
    lost_ = false;
    return DD_OK;
}

// Devices read the factory at each creation call, so a replacement also affects devices that
// already exist.
void setDirectDrawObjectFactory(const DirectDrawObjectFactory& factory) {
    gFactory = factory;
}
DWORD directDrawCooperativeLevel() {
    return gLevel;
}

// Devices reported: one per monitor unless a test says otherwise.
static int deviceCount() {
    const int set = directDrawFaults().devices;
    // A positive setting overrides the monitor count; otherwise there is at least one device.
    return set > 0 ? set : std::max(1, GetSystemMetrics(SM_CMONITORS));
}

DirectDrawFaults& directDrawFaults() {
    static DirectDrawFaults f;
    return f;
}

void directDrawLoseSurfaces() {
    // Each surface stays lost until its Restore is called.
    for (DirectDrawSurfaceBase* s : surfaces())
        s->setLost(true);
}

int directDrawLiveObjects() {
    return gLive;
}

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown*) {
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (directDrawFaults().createFails)
        return DDERR_NODIRECTDRAWHW;
    // A null identifier means the primary display. The search starts at 1 because device 0 has no
    // identifier: with two devices, only deviceGuid(1) is accepted.
    if (guid) {
        bool known = false;
        for (int i = 1; i < deviceCount(); ++i)
            known = known || *guid == deviceGuid(i);
        if (!known)
            return DDERR_INVALIDPARAMS;
    }
    *out = static_cast<IDirectDraw*>(new Device());
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA cb, LPVOID ctx, DWORD flags) {
    if (!cb)
        return DDERR_INVALIDPARAMS;
    // Writable arrays, because the callback takes pointers to non-constant text.
    char desc[] = "Virtual display";
    char name[] = "display";
    // The primary comes first, with null identifier and monitor. A callback that returns false
    // ends the enumeration, which is still a success.
    if (!cb(nullptr, desc, name, ctx, nullptr))
        return DD_OK;
    if (!(flags & DDENUM_ATTACHEDSECONDARYDEVICES))
        return DD_OK;
    // Secondary displays are listed only on request, with the identifiers DirectDrawCreate
    // accepts. The monitor handle is the index plus one, so device 1 has handle 2.
    for (int i = 1; i < deviceCount(); ++i) {
        GUID g = deviceGuid(i);
        char sdesc[] = "Virtual secondary display";
        if (!cb(&g, sdesc, name, ctx,
                reinterpret_cast<HMONITOR>(static_cast<std::intptr_t>(i + 1))))
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA cb, LPVOID ctx) {
    if (!cb)
        return DDERR_INVALIDPARAMS;
    char desc[] = "Virtual display";
    char name[] = "display";
    // The answer is ignored, as no further device follows in this older form.
    cb(nullptr, desc, name, ctx);
    return DD_OK;
}

// ---- the library ------------------------------------------------------------------

namespace {
// Its address serves as the module handle; the value is not read.
char gDdrawModule;
int gDdrawLoads = 0;
} // namespace

HMODULE directDrawLoadLibrary() {
    if (directDrawFaults().noLibrary)
        return nullptr;
    ++gDdrawLoads;
    return reinterpret_cast<HMODULE>(&gDdrawModule);
}

FARPROC directDrawGetProcAddress(HMODULE module, LPCSTR name) {
    // Names are matched exactly, case included. A fault switch makes an entry look absent, so a
    // caller can be taken through its missing-function path.
    if (module != reinterpret_cast<HMODULE>(&gDdrawModule) || !name)
        return nullptr;
    const DirectDrawFaults& f = directDrawFaults();
    if (std::strcmp(name, "DirectDrawCreate") == 0 && !f.noCreateEntry)
        return reinterpret_cast<FARPROC>(&DirectDrawCreate);
    if (std::strcmp(name, "DirectDrawEnumerateA") == 0 && !f.noEnumerateEntries)
        return reinterpret_cast<FARPROC>(&DirectDrawEnumerateA);
    if (std::strcmp(name, "DirectDrawEnumerateExA") == 0 && !f.noEnumerateEntries)
        return reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA);
    return nullptr;
}

BOOL directDrawFreeLibrary(HMODULE module) {
    // Each successful free must match a load; one more returns FALSE and the count stays at zero.
    if (module != reinterpret_cast<HMODULE>(&gDdrawModule) || gDdrawLoads == 0)
        return FALSE;
    --gDdrawLoads;
    return TRUE;
}

} // namespace win
