// Native controls of a framework window: clicks reach their links through the window, Tab
// moves the focus along the window's controls, Return presses the default push button; list
// boxes, edit fields and the clipboard.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "apptest.h"
#include "image.h"
#include "qzcanvas.h"
#include "qzndlg.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/edit.h"
#include "win/gdi.h"
#include "win/gdiobj.h"
#include "win/listbox.h"
#include "win/scrollbar.h"
#include "win/user.h"

using namespace apptest;
using namespace win;

namespace {

// Gives each test an active window on a fresh host. Controls are made with new and the window as
// parent, and the tests seldom delete them, because the window does so when it goes.
class QZNControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &freshHost();
        app = makeApp();
        window = std::make_unique<RecordingWindow>(QZRect(0, 0, 640, 480), kQZWindowPlain, true);
        window->select();
        window->activateWindow();
        host->activate(true);
        // Lets the window's activation be handled before a test queues input or sets the focus.
        runLoop(*app, [](int t) { return t < 2; });
    }
    // The window goes before the application it belongs to. A test may already have reset the
    // window; resetting an empty pointer does nothing.
    void TearDown() override {
        window.reset();
        app.reset();
    }
    // Runs a few turns; input queued before is injected on the first (the loop's start
    // flushes pending input).
    void pump() {
        // Swapping empties the host's queue, so there is nothing for the loop's start to flush.
        // The events go back in their old order on turn 0, and the later turns give the messages
        // time to arrive.
        std::deque<HostEvent> queued;
        queued.swap(host->events);
        runLoop(*app, [&](int t) {
            if (t == 0)
                for (const HostEvent& e : queued)
                    host->push(e);
            return t < 4;
        });
    }
    // The link captures the pointer and not the text, so the name must outlive it; the tests pass
    // literals. It also captures the fixture, whose seen vector collects the names in order.
    FnLink noted(const char* name) {
        return FnLink{[this, name] { seen.push_back(name); }};
    }

    HeadlessHost* host = nullptr;
    std::unique_ptr<QZApp> app;
    std::unique_ptr<RecordingWindow> window;
    std::vector<std::string> seen;
};

