// Menus, the menubar and pop-up menus of the framework: numbering, states, dispatch from the
// application window and from a framework window, and pop-up menus tracked in the main loop.
#include <string>
#include <vector>

#include "apptest.h"
#include "menufix.h"
#include "qzmenu.h"
#include "qzpupmnu.h"
#include "win/menu.h"
#include "win/resources.h"
#include "win/user.h"

using namespace apptest;
using namespace win;

namespace {

// Links that note their name when called.
struct Calls {
    // Names in the order the links were called. The tests compare the whole vector, so a missing,
    // repeated or misplaced call fails as well.
    std::vector<std::string> seen;
    struct Named {
        Calls* calls;
        const char* name;
    };
    // Owned here and freed by the destructor. Each Named has its own allocation because its
    // address is the link's argument: when the vector grows, the pointers move but the records
    // stay put.
    std::vector<Named*> names;
    ~Calls() {
        for (Named* n : names)
            delete n;
    }
    static void note(void* p) {
        auto* n = static_cast<Named*>(p);
        n->calls->seen.push_back(n->name);
    }
    // The link carries the address of a Named, so it must not be called once this Calls is gone.
    // The name is kept as a pointer, so it has to live as long; the tests pass literals.
    QZLinkToFct link(const char* name) {
        names.push_back(new Named{this, name});
        return QZLinkToFct(note, names.back());
    }
};

// A submenu that reports its deletion.
struct WatchedMenu : QZMenu {
    // The flag is written in the destructor, so it must start false and outlive the menu.
    WatchedMenu(const char* t, bool* gone) : QZMenu(t, nullptr, nullptr), gone(gone) {}
    ~WatchedMenu() override { *gone = true; }
    bool* gone;
};

class QZMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &freshHost();
        app = makeApp(kQZDisplayCaption);
        bar = new QZMenubar();
        app->setMenubar(bar);
    }
    // The bar is deleted while the application still exists. The member calls is destroyed after
    // TearDown, so the links' records outlive the menus that refer to them.
    void TearDown() override {
        delete bar;
        app.reset();
    }
    // File {Open, -, Recent {One, Two}, Quit}, Edit {Undo}
    void build() {
        // Positions count separators and submenus, command numbers do not. In File the positions
        // are Open 0, separator 1, Recent 2, Quit 3, and in the bar File 0, Edit 1.
        file = new QZMenu("File", "^F", nullptr);
        // These links are locals and the menus get their addresses, yet the tests dispatch after
        // build has returned. They rely on the menus keeping copies.
        auto o = calls.link("open"), one = calls.link("one"), two = calls.link("two"),
             q = calls.link("quit"), u = calls.link("undo");
        file->append("Open", &o, "^O");
        file->append(kQZMenuSeparator, nullptr);
        auto* recent = new QZMenu("Recent", nullptr, nullptr);
        recent->append("One", &one);
        recent->append("Two", &two);
        file->append(recent);
        file->append("Quit", &q);
        bar->append(file);
        edit = new QZMenu("Edit", nullptr, nullptr);
        edit->append("Undo", &u);
        bar->append(edit);
    }
    // SendMessageA returns after the window has handled the command, so the tests can look at
    // calls.seen at once without running the loop.
    LRESULT command(UINT id) { return SendMessageA(app->getWindow(), WM_COMMAND, id, 0); }

    HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    QZMenubar* bar = nullptr;
    QZMenu* file = nullptr;
    QZMenu* edit = nullptr;
    Calls calls;
};

TEST_F(QZMenuTest, AnEmptyMenubarTakesNoCommand) {
    EXPECT_FALSE(bar->dispatch(0));
    EXPECT_FALSE(app->getDefaultMenubar()->dispatch(0));
}

