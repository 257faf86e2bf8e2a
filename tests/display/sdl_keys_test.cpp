// SDL keyboard and text events through the sdl backend's translation and the
// layer's queue: what the window receives, as Windows delivers it. AltGr
// characters and dead-key compositions of European layouts.
// ctest-label: display SdlKeysOnX.*
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pump.h"
#include "win/headless.h"
#include "win/sdl_host.h"
#include "win/sdl_keys.h"
#include "win/user.h"

#include <SDL.h>
#include <unistd.h>

using namespace win;

namespace {

// The sdl backend's text comes as Text events, not from the keys.
struct TextHost : HeadlessHost {
    bool textFromKeys() const override { return false; }
};

// One key or character message as the window procedure got it: wp is a virtual key for key
// messages and a character code for WM_CHAR and WM_SYSCHAR, lp holds the key's scan code in bits
// 16 to 23.
struct Rec {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};
// Global because a window procedure has no way to the fixture; both the fixture and the X test
// fill it through recProc, so it is cleared just before each stretch of input to be judged.
std::vector<Rec> gRecs;

LRESULT recProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The range covers the key down, key up and character messages, plain and system alike. They
    // still go on to DefWindowProcA, so recording changes nothing in how the layer handles them.
    if (m >= WM_KEYDOWN && m <= WM_SYSCHAR)
        gRecs.push_back({m, w, l});
    return DefWindowProcA(h, m, w, l);
}

// One SDL event: a key going down or up (sym: the layout's character for it), or text.
struct Ev {
    enum Kind { Down, Repeat, Up, Text } kind;
    SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
    int sym = 0;
    // Not owned, and read only when kind is Text, where it must not be null; the tests pass string
    // literals.
    const char* text = nullptr;
};
Ev down(SDL_Scancode sc, int sym = 0) {
    return {Ev::Down, sc, sym};
}
Ev repeat(SDL_Scancode sc, int sym = 0) {
    return {Ev::Repeat, sc, sym};
}
Ev up(SDL_Scancode sc, int sym = 0) {
    return {Ev::Up, sc, sym};
}
Ev text(const char* utf8) {
    return {Ev::Text, SDL_SCANCODE_UNKNOWN, 0, utf8};
}

// Only the type, scan code, sym and repeat flag are filled in for a key. The modifier field stays
// zero even while Alt is held, so the translator can learn of held modifiers only from the earlier
// events, and their order in a case matters.
SDL_Event sdlEvent(const Ev& v) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    if (v.kind == Ev::Text) {
        e.type = SDL_TEXTINPUT;
        // One byte less than the buffer: the zeroed last byte ends the string even if the text is
        // too long and gets cut.
        std::strncpy(e.text.text, v.text, sizeof e.text.text - 1);
        return e;
    }
    e.type = v.kind == Ev::Up ? SDL_KEYUP : SDL_KEYDOWN;
    e.key.keysym.scancode = v.sc;
    e.key.keysym.sym = v.sym;
    e.key.repeat = v.kind == Ev::Repeat;
    return e;
}

using Msgs = std::vector<std::pair<UINT, WPARAM>>;