TEST_F(QZNControlTest, ClicksCallTheLinksAndCheckBoxesKeepTheirState) {
    auto* ok = new QZNPushButton(window.get(), QZRect(20, 20, 100, 44), "OK", QZColor(0, 0, 0),
                                 QZColor(0xC000, 0xC000, 0xC000));
    auto* box = new QZNCheckBox(window.get(), QZRect(20, 60, 160, 80), "Som", QZColor(0, 0, 0),
                                QZColor(0xC000, 0xC000, 0xC000));
    FnLink a = noted("ok"), b = noted("box");
    QZLinkToFct la = a.link(), lb = b.link();
    ok->setLink(&la);
    box->setLink(&lb);
    EXPECT_STREQ(ok->className(), "QZNPushButton");
    EXPECT_STREQ(ok->getText(), "OK");
    // The way back from a system window to its object, which messages carrying just a handle
    // depend on.
    EXPECT_EQ(QZNControl::fromHandle(box->getHandle()), box);
    // The window starts at 0, 0, so the controls' rectangles serve as screen positions: (60, 32)
    // is the middle of the push button and (30, 70) lies inside the check box.
    host->click(60, 32);
    host->click(30, 70);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"ok", "box"}));
    // The click itself switched the box on; its link does nothing but note a name.
    EXPECT_EQ(box->getCheck(), 1);
    box->setCheck(0);
    EXPECT_EQ(box->getCheck(), 0);
    // Disabled, a button ignores the click.
    ok->enable(false);
    EXPECT_FALSE(ok->isEnabled());
    host->click(60, 32);
    pump();
    // Still two entries: neither the setCheck(0) above nor the click on the disabled button called
    // a link.
    EXPECT_EQ(seen.size(), 2u);
    // The window deletes its controls with itself.
    const HWND h = ok->getHandle();
    window.reset();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(QZNControlTest, TabMovesTheFocusAndReturnPressesTheDefaultButton) {
    const QZColor ink(0, 0, 0), face(0xC000, 0xC000, 0xC000);
    auto* first = new QZNPushButton(window.get(), QZRect(10, 10, 90, 30), "Um", ink, face);
    auto* skipped = new QZNCheckBox(window.get(), QZRect(10, 40, 90, 60), "Dois", ink, face);
    auto* third = new QZNPushButton(window.get(), QZRect(10, 70, 90, 90), "Tres", ink, face);
    // Kind 0 takes the control out of the Tab order, which leaves first and third to pass the
    // focus between them.
    skipped->tabKind = 0;
    FnLink g = noted("third got the focus"), d = noted("default pressed");
    QZLinkToFct lg = g.link(), ld = d.link();
    third->setGotFocusLink(&lg);
    third->setLink(&ld);
    first->setFocus();
    // Sent straight to the control and handled before the call returns, so the focus can be
    // checked without a pump.
    SendMessageA(first->getHandle(), WM_CHAR, '\t', 0);
    EXPECT_TRUE(third->hasFocus());
    SendMessageA(third->getHandle(), WM_CHAR, '\t', 0);
    EXPECT_TRUE(first->hasFocus()) << "wraps to the head, past the skipped control";
    third->setDefault(true);
    EXPECT_TRUE(third->isDefault());
    // The focus is on first, yet the link that runs is third's: Return goes to the default button.
    // The pair of key down and key up counts as one press.
    SendMessageA(first->getHandle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(first->getHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"third got the focus", "default pressed"}));
    // Without a default button Return stays with the control.
    third->setDefault(false);
    EXPECT_FALSE(third->isDefault());
    SendMessageA(first->getHandle(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(QZNControlTest, ScrollBarsMoveByTheirCodesAndClicks) {
    // The rectangle is 20 wide and 200 high, and the bar comes out vertical. The last two
    // arguments are the highest position, 50, and the page, 10.
    auto* bar = new QZNScrollBar(window.get(), QZRect(300, 20, 320, 220), 50, 10);
    EXPECT_NE(GetWindowLongA(bar->getHandle(), GWL_STYLE) & SBS_VERT, 0);
    int changes = 0;
    FnLink c{[&] { ++changes; }};
    QZLinkToFct lc = c.link();
    bar->setChangeLink(&lc);
    const HWND parent = window->getWindowRef();
    // Scroll bar messages go to the parent, with the bar's handle in lParam and the thumb position
    // in the high word. This tests that the window passes them on to the right control.
    auto send = [&](WORD code, WORD thumb = 0) {
        SendMessageA(parent, WM_VSCROLL, MAKEWPARAM(code, thumb),
                     reinterpret_cast<LPARAM>(bar->getHandle()));
        return bar->getPosition();
    };
    // Each step starts where the one before ended. From 0: a line to 1, a page to 11, a line back
    // to 10, a page back to 0. A further page up stays at 0, and a page down at 50 stays at 50.
    struct Step {
        WORD code, thumb;
        int want;
    } steps[] = {{SB_LINEDOWN, 0, 1},        {SB_PAGEDOWN, 0, 11},    {SB_LINEUP, 0, 10},
                 {SB_PAGEUP, 0, 0},          {SB_PAGEUP, 0, 0},       {SB_BOTTOM, 0, 50},
                 {SB_PAGEDOWN, 0, 50},       {SB_THUMBTRACK, 20, 20}, {SB_TOP, 0, 0},
                 {SB_THUMBPOSITION, 30, 30}, {SB_ENDSCROLL, 0, 30}};
    for (const Step& st : steps)
        EXPECT_EQ(send(st.code, st.thumb), st.want) << st.code;
    // Of the eleven steps three leave the position alone: the second page up, the page down at the
    // end, and the end of scrolling.
    EXPECT_EQ(changes, 8) << "only real moves are reported";
    // Clicks: the lower arrow steps one, the track below the thumb a page.
    bar->setPosition(0);
    host->click(310, 215);
    // The arrow has brought the bar to 1, and the page of 10 makes it 11.
    host->click(310, 150);
    pump();
    EXPECT_EQ(bar->getPosition(), 11);
    // The thumb dragged half its track's length down: half the range.
    bar->setPosition(0);
    // Taken after setPosition, so the count below covers the drag alone.
    const int before = changes;
    // The drag covers 70 pixels in two moves of 35. Since that gives 25 of 50, the thumb can
    // travel 140 of the bar's 200 pixels; the arrows and the thumb take up the rest. The release
    // is at the last point and adds no change.
    host->mouseButton(310, 50, true);
    host->mouseMove(310, 85);
    host->mouseMove(310, 120);
    host->mouseButton(310, 120, false);
    pump();
    EXPECT_EQ(bar->getPosition(), 25);
    EXPECT_EQ(changes, before + 2) << "each step of the drag";
    // A range that ends below the present position pulls the position down with it, here from 25
    // to 5.
    bar->setRange(5);
    EXPECT_EQ(bar->getRangeMax(), 5);
    EXPECT_EQ(bar->getPosition(), 5);
}

TEST_F(QZNControlTest, ButtonsAreDrawnOnTheScreen) {
    const PixelGrid grid = screenPixels();
    // Read before the button exists, at a point it will cover, so this is the window's background.
    const std::uint8_t before = grid.at(50, 120);
    auto* ok = new QZNPushButton(window.get(), QZRect(20, 100, 100, 140), "Continuar",
                                 QZColor(0, 0, 0), QZColor(0xC000, 0xC000, 0xC000));
    // UpdateWindow paints before it returns, so the pixels can be read without running the loop.
    UpdateWindow(ok->getHandle());
    // The corner pixel belongs to the frame, and two pixels further in is the face.
    const std::uint8_t frameColour = grid.at(20, 100), faceColour = grid.at(22, 102);
    EXPECT_NE(frameColour, faceColour);
    EXPECT_NE(faceColour, before);
    int ink = 0;
    // The area stays four pixels inside the button on every side. That keeps the frame out of the
    // count, so what differs from the face is the caption.
    for (int y = 104; y < 136; ++y)
        for (int x = 24; x < 96; ++x)
            ink += grid.at(x, y) != faceColour;
    EXPECT_GT(ink, 20) << "the caption is drawn";
    // A horizontal scroll bar: the thumb (at the start) on a lighter track.
    auto* bar = new QZNScrollBar(window.get(), QZRect(200, 100, 400, 120), 10, 2);
    UpdateWindow(bar->getHandle());
    // The bar runs from x 200 to 400. With the position at 0 the thumb covers 230, while 300 in
    // the middle is track; at position 10 the thumb covers 370 and the middle is still track.
    const std::uint8_t thumb = grid.at(230, 110), track = grid.at(300, 110);
    EXPECT_NE(thumb, track);
    bar->setPosition(10);
    UpdateWindow(bar->getHandle());
    EXPECT_EQ(grid.at(300, 110), track);
    EXPECT_NE(grid.at(370, 110), track) << "the thumb moved to the end";
    ok->show(false);
    pump();
    EXPECT_FALSE(ok->isVisible());
}

TEST_F(QZNControlTest, ListBoxesKeepSortedItemsAndTellTheirLinks) {
    const QZColor ink(0, 0, 0), white(0xFF00, 0xFF00, 0xFF00);
    auto* list = new QZNListBox(window.get(), QZRect(20, 20, 220, 180), false, false, ink, white);
    EXPECT_STREQ(list->className(), "QZNListBox");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(list->getHandle(), GWL_STYLE));
    // The mask also holds LBS_MULTIPLESEL, which the expected value lacks, so the test fails if a
    // single-selection list gets that style.
    EXPECT_EQ(style & (LBS_SORT | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT | LBS_MULTIPLESEL),
              LBS_SORT | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT);
    for (const char* s : {"tres", "um", "dois"})
        list->addString(s);
    // addString sorts, giving dois, tres, um. insertString puts the text where it is told, so zero
    // comes first although it would sort last.
    list->insertString(0, "zero");
    EXPECT_EQ(list->getCount(), 4);
    EXPECT_STREQ(list->getString(0), "zero");
    EXPECT_STREQ(list->getString(1), "dois");
    // A replaced item keeps its place and is not sorted again. Position 9 is past the end and
    // gives an empty string, not null.
    list->setString(1, "DOIS");
    EXPECT_STREQ(list->getString(1), "DOIS");
    EXPECT_STREQ(list->getString(9), "");
    list->deleteString(0);
    EXPECT_STREQ(list->getString(0), "DOIS");
    // After the deletion the items are DOIS, tres, um. Selecting tres in a single-selection list
    // moves the caret there too, and with one item selected the walk ends at once with -1.
    list->select(1, true);
    EXPECT_EQ(list->getCaret(), 1);
    EXPECT_EQ(list->firstSelected(), 1);
    EXPECT_EQ(list->nextSelected(), -1);
    list->setCaret(2);
    EXPECT_EQ(list->getCaret(), 2);

    FnLink a = noted("focus"), o = noted("open"), s = noted("select");
    QZLinkToFct la = a.link(), lo = o.link(), ls = s.link();
    list->setLink(&la);
    list->setOpenLink(&lo);
    list->setSelectLink(&ls);
    HDC dc = GetDC(nullptr);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(nullptr, dc);
    // Half a text line below y 21, one pixel inside the list's top edge, hits the first row
    // whatever the height of the font.
    const int row0 = 21 + tm.tmHeight / 2;
    // Two clicks on the same spot make a double click. Together they give the focus, one selection
    // and one opening, and the caret moves from 2 to row 0.
    host->click(60, row0);
    host->click(60, row0);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"focus", "select", "open"}));
    EXPECT_EQ(list->getCaret(), 0);
    seen.clear();
    host->keyPress(VK_RETURN);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"open"})) << "Return opens";
    EXPECT_EQ(list->getCaret(), 0);

    // Many selected: the cursor walks them in order.
    auto* many = new QZNListBox(window.get(), QZRect(300, 20, 500, 180), true, true, ink, white, 2);
    const DWORD manyStyle = static_cast<DWORD>(GetWindowLongA(many->getHandle(), GWL_STYLE));
    EXPECT_EQ(manyStyle & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_MULTICOLUMN),
              LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_MULTICOLUMN);
    for (const char* t : {"a", "b", "c", "d"})
        many->addString(t);
    many->select(0, true);
    many->select(2, true);
    // Item 3 is selected and then taken back, so the walk must find 0 and 2 and then end with -1.
    // firstSelected starts the walk and nextSelected goes on from there, so the order of the calls
    // matters.
    many->select(3, true);
    many->select(3, false);
    EXPECT_EQ(many->firstSelected(), 0);
    EXPECT_EQ(many->nextSelected(), 2);
    EXPECT_EQ(many->nextSelected(), -1);
    many->setCaret(3);
    EXPECT_EQ(many->getCaret(), 3);
    // A control may also be deleted by itself. Its system window goes with it, and the other list
    // must still be found by its handle.
    const HWND gone = many->getHandle();
    delete many;
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(QZNControl::fromHandle(list->getHandle()), list);
}