TEST_F(QZMenuTest, ItemsAreNumberedInBarOrderDepthFirstAndDispatched) {
    build();
    // Open 0, One 1, Two 2, Quit 3, Undo 4: WM_COMMAND to the application window calls them.
    const char* want[] = {"open", "one", "two", "quit", "undo"};
    // Clearing before each command ties one number to exactly one link.
    for (UINT id = 0; id < 5; ++id) {
        calls.seen.clear();
        command(id);
        EXPECT_EQ(calls.seen, std::vector<std::string>{want[id]}) << id;
    }
    calls.seen.clear();
    // The five items use 0 to 4, so 5 is the first number without an item. Calling dispatch
    // directly gives the result that a message would hide.
    EXPECT_FALSE(bar->dispatch(5));
    // An insertion at the front renumbers the whole bar.
    auto n = calls.link("new");
    file->insert(0, "New", &n);
    // Now New is 0, Open 1, One 2, Two 3, Quit 4 and Undo 5, so the same command 4 that called
    // Undo before reaches Quit.
    command(0);
    command(4);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"new", "quit"}));
    // The system menus must carry the new numbers too, since WM_COMMAND brings those. Undo moved
    // from 4 to 5 although its own menu was not touched.
    EXPECT_EQ(GetMenuItemID(file->getHandle(), 0), 0u);
    EXPECT_EQ(GetMenuItemID(file->getHandle(), 1), 1u);
    EXPECT_EQ(GetMenuItemID(edit->getHandle(), 0), 5u);
}

TEST_F(QZMenuTest, TextsStatesAndTitles) {
    build();
    EXPECT_STREQ(file->getTitle(), "File");
    char raw[64];
    GetMenuStringA(file->getHandle(), 0, raw, sizeof raw, MF_BYPOSITION);
    EXPECT_STREQ(raw, "&Open"); // marked from the shortcut's second character
    EXPECT_STREQ(file->getString(0), "Open");
    // Compared by address, not by text: a separator gives back the constant itself. Position 2 is
    // the Recent submenu and 9 is past the end, and both give null.
    EXPECT_EQ(file->getString(1), kQZMenuSeparator);
    EXPECT_EQ(file->getString(2), nullptr);
    EXPECT_EQ(file->getString(9), nullptr);
    file->check(0, 1);
    file->enable(0, 0);
    EXPECT_TRUE(file->isChecked(0));
    EXPECT_FALSE(file->isEnabled(0));
    // New text, same states; renumbering keeps them too.
    file->setString(0, "Open again", "^a");
    EXPECT_STREQ(file->getString(0), "Open again");
    GetMenuStringA(file->getHandle(), 0, raw, sizeof raw, MF_BYPOSITION);
    EXPECT_STREQ(raw, "Open &again");
    auto x = calls.link("x");
    // Appending to Edit makes the bar number its items again, which must not reset the check mark
    // and the disabled state of Open in File.
    edit->append("Redo", &x);
    EXPECT_TRUE(file->isChecked(0));
    EXPECT_FALSE(file->isEnabled(0));
    EXPECT_TRUE(file->isEnabled(3));
    // Separators and submenus refuse what is not theirs.
    file->check(1, 1);
    EXPECT_FALSE(file->isChecked(1));
    EXPECT_EQ(file->getLink(2), nullptr);
    bar->enable(1, 0);
    EXPECT_FALSE(bar->isEnabled(1));
    EXPECT_TRUE(bar->isEnabled(0));
}

TEST_F(QZMenuTest, PrepareLinksRunDepthFirstOnInitMenu) {
    build();
    auto a = calls.link("file"), b = calls.link("recent"), c = calls.link("edit");
    file->setPrepareLink(&a);
    file->getMenu(2)->setPrepareLink(&b);
    edit->setPrepareLink(&c);
    // One message for the bar's handle runs the links of the whole tree: File, then Recent inside
    // it, then Edit.
    SendMessageA(app->getWindow(), WM_INITMENU, reinterpret_cast<WPARAM>(bar->getHandle()), 0);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"file", "recent", "edit"}));
}

TEST_F(QZMenuTest, RemovedSubmenusSurviveAndDestroyedOnesGo) {
    build();
    bool gone = false;
    auto* sub = new WatchedMenu("Sub", &gone);
    auto s = calls.link("sub");
    sub->append("Item", &s);
    file->insert(1, sub);
    // remove hands the submenu back alive, with its system menu and item intact, so it can be
    // inserted again. destroy also deletes it, and sub must not be used after that.
    EXPECT_EQ(file->remove(1), sub);
    EXPECT_FALSE(gone);
    EXPECT_EQ(file->getCount(), 4);
    EXPECT_EQ(GetMenuItemCount(sub->getHandle()), 1);
    file->insert(0, sub);
    file->destroy(0);
    EXPECT_TRUE(gone);
    // Menus leave the bar when removed or deleted.
    EXPECT_EQ(bar->remove(1), edit);
    EXPECT_EQ(bar->getCount(), 1);
    bar->append(edit);
    // A menu deleted while it is still in the bar has to take itself out, from the object's list
    // and from the system menu alike; otherwise the bar would keep a pointer to a dead menu.
    delete edit;
    EXPECT_EQ(bar->getCount(), 1);
    EXPECT_EQ(GetMenuItemCount(bar->getHandle()), 1);
    EXPECT_EQ(bar->getMenu(1), nullptr);
}

