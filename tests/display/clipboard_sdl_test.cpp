// The sdl host's clipboard under a real X display (Xvfb in CI): the program's Windows-1252 text
// with CR LF line ends is SDL's UTF-8 with LF, both ways, and the edit field's copy and paste
// go through it.
// ctest-label: display
#include <gtest/gtest.h>

#include <string>

#include "sdltest.h"
#include "win/clipboard.h"
#include "win/edit.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/user.h"

#include <SDL.h>

namespace {

TEST(SdlClipboard, TextCrossesToSdlAndBack) {
    std::string why;
    win::Host* host = sdltest::openHost(why);
    if (!host)
        GTEST_SKIP() << why;
    host->setClipboardText("Ol\xE1\r\nmundo \x80");
    char* got = SDL_GetClipboardText();
    EXPECT_STREQ(got, "Ol\xC3\xA1\nmundo \xE2\x82\xAC");
    SDL_free(got);
    SDL_SetClipboardText("a\xC3\xA7\xC3\xA3o\nfim \xE2\x98\x83");
    EXPECT_EQ(host->clipboardText(), "a\xE7\xE3o\r\nfim ") << "a character without a code dropped";

    // An edit field's copy reaches SDL; its paste takes SDL's text.
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = win::DefWindowProcA;
    wc.lpszClassName = "SdlClipboardOwner";
    win::RegisterClassA(&wc);
    win::HWND owner =
        win::CreateWindowExA(0, "SdlClipboardOwner", "owner", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                             640, 480, nullptr, nullptr, nullptr, nullptr);
    win::HWND edit = win::CreateWindowExA(0, "EDIT", "copiado", win::WS_CHILD | win::WS_VISIBLE, 10,
                                          10, 200, 24, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    win::SendMessageA(edit, win::EM_SETSEL, 0, -1);
    win::SendMessageA(edit, win::WM_COPY, 0, 0);
    got = SDL_GetClipboardText();
    EXPECT_STREQ(got, "copiado");
    SDL_free(got);
    SDL_SetClipboardText("colado");
    win::SendMessageA(edit, win::WM_PASTE, 0, 0);
    char text[32] = "";
    win::GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "colado");
    win::DestroyWindow(owner);
    win::useHeadlessHost();
}

} // namespace