TEST_F(QZNControlTest, EditFieldsTellChangesAndKeepTheirText) {
    const QZColor ink(0, 0, 0), white(0xFF00, 0xFF00, 0xFF00);
    auto* edit = new QZNEdit(window.get(), QZRect(20, 20, 300, 44), "Nome", false, false, nullptr,
                             ink, white);
    EXPECT_STREQ(edit->className(), "QZNEdit");
    EXPECT_EQ(edit->getTabKind(), 1);
    EXPECT_TRUE(edit->isVisible());
    // Set to -1 so that the test can see both values being written. An empty selection has equal
    // ends, here 4, the length of the text.
    std::int32_t from = -1, to = -1;
    EXPECT_STREQ(edit->getSelection(&from, &to), "");
    EXPECT_EQ(from, 4) << "the caret after the text";
    EXPECT_EQ(to, 4);
    FnLink c = noted("change"), g = noted("got"), l = noted("lost"), a = noted("press");
    QZLinkToFct lc = c.link(), lg = g.link(), ll = l.link(), la = a.link();
    edit->setChangeLink(&lc);
    edit->setGotFocusLink(&lg);
    edit->setLostFocusLink(&ll);
    edit->setLink(&la);
    // The click reports the press before the focus, and the typed character then reports the
    // change.
    host->click(200, 32);
    host->text('!');
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "got", "change"}));
    EXPECT_TRUE(edit->isModified());
    // Text set by the program clears the modified mark, unlike typing, replacing or pasting by the
    // user.
    edit->setText("Ana");
    EXPECT_FALSE(edit->isModified());
    EXPECT_STREQ(edit->getText(), "Ana");
    // The end is not included: 0 to 2 of Ana is An, and replacing that with Jo leaves Joa.
    edit->setSelection(0, 2);
    EXPECT_STREQ(edit->getSelection(&from, &to), "An");
    edit->replaceSelection("Jo");
    EXPECT_STREQ(edit->getText(), "Joa");
    const std::string longText(600, 'x');
    edit->setText(longText.c_str());
    EXPECT_EQ(std::strlen(edit->getText()), 600u) << "the whole text, past 255";
    // The clipboard: copy, cut and paste in the field, and the class's own text.
    edit->setText("copiar");
    edit->setSelection(0, 3);
    edit->copy();
    EXPECT_STREQ(QZEdit::getClip(), "cop");
    QZEdit::setClip("colado");
    // An end of -1 reaches to the end of the text, so the paste replaces everything.
    edit->setSelection(0, -1);
    edit->paste();
    EXPECT_STREQ(edit->getText(), "colado");
    EXPECT_TRUE(edit->isModified());
    // Drops what the edits above have noted, so the comparison below sees just the loss of the
    // focus.
    seen.clear();
    auto* other = new QZNPushButton(window.get(), QZRect(20, 100, 100, 124), "OK", ink, white);
    other->setFocus();
    EXPECT_EQ(seen, (std::vector<std::string>{"lost"}));

    // Many lines: Tab is the field's own.
    auto* notes = new QZNEdit(window.get(), QZRect(20, 200, 300, 300), "um\r\ndois", true, true,
                              nullptr, ink, white);
    // Kind 1 above lets Tab move on; kind 2 is for a field that takes Tab as text. The character
    // sent below therefore lands after dois, where the caret stands, and the focus stays.
    EXPECT_EQ(notes->getTabKind(), 2);
    EXPECT_NE(GetWindowLongA(notes->getHandle(), GWL_STYLE) & ES_MULTILINE, 0);
    EXPECT_EQ(notes->getLineCount(), 2);
    EXPECT_STREQ(notes->getLine(1), "dois");
    EXPECT_STREQ(notes->getLine(5), "");
    notes->setFocus();
    SendMessageA(notes->getHandle(), WM_CHAR, '\t', 0);
    EXPECT_TRUE(notes->hasFocus());
    EXPECT_STREQ(notes->getText(), "um\r\ndois\t");
    // One line down, so the first visible line becomes number 1, counted from 0.
    notes->scroll(0, 1);
    EXPECT_EQ(SendMessageA(notes->getHandle(), EM_GETFIRSTVISIBLELINE, 0, 0), 1);

    auto* label =
        new QZNStaticText(window.get(), QZRect(20, 320, 300, 340), "Rotulo", nullptr, ink, white);
    EXPECT_STREQ(label->className(), "QZNStaticText");
    EXPECT_EQ(label->getTabKind(), 0);
    // Static text takes no action link: the call is accepted and the field stays null.
    label->setLink(&la);
    EXPECT_EQ(label->actionLink, nullptr);
    SendMessageA(label->getHandle(), WM_CHAR, 'x', 0);
    EXPECT_STREQ(label->getText(), "Rotulo") << "read only";
}

