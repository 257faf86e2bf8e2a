// Keyboard input: key names with and without Ctrl, keys taken from the target window through
// the main loop, and the window's former key handling given back whatever the order in which
// nested objects go away.
#include <algorithm>

#include "pump.h"
#include "rkbdinp.h"
#include "trinkets/support/trinketfix.h"
#include "win/user.h"

using namespace trinkettest;

TEST(RKbdInpNames, CodesAndCtrlForms) {
    const struct {
        std::int32_t code;
        bool ctrl;
        const char* name;
    } kNames[] = {
        {0x41, false, "A"},           {0x61, false, "a"},        {0x20, false, " "},
        {0xE800, false, "Backspace"}, {0xE801, false, "Tab"},    {0xE802, false, "Enter"},
        {0xE803, false, "Pause"},     {0xE804, false, "Esc"},    {0xE805, false, "PageUp"},
        {0xE806, false, "PageDown"},  {0xE807, false, "End"},    {0xE808, false, "Home"},
        {0xE809, false, "Left"},      {0xE80A, false, "Up"},     {0xE80B, false, "Right"},
        {0xE80C, false, "Down"},      {0xE80D, false, "Insert"}, {0xE80E, false, "Delete"},
        {0xE80F, false, "F1"},        {0xE813, false, "F5"},     {0xE81A, false, "F12"},
        {0xE81B, false, "\x1B"},      {0xE7FF, false, "\xFF"},   {0x01, false, "\x01"},
        {0x01, true, "Ctrl-A"},       {0x1A, true, "Ctrl-Z"},    {0xE800, true, "Ctrl-@"},
        {0xE7C2, true, "Ctrl-Enter"}, // 0xE7C2 + 0x40 lands in the table
        {0xC0, true, "Ctrl-"},        // the low byte of 0x100 is 0: no character
    };
    for (const auto& k : kNames)
        EXPECT_EQ(RKbdInp::keyName(k.code, k.ctrl), k.name) << std::hex << k.code << k.ctrl;
}

namespace {

// What a window's own key handling saw: the codes, in order.
std::vector<std::uint32_t> gWindowKeys;
void windowKey(void*) {
    gWindowKeys.push_back(static_cast<std::uint32_t>(QZEventGetParam()));
}

} // namespace

class KbdInp : public TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        window = std::make_unique<Window>();
        window->activateWindow();
        host->activate(true);
        host->onBlock = [] {};
        pumpMessages();
        gWindowKeys.clear();
        const QZLinkToFct own(windowKey);
        window->setEventLink5(&own);
        RKbdInp::setTargetWindow(window.get());
    }
    void TearDown() override {
        RKbdInp::setTargetWindow(nullptr);
        window.reset();
        TrinketTest::TearDown();
    }
    static RKbdInp* make() {
        return dynamic_cast<RKbdInp*>(
            QZScriptableObject::create("RKbdInp", QZScriptableObject::argsEnd));
    }
    // Runs the main loop over host input pushed by press.
    void loop(const std::function<void()>& press) {
        apptest::runLoop(*app, [&](int turn) {
            if (turn == 0)
                press();
            return turn < 50;
        });
    }
    // One character key as the window receives it, without the host.
    void deliver(std::uint32_t code) {
        win::MSG m{};
        m.hwnd = window->getWindowRef();
        m.message = win::WM_CHAR;
        m.wParam = code;
        QZEventSetCurrent(m);
        window->keyDown();
    }

    std::unique_ptr<Window> window;
};

