// DirectDraw over the virtual display: the device (cooperative level, display
// modes, enumeration) and the surface, palette and clipper interfaces.
//
// The device makes the primary surface itself (enough for probing the display);
// the drawing layer installs a factory that makes every kind of surface, palette
// and clipper (setDirectDrawObjectFactory). Surfaces derive from
// DirectDrawSurfaceBase, which keeps the reference count and the lost state.
#pragma once

#include "win/types.h"

namespace win {

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using REFIID = const GUID&;
bool operator==(const GUID& a, const GUID& b);

extern const GUID IID_IDirectDraw;
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDrawSurface;

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
inline constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x8876024Eu);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1u);
inline constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x887602A0u);
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = static_cast<HRESULT>(0x8876006Eu);
inline constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
inline constexpr HRESULT DDERR_NOCLIPLIST = static_cast<HRESULT>(0x887600CDu);
inline constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u);
inline constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601B2u);
// Never answered by these surfaces: their work is done when a call returns.
inline constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);

// Blits, colour keys and palettes.
inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_ROP = 0x00020000;
inline constexpr DWORD DDBLT_WAIT = 0x01000000;
inline constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
inline constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
inline constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
inline constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
inline constexpr DWORD DDPCAPS_8BIT = 0x00000004;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;

inline constexpr HRESULT DDENUMRET_CANCEL = 0;
inline constexpr HRESULT DDENUMRET_OK = 1;

inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
inline constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_REFRESHRATE = 0x00040000;

inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;

inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;

inline constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x00000001;

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
struct DDSCAPS {
    DWORD dwCaps;
};
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize; // 100
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
static_assert(sizeof(DDBLTFX) == 100);
struct RGNDATA;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
struct IDirectDrawSurface;

// Called for each surface attached to another; the surface comes with a reference the callee
// keeps or releases. DDENUMRET_OK goes on, DDENUMRET_CANCEL stops.
using LPDDENUMSURFACESCALLBACK = HRESULT (*)(IDirectDrawSurface* surface, DDSURFACEDESC* desc,
                                             LPVOID context);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// A surface. Operations the drawing layer has not supplied answer DDERR_UNSUPPORTED.
struct IDirectDrawSurface : IUnknown {
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT Blt(RECT*, IDirectDrawSurface*, RECT*, DWORD, DDBLTFX*) {
        return DDERR_UNSUPPORTED;
    }
    virtual HRESULT BltFast(DWORD, DWORD, IDirectDrawSurface*, RECT*, DWORD) {
        return DDERR_UNSUPPORTED;
    }
    virtual HRESULT Flip(IDirectDrawSurface*, DWORD) { return DDERR_UNSUPPORTED; }
    virtual HRESULT GetAttachedSurface(DDSCAPS*, IDirectDrawSurface** out) {
        if (out)
            *out = nullptr;
        return DDERR_UNSUPPORTED;
    }
    virtual HRESULT Lock(RECT*, DDSURFACEDESC*, DWORD, HANDLE) { return DDERR_UNSUPPORTED; }
    virtual HRESULT Unlock(LPVOID) { return DDERR_UNSUPPORTED; }
    virtual HRESULT GetDC(HDC* out) {
        if (out)
            *out = nullptr;
        return DDERR_UNSUPPORTED;
    }
    virtual HRESULT ReleaseDC(HDC) { return DDERR_UNSUPPORTED; }
    virtual HRESULT SetPalette(IDirectDrawPalette*) { return DDERR_UNSUPPORTED; }
    virtual HRESULT GetPalette(IDirectDrawPalette** out) {
        if (out)
            *out = nullptr;
        return DDERR_UNSUPPORTED;
    }
    virtual HRESULT SetClipper(IDirectDrawClipper*) { return DDERR_UNSUPPORTED; }
    virtual HRESULT SetColorKey(DWORD, DDCOLORKEY*) { return DDERR_UNSUPPORTED; }
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT*) { return DDERR_UNSUPPORTED; }
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface*) { return DDERR_CANNOTATTACHSURFACE; }
    virtual HRESULT DeleteAttachedSurface(DWORD, IDirectDrawSurface*) { return DDERR_UNSUPPORTED; }
    virtual HRESULT EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK) {
        return DDERR_UNSUPPORTED;
    }

protected:
    ~IDirectDrawSurface() = default;
};

struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;