TEST_F(QZNControlTest, ClipboardFailuresAreAlerts) {
    // With no text on the clipboard getClip still returns an empty string, and an alert tells of
    // the failure.
    host->setClipboardText("");
    host->boxes.clear();
    EXPECT_STREQ(QZEdit::getClip(), "");
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, "can't get clipboard data");
    EXPECT_EQ(host->boxes[0].type, 1u);
    // While another window holds the clipboard open, setClip and getClip both fail at opening it,
    // which gives one alert each and three in all.
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(0x1234))); // held by someone else
    QZEdit::setClip("x");
    EXPECT_STREQ(QZEdit::getClip(), "");
    CloseClipboard();
    ASSERT_EQ(host->boxes.size(), 3u);
    EXPECT_EQ(host->boxes[1].text, "can't open the clipboard");
    EXPECT_EQ(host->boxes[2].text, "can't open the clipboard");
    // The refused setClip has left the clipboard as it was; the x never got there.
    EXPECT_EQ(host->clipboardText(), "");
}

TEST_F(QZNControlTest, ListsAndFieldsAreDrawnInTheirColours) {
    const PixelGrid grid = screenPixels();
    const QZColor ink(0, 0, 0), green(0, 0x8000, 0);
    auto* list = new QZNListBox(window.get(), QZRect(20, 20, 220, 120), false, false, ink, green);
    list->addString("verde");
    auto* edit = new QZNEdit(window.get(), QZRect(20, 140, 220, 164), "verde", false, false,
                             nullptr, ink, green);
    UpdateWindow(list->getHandle());
    UpdateWindow(edit->getHandle());
    // The grid gives palette numbers or raw values rather than colours, so a patch of the wanted
    // colour is painted clear of both controls and compared. The component 0x8000 of 16 bits
    // corresponds to 128 of 8 bits.
    HDC dc = GetDC(window->getWindowRef());
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
    const RECT sample{400, 400, 410, 410};
    FillRect(dc, &sample, b);
    DeleteObject(b);
    ReleaseDC(window->getWindowRef(), dc);
    // The sample points lie far to the right of the short text, where nothing but background is
    // drawn.
    EXPECT_EQ(grid.at(200, 100), grid.at(405, 405)) << "the list's background colour";
    EXPECT_EQ(grid.at(200, 152), grid.at(405, 405)) << "the field's background colour";
}

