// Menus of the layer: items and states, MENU templates, and TrackPopupMenu driven by keys and
// clicks on the headless host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "menufix.h"
#include "win/headless.h"
#include "win/menu.h"
#include "win/resources.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;
using fixtures::MenuTemplateItem;

namespace {

// The window procedure is a plain function with no fixture to reach, so what the owner hears is
// kept in these globals. SetUp empties them, and a test then finds just the messages it caused.
std::vector<UINT> gCommands;
std::vector<HMENU> gInitPopups;
std::vector<HMENU> gInitMenus;

// Notes the three menu messages and still hands each one to DefWindowProcA, so the default
// handling that opens the bar's menus goes on as usual.
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND)
        gCommands.push_back(LOWORD(w));
    if (m == WM_INITMENUPOPUP)
        gInitPopups.push_back(reinterpret_cast<HMENU>(w));
    if (m == WM_INITMENU)
        gInitMenus.push_back(reinterpret_cast<HMENU>(w));
    return DefWindowProcA(h, m, w, l);
}

// Reads a label by position, where separators count too: in fileMenu "Recent" is at 2, not 1. The
// buffer holds 63 characters and the terminator.
std::string text(HMENU m, UINT pos) {
    char buf[64];
    GetMenuStringA(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

class MenuTest : public ::testing::Test {
protected:
    // The order matters: the host is opened before a window is made on it, the queue is drained
    // after activation, and the records are cleared last.
    void SetUp() override {
        // The fixture keeps a plain pointer to the host and does not own it.
        host = &useHeadlessHost();
        host->open(screen(), false);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "MenuTestOwner";
        // The result goes unchecked because each test registers the same name again; the window
        // needs just that the class exists.
        RegisterClassA(&wc);
        // A popup at 0,0 without caption or border, so client and screen coordinates agree until a
        // menu bar is set.
        owner = CreateWindowExA(0, "MenuTestOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                nullptr, nullptr, nullptr, nullptr);
        host->activate(true);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Key presses go to the window with the focus, so the menu bar tests depend on this.
        SetFocus(owner);
        gCommands.clear();
        gInitPopups.clear();
        gInitMenus.clear();
    }
    void TearDown() override {
        DestroyWindow(owner);
        // A test's hook may hold references to that test's locals, so it must not outlive the
        // test.
        host->onBlock = nullptr;
    }
    // File (Open 10, a separator, Recent > {One 21, Two 22}, Quit 11 grayed).
    HMENU fileMenu() {
        // The submenu is made first because its handle goes into the parent's item. From then on
        // it belongs to the parent, and DestroyMenu on the parent takes both.
        HMENU recent = CreatePopupMenu();
        AppendMenuA(recent, MF_STRING, 21, "One");
        AppendMenuA(recent, MF_STRING, 22, "Two");
        HMENU m = CreatePopupMenu();
        // The ampersand marks O as the item's letter, and the part after the tab is the shortcut
        // text. "Quit" has no ampersand, so the letter Q finds nothing.
        AppendMenuA(m, MF_STRING, 10, "&Open\tCtrl+O");
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenuA(m, MF_STRING | MF_GRAYED, 11, "Quit");
        return m;
    }
    // The input is queued first and TrackPopupMenu's own loop then consumes it, so the input must
    // end the menu. With TPM_RETURNCMD the result is the chosen id, or 0 when the menu was
    // dismissed, and no WM_COMMAND is needed to learn it.
    UINT track(HMENU m, const std::vector<std::function<void()>>& input, UINT flags = 0) {
        for (const auto& f : input)
            f();
        return static_cast<UINT>(
            TrackPopupMenu(m, flags | TPM_RETURNCMD, 100, 80, 0, owner, nullptr));
    }
    // Makes a deferred key press for track; vk is held by value because the function runs after
    // this call has returned.
    std::function<void()> key(UINT vk) {
        return [this, vk] { host->keyPress(vk); };
    }

    HeadlessHost* host = nullptr;
    HWND owner = nullptr;
};

TEST_F(MenuTest, ItemsKeepTheirStatesAndSubmenus) {
    HMENU m = fileMenu();
    ASSERT_EQ(GetMenuItemCount(m), 4);
    EXPECT_EQ(GetMenuItemID(m, 0), 10u);
    // An item that opens a submenu has no command id and answers -1, seen here as unsigned.
    EXPECT_EQ(GetMenuItemID(m, 2), 0xFFFFFFFFu);
    HMENU recent = GetSubMenu(m, 2);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetSubMenu(m, 0), nullptr);
    EXPECT_EQ(GetSubMenu(m, 9), nullptr);
    EXPECT_EQ(text(recent, 1), "Two");
    // CheckMenuItem answers the state before the change, so 0 means the item was unchecked; the
    // next line reads the new state.
    EXPECT_EQ(CheckMenuItem(m, 10, MF_BYCOMMAND | MF_CHECKED), 0u);
    EXPECT_NE(GetMenuState(m, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    // The previous state again: Quit, at position 3, was grayed until this call.
    EXPECT_EQ(EnableMenuItem(m, 3, MF_BYPOSITION | MF_ENABLED), static_cast<int>(MF_GRAYED));
    // Removing keeps the submenu alive; deleting destroys it.
    EXPECT_TRUE(RemoveMenu(m, 2, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(recent), 2);
    EXPECT_TRUE(
        InsertMenuA(m, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    // The submenu was put back at position 0, so this deletes it along with its item; its handle
    // then counts -1 items.
    EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(recent), -1);
    EXPECT_TRUE(DestroyMenu(m));
    // The handle died with the first call, so a second one must fail rather than free twice.
    EXPECT_FALSE(DestroyMenu(m));
}

TEST_F(MenuTest, TemplatesLoadNestedMenusAndRefuseMalformedOnes) {
    // Each entry is a label, an id, flags and children. The flags 0x1 and 0x8 come back as
    // MF_GRAYED and MF_CHECKED, and the entry with an empty label and id 0 comes back as a
    // separator.
    const std::vector<MenuTemplateItem> items = {
        {"&File", 0, 0, {{"&New", 101, 0, {}}, {"", 0, 0, {}}, {"Exit", 102, 0x1, {}}}},
        {"Help", 0, 0, {{"About", 201, 0x8, {}}}}};
    const std::vector<std::uint8_t> bytes = fixtures::writeMenuTemplate(items);
    HMENU bar = LoadMenuIndirectA(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(text(bar, 0), "&File");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_NE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(GetSubMenu(bar, 1), 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    DestroyMenu(bar);
    // Every truncation fails cleanly, as do a bad header and a missing resource.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        if (n == 4)
            continue; // the header alone is an empty menu
        // The bytes past n are still there in memory, so a menu coming back would show that the
        // loader ignored the length it was given.
        EXPECT_EQ(LoadMenuIndirectA(bytes.data(), static_cast<DWORD>(n)), nullptr) << n;
    }
    // The first little-endian word is the version, here 1, while a plain MENU template carries 0.
    const std::uint8_t badVersion[] = {1, 0, 0, 0, 0x80, 0, 1, 0, 0, 0};
    EXPECT_EQ(LoadMenuIndirectA(badVersion, sizeof badVersion), nullptr);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(4321)), nullptr);
    // From the program's own resources.
    const ResourceEntry entry{RT_MENU, MAKEINTRESOURCEA(300), bytes.data(),
                              static_cast<DWORD>(bytes.size())};
    // The entry points into bytes, which therefore stays alive until unregisterResources.
    const int id = registerResources(&entry, 1);
    HMENU loaded = LoadMenuA(nullptr, MAKEINTRESOURCEA(300));
    EXPECT_EQ(GetMenuItemCount(loaded), 2);
    DestroyMenu(loaded);
    unregisterResources(id);
}

TEST_F(MenuTest, TrackingChoosesWithKeys) {
    HMENU m = fileMenu();
    // With nothing hot, Up starts from the bottom: it passes the grayed Quit and lands on Recent,
    // and a second Up passes the separator and lands on Open, giving 10. A submenu opens with its
    // first item hot, so Right and then Down reaches Two, giving 22. Letters are given as their
    // capital, which is also their virtual key code.
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        UINT want;
    } cases[] = {
        {"first item", {VK_DOWN, VK_RETURN}, 10},
        {"the grayed item and the separator are skipped", {VK_UP, VK_UP, VK_RETURN}, 10},
        {"into the submenu with Right", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 22},
        {"Return opens a submenu", {VK_UP, VK_RETURN, VK_RETURN}, 21},
        {"Left closes only the submenu", {VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 10},
        {"Esc", {VK_DOWN, VK_ESCAPE}, 0},
        {"Return with nothing hot does nothing", {VK_RETURN, VK_ESCAPE}, 0},
        {"a marked letter chooses its item", {'O'}, 10},
        {"a marked letter opens its submenu", {'R', VK_DOWN, VK_RETURN}, 22},
        {"an unmarked letter does nothing", {'Q', VK_ESCAPE}, 0},
    };
    // One menu serves every case, so a run must not leave an item hot for the next one.
    for (const Case& c : cases) {
        std::vector<std::function<void()>> in;
        for (UINT k : c.keys)
            in.push_back(key(k));
        EXPECT_EQ(track(m, in), c.want) << c.name;
    }
    // The tracked menu itself is announced before any submenu.
    EXPECT_EQ(gInitPopups.front(), m);
    DestroyMenu(m);
}

TEST_F(MenuTest, TrackingChoosesWithTheMouseAndPostsTheCommand) {
    HMENU m = fileMenu();
    // The first item lies just inside the box's top-left corner.
    host->mouseButton(110, 85, true);
    // Press and release fall on the same item, 10 right and 5 down from the box's corner at
    // 100,80.
    host->mouseButton(110, 85, false);
    // Without TPM_RETURNCMD the result says just that tracking worked, and the choice arrives as a
    // posted WM_COMMAND, hence the pumping before the check.
    EXPECT_TRUE(TrackPopupMenu(m, 0, 100, 80, 0, owner, nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(gCommands, std::vector<UINT>{10});
    // A click outside dismisses; the right button chooses only with TPM_RIGHTBUTTON.
    host->click(5, 5);
    EXPECT_EQ(track(m, {}), 0u);
    // Button 1 is the right one. Without the flag its press and release choose nothing, so Esc is
    // needed to end the menu; with the flag, below, the same pair ends it with 10.
    host->mouseButton(110, 85, true, 1);
    host->mouseButton(110, 85, false, 1);
    host->keyPress(VK_ESCAPE);
    EXPECT_EQ(track(m, {}), 0u);
    host->mouseButton(110, 85, true, 1);
    host->mouseButton(110, 85, false, 1);
    EXPECT_EQ(track(m, {}, TPM_RIGHTBUTTON), 10u);
    DestroyMenu(m);
}

TEST_F(MenuTest, TheMenuIsDrawnWhileShownAndTheScreenComesBack) {
    HMENU m = fileMenu();
    // The grid is a live view of the screen's pixels, which is why the hook can read it again
    // later; the vector after it is a copy that keeps the old picture.
    const PixelGrid grid = screenPixels();
    std::vector<std::uint8_t> before(grid.bits, grid.bits + grid.stride * grid.height);
    std::uint8_t plain = 0, hot = 0, outside = 0;
    int step = 0;
    // Runs each time the menu's loop has no input left, when the menu has been drawn. The first
    // wait sees no item hot and presses Down, the second sees the first item hot and presses Esc.
    host->onBlock = [&] {
        if (step == 0) {
            // With the box's corner at 100,80 this point is inside the first item, while 90,86 is
            // ten pixels left of the box and must not change.
            plain = grid.at(104, 86);
            outside = grid.at(90, 86);
            host->keyPress(VK_DOWN);
        } else if (step == 1) {
            hot = grid.at(104, 86);
            host->keyPress(VK_ESCAPE);
        }
        ++step;
    };
    EXPECT_EQ(track(m, {}), 0u);
    EXPECT_NE(plain, before[86 * grid.stride + 104]) << "the menu's face is drawn";
    EXPECT_NE(hot, plain) << "the chosen item is highlighted";
    EXPECT_EQ(outside, before[86 * grid.stride + 90]);
    std::vector<std::uint8_t> after(grid.bits, grid.bits + grid.stride * grid.height);
    EXPECT_TRUE(after == before) << "the screen under the menu is restored";
    DestroyMenu(m);
}

TEST_F(MenuTest, ANonEmptyMenuBarTakesRoomIsDrawnAndOpensItsMenus) {
    RECT before;
    GetClientRect(owner, &before);
    HMENU empty = CreateMenu();
    SetMenu(owner, empty);
    RECT r;
    GetClientRect(owner, &r);
    EXPECT_EQ(r.bottom, before.bottom) << "the empty bar takes no room";
    const PixelGrid grid = screenPixels();
    // Read while the empty bar is set, at a point in the top rows well right of the titles, so a
    // later change comes from the bar's own background.
    const std::uint8_t plain = grid.at(300, 5);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu()), "&File");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, 30, "About");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "Help");
    SetMenu(owner, bar);
    // The bar is expected to be as high as a caption: the client area loses that many rows, and
    // its origin moves down from 0 to h.
    const int h = GetSystemMetrics(SM_CYCAPTION);
    GetClientRect(owner, &r);
    EXPECT_EQ(r.bottom, before.bottom - h);
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    EXPECT_EQ(origin.y, h);
    EXPECT_NE(grid.at(300, 5), plain) << "the bar is drawn";
    // A click on the first title sends WM_INITMENU and opens its menu; the keys choose Open.
    host->click(10, h / 2);
    // The click opens the menu with nothing hot, so Down reaches Open. All the input waits in the
    // queue until the pump below.
    host->keyPress(VK_DOWN);
    host->keyPress(VK_RETURN);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(gInitMenus, std::vector<HMENU>{bar});
    EXPECT_EQ(gCommands, std::vector<UINT>{10});
    // Detaching the bar gives its room back and leaves it to this test to destroy; the submenus go
    // with it. The empty bar was merely replaced by SetMenu, so it is destroyed separately.
    SetMenu(owner, nullptr);
    GetClientRect(owner, &r);
    EXPECT_EQ(r.bottom, before.bottom);
    DestroyMenu(bar);
    DestroyMenu(empty);
}

TEST_F(MenuTest, TheKeyboardOpensTheMenuBar) {
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu()), "&File");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, 30, "&About");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    SetMenu(owner, bar);
    // Unlike the other tests' loops this one translates, because a letter typed with Alt reaches
    // the window's default handling as a character message.
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    // Alt with a title's letter opens that title; its item's letter chooses.
    host->key(VK_MENU, true);
    // Pressed while Alt is still down. The A below comes after the release and goes to the open
    // menu as a plain letter.
    host->keyPress('H');
    host->key(VK_MENU, false);
    host->keyPress('A');
    pump();
    EXPECT_EQ(gCommands, std::vector<UINT>{30});
    // F10 alone, and Alt alone, open the first title; the keys after them come once the
    // menu waits for them.
    auto then = [this](std::vector<UINT> keys) {
        // The keys are copied in, since the hook runs after this call has ended. It feeds them at
        // one wait and then removes itself; that stays the last statement, because the assignment
        // can destroy the captured keys.
        host->onBlock = [this, keys] {
            for (UINT k : keys)
                host->keyPress(k);
            host->onBlock = nullptr;
        };
    };
    host->keyPress(VK_F10);
    then({'O'});
    pump();
    // Pressed and released with no key between, which is what tells Alt alone from Alt with a
    // letter.
    host->keyPress(VK_MENU);
    then({VK_DOWN, VK_RETURN});
    pump();
    EXPECT_EQ(gCommands, (std::vector<UINT>{30, 10, 10}));
    // One WM_INITMENU for each opening: Alt with H, F10 and Alt.
    EXPECT_EQ(gInitMenus.size(), 3u);
    // Left and Right go along the titles, wrapping; Right on an item with a submenu opens it.
    host->keyPress(VK_F10);
    // Left from the first title wraps to Help, Down reaches About and Return gives 30.
    then({VK_LEFT, VK_DOWN, VK_RETURN});
    pump();
    host->keyPress(VK_F10);
    // Right goes to Help and again wraps to File. Up lands on Recent, Right opens its submenu at
    // One, and Return gives 21.
    then({VK_RIGHT, VK_RIGHT, VK_UP, VK_RIGHT, VK_RETURN});
    pump();
    EXPECT_EQ(gCommands, (std::vector<UINT>{30, 10, 10, 30, 21}));
    // Two more openings make five, so moving along the titles sends no further WM_INITMENU.
    EXPECT_EQ(gInitMenus.size(), 5u);
    // Without a bar the keys open nothing.
    SetMenu(owner, nullptr);
    host->keyPress(VK_F10);
    pump();
    EXPECT_EQ(gInitMenus.size(), 5u);
    DestroyMenu(bar);
}

TEST_F(MenuTest, TrackingRefusesBadHandles) {
    // No input is queued here, so the refusal has to come before the loop starts to wait.
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, owner, nullptr));
    HMENU m = fileMenu();
    EXPECT_FALSE(TrackPopupMenu(m, 0, 0, 0, 0, nullptr, nullptr));
    DestroyMenu(m);
}

} // namespace