protected:
    ~IDirectDrawPalette() = default;
};

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
    // The rectangles that clip blits to the surface the clipper is attached to (null: none).
    virtual HRESULT SetClipList(const RGNDATA*, DWORD) { return DDERR_UNSUPPORTED; }

protected:
    ~IDirectDrawClipper() = default;
};

using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* desc, LPVOID context);

// The first DirectDraw interface.
struct IDirectDraw : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;

protected:
    ~IDirectDraw() = default;
};

// The interface through which the application and the canvases use DirectDraw.
struct IDirectDraw2 : IUnknown {
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* desc, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh,
                                   DWORD flags) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw2() = default;
};

using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, LPSTR description, LPSTR driver, LPVOID context);
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, LPSTR description, LPSTR driver, LPVOID context,
                                     HMONITOR monitor);

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);

// The DirectDraw library as the program loads it ("DDRAW.DLL"): the module and
// its entry points by name ("DirectDrawCreate", "DirectDrawEnumerateA",
// "DirectDrawEnumerateExA"). Null when missing (see DirectDrawFaults).
HMODULE directDrawLoadLibrary();
FARPROC directDrawGetProcAddress(HMODULE module, LPCSTR name);
BOOL directDrawFreeLibrary(HMODULE module);

using PFN_DirectDrawCreate = HRESULT (*)(GUID*, IDirectDraw**, IUnknown*);
using PFN_DirectDrawEnumerateA = HRESULT (*)(LPDDENUMCALLBACKA, LPVOID);
using PFN_DirectDrawEnumerateExA = HRESULT (*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);

// ---- for the drawing layer ----------------------------------------------------

// Common part of every surface: reference count, lost state, description.
class DirectDrawSurfaceBase : public IDirectDrawSurface {
public:
    explicit DirectDrawSurfaceBase(const DDSURFACEDESC& desc);
    DirectDrawSurfaceBase(const DirectDrawSurfaceBase&) = delete;
    DirectDrawSurfaceBase& operator=(const DirectDrawSurfaceBase&) = delete;
    virtual ~DirectDrawSurfaceBase();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override;
    HRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore() override;

    bool lost() const { return lost_; }
    void setLost(bool on) { lost_ = on; }
    const DDSURFACEDESC& desc() const { return desc_; }

protected:
    DDSURFACEDESC desc_;

private:
    ULONG refs_ = 1;
    bool lost_ = false;
};

using DirectDrawCreateSurfaceFn = HRESULT (*)(IDirectDraw2* dd, const DDSURFACEDESC* desc,
                                              IDirectDrawSurface** out);
using DirectDrawCreatePaletteFn = HRESULT (*)(IDirectDraw2* dd, DWORD flags,
                                              const PALETTEENTRY* entries,
                                              IDirectDrawPalette** out);
using DirectDrawCreateClipperFn = HRESULT (*)(IDirectDraw2* dd, DWORD flags,
                                              IDirectDrawClipper** out);

struct DirectDrawObjectFactory {
    DirectDrawCreateSurfaceFn createSurface = nullptr;
    DirectDrawCreatePaletteFn createPalette = nullptr;
    DirectDrawCreateClipperFn createClipper = nullptr;
};
void setDirectDrawObjectFactory(const DirectDrawObjectFactory& factory);
// The drawing layer's surfaces, palettes and clippers: the factory in use until one is set.
const DirectDrawObjectFactory& softwareDirectDrawObjects();

// The cooperative level last set on the device (0 before any).
DWORD directDrawCooperativeLevel();

// ---- test seams -------------------------------------------------------------------

// Steps of DirectDraw that a test can make fail.
struct DirectDrawFaults {
    bool noLibrary = false;          // the library cannot be loaded
    bool noCreateEntry = false;      // no "DirectDrawCreate"
    bool noEnumerateEntries = false; // neither enumeration entry point
    bool createFails = false;        // DirectDrawCreate
    bool queryFails = false;         // QueryInterface for IDirectDraw2
    bool cooperativeFails = false;
    bool displayModeFails = false;
    bool surfaceFails = false; // CreateSurface
    int devices = 0;           // devices reported by the enumeration; 0: one per monitor
};
DirectDrawFaults& directDrawFaults();
// Marks every live surface lost, as when another program takes the display.
void directDrawLoseSurfaces();
// Live DirectDraw devices and surfaces (for leak checks).
int directDrawLiveObjects();

} // namespace win