class SdlKeys : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        auto owned = std::make_unique<TextHost>();
        // The plain pointer is taken before ownership moves to the layer; it stays usable until
        // TearDown puts the previous host back.
        host = owned.get();
        previous = setHost(std::move(owned));
        WNDCLASSA wc{};
        wc.lpfnWndProc = recProc;
        wc.lpszClassName = "SdlKeysTop";
        RegisterClassA(&wc);
        top = CreateWindowExA(0, "SdlKeysTop", "top", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
        ShowWindow(top, SW_SHOW);
        SetFocus(top);
        host->activate(true);
        // Showing, focusing and activating may queue messages of their own. They are drained and
        // forgotten here, so that a test sees only what its events cause.
        pumpMessages();
        gRecs.clear();
    }
    void TearDown() override {
        // The window goes while the host it was made under is still installed, and the class is
        // unregistered so that the next test's SetUp can register the same name again.
        DestroyWindow(top);
        UnregisterClassA("SdlKeysTop", nullptr);
        setHost(std::move(previous));
    }

    // Translates the events as the backend does (the queue runs dry at the end),
    // and answers the key and character messages the window received.
    Msgs run(const std::vector<Ev>& evs) {
        std::deque<HostEvent> out;
        for (const Ev& v : evs)
            keys.event(sdlEvent(v), out);
        // What a key under Right Alt becomes depends on the text after it: 2 followed by "@" is
        // typing, the left arrow followed by nothing is a system key. The flush tells the
        // translator that no more text is coming, so a key still undecided is sent.
        keys.flush(out);
        for (const HostEvent& h : out)
            host->push(h);
        // Nothing has been pumped yet, so this drops leftovers of an earlier run and keeps all of
        // this one.
        gRecs.clear();
        pumpMessages();
        Msgs got;
        LPARAM lastDown = 0;
        for (const Rec& r : gRecs) {
            got.push_back({r.msg, r.wp});
            if (r.msg == WM_KEYDOWN || r.msg == WM_SYSKEYDOWN)
                lastDown = r.lp;
            // A character carries the scan code of the key that made it.
            if (r.msg == WM_CHAR || r.msg == WM_SYSCHAR) {
                // The mask leaves out the repeat count and the state flags, which may differ
                // between the two messages. For the 2 key, scan code 3, both sides are 0x030000.
                EXPECT_EQ(r.lp & 0xFF0000, lastDown & 0xFF0000) << "character " << r.wp;
            }
        }
        return got;
    }

    // Keeps its state from one run to the next within a test; each test gets a fresh one with its
    // fixture.
    sdl::KeyTranslator keys;
    HeadlessHost* host = nullptr;
    std::unique_ptr<Host> previous;
    HWND top = nullptr;
};

constexpr SDL_Scancode kRAlt = SDL_SCANCODE_RALT, kLAlt = SDL_SCANCODE_LALT;

} // namespace