TEST_F(KbdInp, KeysReachTheScriptAndNotTheWindow) {
    std::unique_ptr<RKbdInp> in(make());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::string(in->getProperty("key")), "") << "before the first key";
    EXPECT_EQ(in->setProperty("key", "A"), 0) << "read-only";
    std::vector<std::string> names;
    FnLink onKey{[&] {
        names.push_back(in->getProperty("key"));
        names.push_back(in->getProperty("key"));
    }};
    const QZLinkToFct handler = onKey.link();
    in->connect("keyPressed", &handler, nullptr);
    loop([&] {
        host->key(win::VK_SHIFT, true);
        host->keyPress('A');
        host->key(win::VK_SHIFT, false);
        host->keyPress(win::VK_RETURN);
        host->keyPress(win::VK_F5);
        host->key(win::VK_CONTROL, true);
        host->keyPress('A');
        host->keyPress(win::VK_BACK);
        host->key(win::VK_CONTROL, false);
    });
    const std::vector<std::string> want = {"A",  "A",      "Enter",  "Enter",  "F5",
                                           "F5", "Ctrl-A", "Ctrl-A", "Ctrl-@", "Ctrl-@"};
    EXPECT_EQ(names, want);
    EXPECT_TRUE(gWindowKeys.empty());
    // Read after Ctrl is let go: the control character itself.
    EXPECT_EQ(in->key, 0xE800);
    deliver(1);
    EXPECT_EQ(std::string(in->getProperty("key")), "\x01");
    EXPECT_EQ(in->key, 1);

    in.reset();
    loop([&] { host->keyPress('Q'); });
    deliver('z');
    ASSERT_EQ(gWindowKeys.size(), 2u) << "the window's own handling is back";
    EXPECT_EQ(gWindowKeys[1], std::uint32_t('z'));
}

// Three nested objects destroyed in every order: each key goes to the newest live object,
// and the window's own handling returns at the end.
TEST_F(KbdInp, NestedObjectsGoAwayInAnyOrder) {
    std::array<int, 3> order = {0, 1, 2};
    do {
        std::array<std::unique_ptr<RKbdInp>, 3> objects;
        std::array<int, 3> heard = {0, 0, 0};
        std::array<std::unique_ptr<FnLink>, 3> fns;
        for (int i = 0; i < 3; ++i) {
            objects[i].reset(make());
            fns[i] = std::make_unique<FnLink>(FnLink{[&heard, i] { ++heard[i]; }});
            const QZLinkToFct h = fns[i]->link();
            objects[i]->connect("keyPressed", &h, nullptr);
        }
        gWindowKeys.clear();
        for (int step = 0; step < 3; ++step) {
            objects[order[step]].reset();
            int newest = -1;
            for (int i = 0; i < 3; ++i)
                if (objects[i])
                    newest = i;
            heard = {0, 0, 0};
            deliver('k');
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(heard[i], i == newest ? 1 : 0)
                    << order[0] << order[1] << order[2] << " step " << step << " object " << i;
            EXPECT_EQ(gWindowKeys.size(), newest < 0 ? 1u : 0u);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    // Made again afterwards, an object takes over as before.
    std::unique_ptr<RKbdInp> again(make());
    gWindowKeys.clear();
    deliver('k');
    EXPECT_TRUE(gWindowKeys.empty());
    EXPECT_EQ(again->key, std::int32_t('k'));
}

TEST_F(KbdInp, AHandlerMayDestroyItsObject) {
    RKbdInp* outer = make();
    RKbdInp* inner = make();
    int outerKeys = 0;
    FnLink onInner{[&] {
        if (std::string(inner->getProperty("key")) == "Esc") {
            delete inner;
            inner = nullptr;
        }
    }};
    FnLink onOuter{[&] { ++outerKeys; }};
    const QZLinkToFct hi = onInner.link(), ho = onOuter.link();
    inner->connect("keyPressed", &hi, nullptr);
    outer->connect("keyPressed", &ho, nullptr);
    loop([&] {
        host->keyPress(win::VK_ESCAPE);
        host->keyPress('B');
    });
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(outerKeys, 1);
    // The outer one goes inside its own handler as well.
    FnLink dropOuter{[&] {
        delete outer;
        outer = nullptr;
    }};
    const QZLinkToFct hd = dropOuter.link();
    outer->connect("keyPressed", &hd, nullptr);
    deliver('x');
    EXPECT_EQ(outer, nullptr);
    deliver('y');
    EXPECT_EQ(gWindowKeys, (std::vector<std::uint32_t>{'y'}));
}

TEST_F(KbdInp, WithoutWindowOrLinkNothingIsTaken) {
    // A window without a key link has none again afterwards.
    window->setEventLink5(nullptr);
    { std::unique_ptr<RKbdInp> in(make()); }
    EXPECT_EQ(window->getEventLink5(), nullptr);
    // Without a target window an object only waits.
    RKbdInp::setTargetWindow(nullptr);
    std::unique_ptr<RKbdInp> idle(make());
    EXPECT_EQ(window->getEventLink5(), nullptr);
    EXPECT_EQ(idle->duplicate(), nullptr);
    idle.reset();
    EXPECT_EQ(window->getEventLink5(), nullptr);
}