TEST_F(QZMenuTest, MenusComeFromMenuResources) {
    // The first top-level entry becomes the menu: its text gives the title and its three children
    // the items. The entry with empty text and number 0 turns into a separator.
    const std::vector<fixtures::MenuTemplateItem> items = {
        {"&Game", 0, 0, {{"&Start", 1, 0, {}}, {"", 0, 0, {}}, {"More", 0, 0, {{"A", 2, 0, {}}}}}},
        {"Ignored", 9, 0, {}}};
    const std::vector<std::uint8_t> bytes = fixtures::writeMenuTemplate(items);
    // The entry points into bytes, so both must stay in place until the resource is unregistered.
    const ResourceEntry entry{RT_MENU, MAKEINTRESOURCEA(200), bytes.data(),
                              static_cast<DWORD>(bytes.size())};
    const int id = registerResources(&entry, 1);
    auto* m = new QZMenu(200, nullptr, nullptr);
    EXPECT_STREQ(m->getTitle(), "Game");
    ASSERT_EQ(m->getCount(), 3);
    EXPECT_STREQ(m->getString(0), "Start");
    EXPECT_EQ(m->getString(1), kQZMenuSeparator);
    ASSERT_NE(m->getMenu(2), nullptr);
    EXPECT_STREQ(m->getMenu(2)->getTitle(), "More");
    auto s = calls.link("start");
    m->setLink(0, &s);
    bar->append(m);
    // The template gives Start the number 1, but in the bar it is the first item and answers to 0:
    // numbering by the bar replaces the resource's numbers.
    command(0);
    EXPECT_EQ(calls.seen, std::vector<std::string>{"start"});
    unregisterResources(id);
    // A missing resource leaves a menu without a handle.
    QZMenu missing(201, nullptr, nullptr);
    EXPECT_EQ(missing.getHandle(), nullptr);
    EXPECT_EQ(missing.res, nullptr);
}

TEST_F(QZMenuTest, APopUpMenuIsChosenWithKeysDispatchedAndDeletedOnTheSecondPass) {
    RecordingWindow w(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
    w.select();
    w.activateWindow();
    host->activate(true);
    // The loop goes on while the function returns true. These passes let the activation settle
    // before any keys are queued.
    runLoop(*app, [](int t) { return t < 2; });
    auto* pop = new QZPopUpMenu("Context");
    auto a = calls.link("a"), b = calls.link("b");
    pop->insert(0, "A", &a);
    pop->insert(1, kQZMenuSeparator, nullptr);
    pop->insert(2, "B", &b);
    // The keys are queued before the menu is tracked. The first Down reaches A, the second passes
    // over the separator to B, and Return chooses it.
    host->keyPress(VK_DOWN);
    host->keyPress(VK_DOWN);
    host->keyPress(VK_RETURN);
    pop->track(&w, QZPoint(50, 40), false);
    EXPECT_EQ(QZPopUpMenu::getCurrent(), pop);
    std::vector<bool> alive;
    // The state is recorded before the test for the end, so passes 0 to 3 give four entries.
    runLoop(*app, [&](int t) {
        alive.push_back(QZPopUpMenu::getCurrent() == pop);
        return t < 3;
    });
    EXPECT_EQ(calls.seen, std::vector<std::string>{"b"});
    // The menu's task runs before the test's in each pass: the first pass counts, the second
    // deletes.
    EXPECT_EQ(alive, (std::vector<bool>{true, false, false, false}));
    // With the menu deleted there is no current pop-up menu left to take a number.
    EXPECT_FALSE(QZPopUpMenuDispatch(1));
}

} // namespace