// In the first case Right Alt goes out at once as WM_SYSKEYDOWN, since no Ctrl is down yet. The
// "@" differs from the key's own '2', so a Ctrl press is put in before the 2, which then arrives
// as WM_KEYDOWN. On release Alt goes first, while Ctrl is still down, and is therefore a plain
// WM_KEYUP. In the case of x the text equals the key's own character, so no Ctrl appears and the
// messages stay system ones.
TEST_F(SdlKeys, AltGrCharactersComeAsCtrlAltKeysAndCharactersAltKeysStaySystemKeys) {
    struct Case {
        const char* what;
        std::vector<Ev> evs;
        Msgs want;
    } cases[] = {
        {"AltGr+2 gives @",
         {down(kRAlt), down(SDL_SCANCODE_2, '2'), text("@"), up(SDL_SCANCODE_2, '2'), up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, '2'},
          {WM_CHAR, '@'},
          {WM_KEYUP, '2'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"AltGr+E gives the euro sign, AltGr+8 and 9 brackets, with one Ctrl",
         {down(kRAlt), down(SDL_SCANCODE_E, 'e'), text("\xE2\x82\xAC"), up(SDL_SCANCODE_E, 'e'),
          down(SDL_SCANCODE_8, '8'), text("["), up(SDL_SCANCODE_8, '8'), down(SDL_SCANCODE_9, '9'),
          text("]"), up(SDL_SCANCODE_9, '9'), up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, 'E'},
          {WM_CHAR, 0x80},
          {WM_KEYUP, 'E'},
          {WM_KEYDOWN, '8'},
          {WM_CHAR, '['},
          {WM_KEYUP, '8'},
          {WM_KEYDOWN, '9'},
          {WM_CHAR, ']'},
          {WM_KEYUP, '9'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"a held AltGr key repeats its character",
         {down(kRAlt), down(SDL_SCANCODE_7, '7'), text("{"), repeat(SDL_SCANCODE_7, '7'), text("{"),
          up(SDL_SCANCODE_7, '7'), up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, '7'},
          {WM_CHAR, '{'},
          {WM_KEYDOWN, '7'},
          {WM_CHAR, '{'},
          {WM_KEYUP, '7'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"a character outside Windows-1252 is dropped, the key is still typing",
         {down(kRAlt), down(SDL_SCANCODE_L, 'l'), text("\xC5\x82"), up(SDL_SCANCODE_L, 'l'),
          up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, 'L'},
          {WM_KEYUP, 'L'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"Right Alt with a key that gives no character is a system key",
         {down(kRAlt), down(SDL_SCANCODE_LEFT), up(SDL_SCANCODE_LEFT), up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, VK_LEFT},
          {WM_SYSKEYUP, VK_LEFT},
          {WM_SYSKEYUP, VK_MENU}}},
        {"Right Alt of a layout without AltGr gives the key's own character: Alt",
         {down(kRAlt), down(SDL_SCANCODE_X, 'x'), text("x"), up(SDL_SCANCODE_X, 'x'), up(kRAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, 'X'},
          {WM_SYSCHAR, 'x'},
          {WM_SYSKEYUP, 'X'},
          {WM_SYSKEYUP, VK_MENU}}},
        {"Left Alt with a key is a system key whatever the text",
         {down(kLAlt), down(SDL_SCANCODE_2, '2'), text("@"), up(SDL_SCANCODE_2, '2'), up(kLAlt)},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, '2'},
          {WM_SYSCHAR, '2'},
          {WM_SYSKEYUP, '2'},
          {WM_SYSKEYUP, VK_MENU}}},
        {"Ctrl with Right Alt is no AltGr: no character",
         {down(SDL_SCANCODE_LCTRL), down(kRAlt), down(SDL_SCANCODE_2, '2'), text("2"),
          up(SDL_SCANCODE_2, '2'), up(kRAlt), up(SDL_SCANCODE_LCTRL)},
         {{WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, VK_MENU},
          {WM_KEYDOWN, '2'},
          {WM_KEYUP, '2'},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {"F10 is a system key",
         {down(SDL_SCANCODE_F10), up(SDL_SCANCODE_F10)},
         {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
        {"a dead tilde then a gives a-tilde",
         {down(SDL_SCANCODE_BACKSLASH), up(SDL_SCANCODE_BACKSLASH), down(SDL_SCANCODE_A, 'a'),
          text("\xC3\xA3"), up(SDL_SCANCODE_A, 'a')},
         {{WM_KEYDOWN, VK_OEM_5},
          {WM_KEYUP, VK_OEM_5},
          {WM_KEYDOWN, 'A'},
          {WM_CHAR, 0xE3},
          {WM_KEYUP, 'A'}}},
    };
    // The cases share one translator and one window, so each must release every key it presses; an
    // Alt left down would change the messages of the next case.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.evs), c.want) << c.what;
}

// The virtual key follows the scan code and the character follows the text: the semicolon key
// gives VK_OEM_1 although its sym is 0xE7. The bytes C3 B5 decode to 3 * 64 + 0x35 = 0xF5, which
// is the same number in Windows-1252; the euro sign above, U+20AC, has to be mapped to 0x80.
TEST_F(SdlKeys, ComposedAndAccentedLettersArriveAsWindows1252Characters) {
    struct Case {
        SDL_Scancode sc;
        int sym;
        const char* utf8;
        WPARAM ch;
        UINT vk;
    } cases[] = {
        {SDL_SCANCODE_O, 'o', "\xC3\xB5", 0xF5, 'O'},               // dead tilde, o
        {SDL_SCANCODE_A, 'a', "\xC3\xA1", 0xE1, 'A'},               // dead acute, a
        {SDL_SCANCODE_E, 'e', "\xC3\xAA", 0xEA, 'E'},               // dead circumflex, e
        {SDL_SCANCODE_A, 'a', "\xC3\x83", 0xC3, 'A'},               // dead tilde, Shift+a
        {SDL_SCANCODE_SEMICOLON, 0xE7, "\xC3\xA7", 0xE7, VK_OEM_1}, // its own key
        {SDL_SCANCODE_SEMICOLON, 0xE7, "\xC3\x87", 0xC7, VK_OEM_1}, // with Shift
        {SDL_SCANCODE_GRAVE, '\\', "\xC2\xBA", 0xBA, VK_OEM_3},
    };
    for (const Case& c : cases) {
        Msgs want{{WM_KEYDOWN, c.vk}, {WM_CHAR, c.ch}, {WM_KEYUP, c.vk}};
        EXPECT_EQ(run({down(c.sc, c.sym), text(c.utf8), up(c.sc, c.sym)}), want) << c.utf8;
    }
}

TEST_F(SdlKeys, LosingTheKeyboardLetsGoOfTheCtrlOfAltGr) {
    std::deque<HostEvent> out;
    keys.event(sdlEvent(down(kRAlt)), out);
    keys.event(sdlEvent(down(SDL_SCANCODE_2, '2')), out);
    keys.event(sdlEvent(text("@")), out);
    // Drops the events of the typing itself, so that the count below covers only what reset adds.
    out.clear();
    keys.reset(out);
    // Just the Ctrl is released: no SDL key event stands behind it, so none would ever let it go.
    // Right Alt and the 2, also still down, add nothing here.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, HostEvent::Key);
    EXPECT_EQ(out[0].vk, static_cast<UINT>(VK_CONTROL));
    EXPECT_FALSE(out[0].down);
    // Afterwards Right Alt counts as released: text is plain typing again.
    out.clear();
    keys.event(sdlEvent(text("a")), out);
    // No flush is needed: with no key undecided, text comes out at once.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, HostEvent::Text);
    EXPECT_EQ(out[0].ch, 'a');
}

// The same through a real window: a Portuguese layout on the X display, typed by
// xdotool. It runs on an X server of its own: the layout and the keyboard focus it
// takes would disturb other programs on a shared one.
TEST(SdlKeysOnX, PortugueseLayoutAltGrAndDeadKeysType) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v setxkbmap >/dev/null 2>&1 "
                    "&& command -v xvfb-run >/dev/null 2>&1"))
        GTEST_SKIP() << "xdotool, setxkbmap or xvfb-run missing";
    // The variable marks the inner run. Without it the test starts its own program again under
    // xvfb-run and judges only the exit status; the inner run finds it set and does the real work,
    // which also stops the test from starting itself endlessly.
    if (!std::getenv("BRIVAL_OWN_X")) {
        // readlink writes no terminator; the zero fill and the spared last byte supply it.
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        std::string cmd = std::string("BRIVAL_OWN_X=1 xvfb-run -a '") + self +
                          "' --gtest_filter='SdlKeysOnX.*' 1>&2";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run on its own X server failed";
        return;
    }
    useHeadlessHost();
    std::unique_ptr<Host> h = sdl::makeHost();
    // Opened before it is installed: on failure the headless host is still in place and the
    // unique_ptr frees this one.
    if (!h->open(screen(), false))
        GTEST_SKIP() << h->message();
    setHost(std::move(h));
    WNDCLASSA wc{};
    wc.lpfnWndProc = recProc;
    wc.lpszClassName = "SdlKeysX";
    RegisterClassA(&wc);
    // The title matters: the xdotool search below looks for a window named exactly "keys".
    HWND top = CreateWindowExA(0, "SdlKeysX", "keys", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
    ShowWindow(top, SW_SHOW);
    SetFocus(top);
    gRecs.clear();
    // Pumps all the while instead of sleeping, so that window and key events are taken as they
    // come.
    auto settle = [](int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            pumpMessages();
    };
    settle(300);
    // The layout must be set before anything is typed, and the focus is given to the window
    // directly so that the keys reach it.
    ASSERT_EQ(std::system("setxkbmap pt && xdotool search --name '^keys$' windowfocus"), 0);
    settle(200);
    // Three characters are due: AltGr+2 gives "@", the dead tilde waits for the a and gives 0xE3,
    // and the ccedilla key gives 0xE7.
    int typed = std::system("xdotool keydown ISO_Level3_Shift key 2 keyup ISO_Level3_Shift "
                            "key dead_tilde a ccedilla");
    auto chars = [] {
        std::vector<WPARAM> v;
        for (const Rec& r : gRecs)
            if (r.msg == WM_CHAR)
                v.push_back(r.wp);
        return v;
    };
    // Waits up to about three seconds, 300 turns of 10 ms, and stops as soon as three characters
    // are in.
    for (int i = 0; i < 300 && chars().size() < 3; ++i)
        settle(10);
    // A little longer, so that a surplus character would also be recorded and fail the comparison.
    settle(50);
    LPARAM lastDown = 0;
    for (const Rec& r : gRecs) {
        if (r.msg == WM_KEYDOWN || r.msg == WM_SYSKEYDOWN)
            lastDown = r.lp;
        if (r.msg == WM_CHAR) {
            // For the composed letter the last key down is the a, not the dead tilde, so the
            // character must carry the scan code of the a.
            EXPECT_EQ(r.lp & 0xFF0000, lastDown & 0xFF0000) << "character " << r.wp;
        }
    }
    EXPECT_EQ(typed, 0);
    EXPECT_EQ(chars(), (std::vector<WPARAM>{'@', 0xE3, 0xE7}));
    DestroyWindow(top);
    UnregisterClassA("SdlKeysX", nullptr);
    useHeadlessHost();
}
