// MessageBoxA in the sdl window on an X server without a window manager and with none of the
// fonts SDL's own box needs (Xvfb with its built-in fonts only), where SDL answers "No message
// system available": the layer's drawn box appears in the window, read back from the X server,
// and a click on its button, or Esc, answers it.
// ctest-label: display
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "sdltest.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/headless.h"
#include "win/msgbox.h"
#include "win/screen.h"
#include "win/sdl_host.h"
#include "win/user.h"

// Last: the X11 headers define short macros.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

struct BoxRun {
    unsigned long xWindow = 0;
    int scale = 1;
    int button = 0;     // the button to click, or 0 for Esc
    bool asked = false; // the click or the key is on its way
    bool checked = false;
    int differ = -1; // pixels of the box that the X window shows otherwise
    bool titleShown = false;
};
BoxRun gRun;

// What the X server shows of the box, pixel by pixel against the layer's screen.
void readBack(win::HWND box) {
    win::RECT r;
    win::GetWindowRect(box, &r);
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    const int k = gRun.scale;
    XImage* img = XGetImage(d, gRun.xWindow, r.left * k, r.top * k,
                            static_cast<unsigned>((r.right - r.left) * k),
                            static_cast<unsigned>((r.bottom - r.top) * k), AllPlanes, ZPixmap);
    if (img) {
        const win::Screen& s = win::screen();
        gRun.differ = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const win::PALETTEENTRY& e = s.palette[s.row(y)[x]];
                const unsigned long want = (static_cast<unsigned long>(e.peRed) << 16) |
                                           (static_cast<unsigned long>(e.peGreen) << 8) | e.peBlue;
                gRun.differ +=
                    (XGetPixel(img, (x - r.left) * k, (y - r.top) * k) & 0xFFFFFF) != want;
            }
        // The title bar in the system's dark blue.
        gRun.titleShown = (XGetPixel(img, 4 * k, 4 * k) & 0xFFFFFF) == 0x000080;
        XDestroyImage(img);
    }
    XCloseDisplay(d);
}

win::LRESULT ownerProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_PAINT) {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(h, &ps);
        win::HBRUSH b = win::CreateSolidBrush(win::RGB(0, 128, 0));
        win::FillRect(dc, &ps.rcPaint, b);
        win::DeleteObject(b);
        win::EndPaint(h, &ps);
        return 0;
    }
    if (m == win::WM_ENTERIDLE && w == win::MSGF_DIALOGBOX) {
        auto* box = reinterpret_cast<win::HWND>(l);
        if (!gRun.asked) {
            // The pointer moves onto the box first: the next idle turn reads the window back,
            // then the button is clicked (or Esc typed), in the background while the box waits.
            gRun.asked = true;
            win::RECT r;
            win::GetWindowRect(gRun.button ? win::GetDlgItem(box, gRun.button) : box, &r);
            const int k = gRun.scale;
            char cmd[256];
            std::snprintf(cmd, sizeof cmd,
                          "(sleep 0.5; xdotool mousemove --window %lu %d %d; sleep 0.5; %s) &",
                          gRun.xWindow, (r.left + r.right) / 2 * k, (r.top + r.bottom) / 2 * k,
                          gRun.button ? "xdotool click 1" : "xdotool key Escape");
            EXPECT_EQ(std::system(cmd), 0);
        } else if (!gRun.checked) {
            gRun.checked = true;
            readBack(box);
        }
    }
    return win::DefWindowProcA(h, m, w, l);
}

// Standard error while f runs.
template <class F> std::string stderrOf(F f) {
    std::fflush(stderr);
    char path[] = "/tmp/brival-msgbox-XXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(2);
    dup2(fd, 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

TEST(SdlMessageBox, DrawnInTheWindowWhenTheSystemBoxCannotShow) {
    if (!sdltest::haveTool("xdotool") || !sdltest::haveTool("xvfb-run"))
        GTEST_SKIP() << "xdotool or xvfb-run missing";
    // Only the server's built-in fonts, whatever fonts the machine has.
    if (sdltest::ranOnOwnX("SdlMessageBox.*", "-fp built-ins"))
        return;
    setenv("BRIVAL_SCALE", "1", 1);
    std::string why;
    win::Host* host = sdltest::openHost(why);
    ASSERT_NE(host, nullptr) << why;
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11);
    gRun.xWindow = static_cast<unsigned long>(info.info.x11.window);
    gRun.scale = win::sdl::hostScale(*host);

    win::WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = "SdlBoxOwner";
    win::RegisterClassA(&wc);
    win::HWND owner = win::CreateWindowExA(
        0, "SdlBoxOwner", "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0, win::screen().width,
        win::screen().height, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        win::UINT type;
        int button;
        int want;
    } const cases[] = {
        {"a question answered No by a click", win::MB_YESNO | win::MB_ICONQUESTION, win::IDNO,
         win::IDNO},
        {"an alert's OK and Cancel answered by Esc", 0x3001, 0, win::IDCANCEL},
    };
    for (const Case& c : cases) {
        gRun = BoxRun{gRun.xWindow, gRun.scale, c.button};
        int answer = 0;
        const std::string err = stderrOf(
            [&] { answer = win::MessageBoxA(owner, "Continuar o jogo?", "Aviso", c.type); });
        EXPECT_EQ(answer, c.want) << c.name;
        EXPECT_NE(err.find("[Aviso]\nContinuar o jogo?"), std::string::npos) << c.name << err;
        if (&c == cases) {
            EXPECT_NE(err.find("the system's message box cannot be shown"), std::string::npos)
                << err;
        }
        EXPECT_TRUE(gRun.checked) << c.name << ": the window was not read back";
        EXPECT_TRUE(gRun.titleShown) << c.name << ": no title bar on the X server";
        EXPECT_EQ(gRun.differ, 0) << c.name << ": pixels of the box the X window shows otherwise";
    }
    win::DestroyWindow(owner);
    win::useHeadlessHost();
}

} // namespace
