// The warning dialog in the sdl window under a real X display (Xvfb in CI): xdotool clicks its
// check box and its "Sair" button, and the dialog answers as on the headless host.
// ctest-label: display
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogfix.h"
#include "sdltest.h"
#include "win/dialog.h"
#include "win/headless.h"
#include "win/screen.h"
#include "win/sdl_host.h"
#include "win/user.h"

// Last: the X11 headers define short macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace {

unsigned long gXWindow = 0;
int gScale = 1;
win::UINT gChecked = 0;

// A click at the centre of a control, in the background so that the dialog's loop takes it.
std::string clickCommand(win::HWND control) {
    win::RECT r;
    win::GetWindowRect(control, &r);
    char cmd[160];
    std::snprintf(cmd, sizeof cmd, "xdotool mousemove --window %lu %d %d click 1; ", gXWindow,
                  (r.left + r.right) / 2 * gScale + gScale / 2,
                  (r.top + r.bottom) / 2 * gScale + gScale / 2);
    return cmd;
}

win::INT_PTR proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM) {
    if (m == win::WM_INITDIALOG) {
        win::SetDlgItemTextA(h, 101, "Clique em Sair.");
        const std::string script = "(sleep 0.5; " + clickCommand(win::GetDlgItem(h, 102)) +
                                   "sleep 0.3; " + clickCommand(win::GetDlgItem(h, 2)) + ") &";
        EXPECT_EQ(std::system(script.c_str()), 0);
        return win::TRUE;
    }
    if (m == win::WM_COMMAND && (win::LOWORD(w) == win::IDOK || win::LOWORD(w) == win::IDCANCEL)) {
        gChecked = win::IsDlgButtonChecked(h, 102);
        win::EndDialog(h, win::LOWORD(w));
        return win::TRUE;
    }
    return win::FALSE;
}

TEST(SdlDialog, XdotoolClicksTheCheckBoxAndSair) {
    std::string why;
    win::Host* host = sdltest::openHost(why);
    if (!host)
        GTEST_SKIP() << why;
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    ASSERT_NE(sdlWindow, nullptr);
    gScale = win::sdl::hostScale(*host);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !sdltest::haveTool("xdotool")) {
        win::useHeadlessHost();
        GTEST_SKIP() << "xdotool or X11 missing";
    }
    gXWindow = static_cast<unsigned long>(info.info.x11.window);

    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "SdlDialogOwner";
    win::RegisterClassA(&wc);
    win::HWND owner =
        win::CreateWindowExA(0, "SdlDialogOwner", "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                             640, 480, nullptr, nullptr, nullptr, nullptr);
    const std::vector<std::uint8_t> bytes =
        fixtures::writeDialogTemplate(fixtures::warningDialog());
    const win::INT_PTR r = win::DialogBoxIndirectParamA(
        nullptr, bytes.data(), static_cast<win::DWORD>(bytes.size()), owner, proc, 0);
    EXPECT_EQ(r, win::IDCANCEL);
    EXPECT_EQ(gChecked, win::BST_CHECKED);
    win::DestroyWindow(owner);
    win::useHeadlessHost();
}

// A request naming a window the server does not know, as SDL's wake-up of a waiting loop can
// make, is told on stderr and the program goes on.
TEST(SdlDialog, AnXErrorDoesNotEndTheProgram) {
    std::string why;
    win::Host* host = sdltest::openHost(why);
    if (!host)
        GTEST_SKIP() << why;
    auto* sdlWindow = static_cast<SDL_Window*>(win::sdl::hostWindow(*host));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        win::useHeadlessHost();
        GTEST_SKIP() << "X11 missing";
    }
    Display* display = info.info.x11.display;
    XEvent e{};
    e.type = ClientMessage;
    XSendEvent(display, static_cast<Window>(0x7ffffff0), False, 0, &e);
    XSync(display, False);
    // Still here, and the window still takes part.
    win::MSG msg;
    while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessageA(&msg);
    win::useHeadlessHost();
}

} // namespace
