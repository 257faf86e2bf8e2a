// The narrow interface between the platform layer and what really shows the
// screen and feeds input: an SDL2 window, or memory for tests (headless).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pollfd;

#include "win/screen.h"
#include "win/types.h"

namespace win {

// One input event from the host, in virtual-screen coordinates.
struct HostEvent {
    enum Type : int {
        NoEvent = 0,
        MouseMove,   // x, y
        MouseButton, // x, y, button (0 left, 1 right, 2 middle), down
        Key,         // vk, scan (PC set-1, 0xE000 bit for extended keys), down, repeat
        Text,        // ch: one Windows-1252 character
        Activate,    // down: true when the application gains the focus
        Close,       // the window's close button
        EndSession,  // the system asks the program to end (signal, session end)
    };
    Type type = NoEvent;
    int x = 0;
    int y = 0;
    int button = 0;
    bool down = false;
    bool repeat = false;
    UINT vk = 0;
    UINT scan = 0;
    unsigned char ch = 0;
};

// System cursor shapes a host can show; Image: a picture of the program's (setCursorImage).
enum class HostCursor : int { Arrow = 0, Wait, Cross, IBeam, Hidden, Image };

// A cursor picture with its hot spot: 0xAARRGGBB pixels, top row first, alpha 0 or 255;
// inverted marks the pixels that invert the screen under them (their own colour is black).
// The serial tells pictures apart (a new one for every cursor loaded).
struct HostCursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb;
    std::vector<bool> inverted;
    std::uint32_t serial = 0;
};

class Host {
public:
    virtual ~Host() = default;
    virtual const char* name() const = 0;

    // Shows the display; fullscreen asks for the whole desktop. False when no
    // display is available (message() then explains).
    virtual bool open(Screen& s, bool fullscreen) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setFullscreen(bool on) = 0;
    virtual void setTitle(const char* text) = 0;
    // Brings the window to the front (a second copy of the program asks for it).
    virtual void raise() = 0;
    // Keeps the window above the other programs' windows while the screen shows a top-most
    // window (WS_EX_TOPMOST), and lets it go back among them after.
    virtual void setAlwaysOnTop(bool on) { (void)on; }

    // Shows what changed on the screen since the last call, if anything.
    virtual void present(Screen& s) = 0;

    // Takes the next input event; false when there is none.
    virtual bool pollEvent(HostEvent& e) = 0;
    // Waits until an event may be available or timeoutMs pass (0xFFFFFFFF: forever).
    virtual void waitEvent(DWORD timeoutMs) = 0;
    // The main loop's yield: waits up to timeoutMs for input or for one of the descriptors to
    // become readable (their revents are set). By default, for hosts without a real clock,
    // it only looks at the descriptors and returns at once.
    virtual void idleWait(DWORD timeoutMs, pollfd* fds, int count);

    // Milliseconds since some fixed start.
    virtual DWORD ticks() = 0;
    // True when the host's clock is the real one and idleWait really waits.
    virtual bool followsRealTime() const { return false; }

    virtual void showCursor(bool visible) = 0;
    virtual void setCursor(HostCursor shape) = 0;
    // Shows a cursor picture; a host that cannot shows the arrow.
    virtual void setCursorImage(const HostCursorImage& image) {
        (void)image;
        setCursor(HostCursor::Arrow);
    }

    // Shows a modal message box; answers the button (IDOK, IDYES...), or 0 when the host has
    // no box to show (MessageBoxA then draws one on the screen when showsDialogs()).
    virtual int messageBox(const char* text, const char* caption, UINT type) = 0;

    // True when TranslateMessage should make the characters of printable keys
    // itself; a host that delivers Text events for them answers false.
    virtual bool textFromKeys() const { return true; }

    // The displays in desktop pixels, the one the screen is shown on first; empty: just that
    // one, as large as the screen.
    virtual std::vector<RECT> displays() { return {}; }

    // Why open() failed, or empty.
    virtual const char* message() const { return ""; }

    // True when the host has a person in front of it to answer the layer's drawn dialogs
    // (the file dialog); a test host answers from scripts.
    virtual bool showsDialogs() const { return false; }

    // The system's clipboard text, Windows-1252. By default a clipboard of the program's
    // own, in memory.
    virtual void setClipboardText(const std::string& text) { clipboard_ = text; }
    virtual std::string clipboardText() { return clipboard_; }

private:
    std::string clipboard_;
};

// The host in use. Until one is chosen the headless host serves.
Host& host();
// Installs a host (the platform takes ownership); answers the previous one.
std::unique_ptr<Host> setHost(std::unique_ptr<Host> h);

// Backends register a factory by name; BRIVAL_BACKEND chooses ("sdl" unless set).
using HostFactory = std::unique_ptr<Host> (*)();
void registerHostFactory(const char* name, HostFactory factory);
// Makes and installs the backend named by BRIVAL_BACKEND (or preferred when the
// variable is unset). Answers false, with a reason, when it is unknown.
bool chooseHost(const char* preferred, const char** reason);

// Turns SIGTERM, SIGINT and SIGHUP into the system's request to end: every
// top-level window is then posted WM_ENDSESSION (wParam TRUE).
void enableEndSessionSignals();
// Makes the same request from code (hosts call it for the session's end).
void requestEndSession();

} // namespace win