TEST_F(QZNControlTest, ALinkMayDeleteItsControlOrReplaceItself) {
    const QZColor ink(0, 0, 0), white(0xFF00, 0xFF00, 0xFF00);
    auto* button = new QZNPushButton(window.get(), QZRect(20, 20, 100, 44), "Fim", ink, white);
    // The control is deleted while its own click is being handled, so the code that calls the link
    // must not touch the control afterwards. The null pointer shows that the link ran.
    FnLink gone{[&] {
        delete button;
        button = nullptr;
    }};
    QZLinkToFct lg = gone.link();
    button->setLink(&lg);
    host->click(60, 32);
    pump();
    EXPECT_EQ(button, nullptr);
    auto* edit =
        new QZNEdit(window.get(), QZRect(20, 60, 300, 84), "", false, false, nullptr, ink, white);
    FnLink second = noted("second");
    QZLinkToFct ls = second.link();
    // The link is replaced while it is running. The call for a must still finish with the old
    // link, and b must reach the new one.
    FnLink first{[&] {
        seen.push_back("first");
        edit->setChangeLink(&ls);
    }};
    QZLinkToFct lf = first.link();
    edit->setChangeLink(&lf);
    SendMessageA(edit->getHandle(), WM_CHAR, 'a', 0);
    SendMessageA(edit->getHandle(), WM_CHAR, 'b', 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(QZNControlTest, ColoursComeFromTheCanvasAndItsPalette) {
    QZWndCanvas* canvas = window->getCanvas();
    ASSERT_NE(canvas, nullptr);
    // Set before the buttons are made, because they take their colours from the canvas when they
    // are created.
    canvas->setTextColor(QZColor(0x1200, 0x3400, 0x5600));
    auto* a = new QZNPushButton(window.get(), QZRect(10, 10, 90, 30), "A", QZColor(kQZColorNone),
                                QZColor(kQZColorNone));
    EXPECT_EQ(a->textColor, QZColor(0x1200, 0x3400, 0x5600)) << "the canvas's text colour";
    EXPECT_EQ(a->backColor, canvas->getBkgdColor()) << "the canvas's background";
    // A colour given as a palette number is stored as the RGB value of that entry, while one given
    // as RGB passes through unchanged.
    auto* b = new QZNPushButton(window.get(), QZRect(10, 40, 90, 60), "B", QZColor(5),
                                QZColor(0x0100, 0x0200, 0x0300));
    EXPECT_EQ(b->textColor, canvas->getPaletteEntry(5));
    EXPECT_TRUE(b->textColor.isRGB());
    EXPECT_EQ(b->backColor, QZColor(0x0100, 0x0200, 0x0300)) << "RGB kept as it is";
}

} // namespace
