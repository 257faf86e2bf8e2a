// The quit dialog of the application: Esc and the close hook open it once, the scene ports hear
// "paused", "resumed" and "exittingGame", its buttons answer through the dialog, the keys stay
// away from the key handler while it is open, a drag in progress ends, and a movie on the
// screen gives way to the exit background and its palette and comes back after "stay"; without
// the art of its buttons the question is asked in a message box.
#include "app.h"

#include "apptest.h"
#include "aseqfix.h"
#include "efwindow.h"
#include "gamelog.h"
#include "gametree.h"
#include "pump.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "qzsound.h"
#include "qztask.h"
#include "rdialog.h"
#include "rsmkmov.h"
#include "rsport.h"
#include "smkfix.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/msgbox.h"
#include "win/screen.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace fixtures;

namespace {

std::vector<std::string> gJournal;

// Animations by id: the dialog's parts, the exit background and a draggable figure.
std::map<std::int16_t, AseqAnimation> gAnimations;
AseqAnimation panel(int frames, int x, int y, int w, int h, std::uint8_t index) {
    AseqAnimation a;
    std::vector<AseqEntry> seq;
    for (int i = 0; i < frames; ++i) {
        a.frames.push_back(aseqSolidFrame(w, h, static_cast<std::uint8_t>(index + i)));
        seq.push_back(aseqShow(static_cast<std::int16_t>(i)));
    }
    seq.push_back(aseqCommand(kAseqPause));
    seq.push_back(aseqCommand(kAseqEnd));
    a.sequences.push_back(seq);
    setAseqRegistration(a, x, y, 0);
    return a;
}
QZIStream* animationSource(std::int16_t id) {
    static std::deque<Bytes> kept;
    const auto it = gAnimations.find(id);
    if (it == gAnimations.end())
        return nullptr;
    kept.push_back(buildAseq(it->second));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// Palette 2: every entry (value, value, value).
std::vector<std::uint8_t> gPalette2;
QZIStream* paletteSource(std::int16_t id) {
    if (id != 2 || gPalette2.empty())
        return nullptr;
    return new QZIStreamMem(gPalette2.data(), static_cast<std::int32_t>(gPalette2.size()));
}

class QuitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        host = &win::useHeadlessHost();
        win::screen().resize(640, 480);
        win::screen().reportedBitsPerPixel = 8;
        QZApp::setInitialized(true);
        QZApp::useGDI();
        startLogging();
        gJournal.clear();
        gAnimations.clear();
        gAnimations[30566] = panel(1, 170, 140, 300, 200, 40);
        gAnimations[30561] = panel(1, 200, 160, 240, 60, 41);
        gAnimations[30563] = panel(3, 190, 270, 120, 44, 50);
        gAnimations[30564] = panel(3, 330, 270, 120, 44, 60);
        gAnimations[2] = panel(1, 0, 0, 640, 480, 70);
        gAnimations[9] = panel(1, 20, 20, 40, 40, 80);
        gPalette2.clear();
        for (int i = 0; i < 256 * 3; ++i)
            gPalette2.insert(gPalette2.end(), {77, 0});
        QZAnimation::sourceURL = animationSource;
        EffectsWindow::setPaletteURL(paletteSource);
        EffectsWindow::setBackgroundURL(animationSource);
        host->now = 1000;
        appInit(2);
        window = gameMainWindow();
        origin = apptest::activateForPointer(*host, *window);
        restoreCursor();
    }
    void TearDown() override {
        ports.clear();
        appTerm();
        RScenePort::killBackgroundMusic();
        QZAnimation::sourceURL = nullptr;
        EffectsWindow::setPaletteURL(nullptr);
        EffectsWindow::setBackgroundURL(nullptr);
        QZWaveSound::closeDevice();
        stopLogging();
        QZApp::setInitialized(false);
    }
    // A port that notes its broadcasts as "name:event".
    void port(const std::string& name) {
        ports.emplace_back(dynamic_cast<RScenePort*>(
            QZScriptableObject::create("RScenePort", QZScriptableObject::argsEnd)));
        RScenePort* p = ports.back().get();
        p->registerInterface();
        for (const char* ev : {"paused", "resumed", "exittingGame", "spacebarPressed"}) {
            texts.emplace_back(new std::string(name + ":" + ev));
            const QZLinkToFct link(
                [](void* t) { gJournal.push_back(*static_cast<std::string*>(t)); },
                texts.back().get());
            p->connect(ev, &link, nullptr);
        }
    }
    // A key as the main window receives it.
    void key(std::uint32_t code) {
        win::MSG m{};
        m.hwnd = window->getWindowRef();
        m.message = win::WM_KEYDOWN;
        m.wParam = code;
        QZEventSetCurrent(m);
        window->keyDown();
    }
    // Input posted at the first turn of the main loop, which then runs a few turns.
    void input(const std::function<void()>& post, int turns = 8) {
        QZApp* app = gameApp();
        int turn = 0;
        struct Step {
            std::function<void()> fn;
            static void thunk(void* self) { static_cast<Step*>(self)->fn(); }
        } step{[&] {
            if (turn == 0)
                post();
            if (++turn >= turns)
                app->quit();
        }};
        const QZLinkToFct link(Step::thunk, &step);
        QZTask task(&link, 0);
        app->getTaskList().add(&task);
        app->run();
    }
    void click(int x, int y) {
        host->advance(700);
        input([&] { host->click(origin.x + x, origin.y + y); });
    }
    void clickStay() { click(390, 292); }
    int children() {
        const RDialog* d = dialog();
        return d ? d->getChildren().getCount() : -1;
    }
    // The open dialog, or null.
    RDialog* dialog() {
        for (auto* e = window->getTrinkets().getHead(); e; e = e->next)
            if (auto* d = dynamic_cast<RDialog*>(e->data))
                return d;
        return nullptr;
    }

    win::HeadlessHost* host = nullptr;
    EffectsWindow* window = nullptr;
    win::POINT origin{0, 0};
    GameTree tree;
    std::vector<std::unique_ptr<RScenePort>> ports;
    std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(QuitDialog, EscOpensItOnceStayResumesAndQuitEnds) {
    port("a");
    port("b");
    key(kQZKeyEscape);
    EXPECT_TRUE(isQuitDialogOpen());
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->getZ(), 20000);
    EXPECT_EQ(children(), 5);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:paused", "b:paused"}));
    // While it is open no key reaches the handler; the close hook does nothing either.
    key(kQZKeyEscape);
    key(' ');
    confirmQuit();
    EXPECT_EQ(gJournal.size(), 2u);

    clickStay();
    EXPECT_FALSE(isQuitDialogOpen());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(gJournal.back(), "b:resumed");
    key(' ');
    EXPECT_EQ(gJournal.back(), "b:spacebarPressed") << "the keys are back";

    gJournal.clear();
    key(kQZKeyEscape);
    ASSERT_TRUE(dialog());
    // The quit button ends the loop it runs in, long before the turns run out.
    host->advance(700);
    input([&] { host->click(origin.x + 250, origin.y + 292); }, 1000);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:paused", "b:paused", "a:exittingGame",
                                                  "b:exittingGame"}));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(isQuitDialogOpen()) << "the program is ending: it stays set";
}

// Without the art of its buttons the dialog could not be answered: Esc and the close request
// ask in a message box, "no" stays and "yes" ends the loop, as the dialog's buttons do.
TEST_F(QuitDialog, WithoutItsButtonsEscAndTheCloseRequestAskInABox) {
    for (std::int16_t id : {30566, 30561, 30563, 30564})
        gAnimations.erase(id);
    port("a");
    host->answers.push_back(win::IDNO);
    host->advance(700);
    input([&] { host->keyPress(win::VK_ESCAPE); });
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(windows1252ToUtf8(host->boxes[0].text), "Deseja sair de Os Brivalos - 4ª Série?");
    EXPECT_EQ(host->boxes[0].caption, kGameCaption);
    EXPECT_EQ(host->boxes[0].type, win::MB_YESNO | win::MB_ICONQUESTION | win::MB_TASKMODAL);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:paused", "a:resumed"}));
    EXPECT_FALSE(isQuitDialogOpen());
    EXPECT_EQ(dialog(), nullptr);
    key(' ');
    EXPECT_EQ(gJournal.back(), "a:spacebarPressed") << "the keys are back";

    // The close request, answered "yes" (the box's first button): the loop ends at once.
    gJournal.clear();
    host->advance(700);
    input([&] { host->closeButton(); }, 1000);
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:paused", "a:exittingGame"}));
    EXPECT_TRUE(isQuitDialogOpen()) << "the program is ending: it stays set";
    EXPECT_NE(
        tree.read("brivalog.txt").find("Quit dialog cannot be shown: asking in a message box"),
        std::string::npos);
}

TEST_F(QuitDialog, SpaceAndReturnReachThePortsThroughTheKeyHandler) {
    port("a");
    key(' ');
    key(kQZKeyEnter);
    key('x');
    EXPECT_EQ(gJournal, (std::vector<std::string>{"a:spacebarPressed"}));
}

TEST_F(QuitDialog, ADragInProgressEndsWhenItOpens) {
    std::unique_ptr<QZAnimation> figure(
        new QZAnimation(animationSource(9), kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, window));
    figure->registerInterface();
    const QZLinkToFct up([](void*) { gJournal.push_back("figure:mouseUp"); });
    figure->connect("mouseUp", &up, nullptr);
    host->advance(700);
    input([&] {
        host->mouseButton(origin.x + 30, origin.y + 30, true);
        host->mouseMove(origin.x + 35, origin.y + 30);
        host->keyPress(win::VK_ESCAPE);
    });
    EXPECT_TRUE(isQuitDialogOpen());
    EXPECT_EQ(gJournal, std::vector<std::string>{"figure:mouseUp"});
    clickStay();
}

TEST_F(QuitDialog, AMovieGivesWayToTheExitBackgroundAndComesBack) {
    SmkMovie m;
    m.width = 64;
    m.height = 32;
    m.rate = 40;
    for (int f = 0; f < 6; ++f) {
        SmkFrame fr;
        fr.pixels.assign(64 * 32, std::uint8_t(30 + f));
        if (f == 0)
            fr.palette = smkTestPalette(0);
        m.frames.push_back(std::move(fr));
    }
    const Bytes smk = makeSmacker(m);
    tree.write("m.smk", std::string(smk.begin(), smk.end()));
    const std::string path = tree.win("m.smk");
    std::unique_ptr<RSmackerMovie> movie(
        new RSmackerMovie(path.c_str(), 10, 20, nullptr, -1, 1, 0));
    movie->start();
    ASSERT_EQ(RSmackerMovie::currentMovie, movie.get());
    ASSERT_TRUE(movie->playing);
    host->advance(40);
    input([] {}, 2); // its first frame, with its palette
    QZColor before[256];
    window->getCanvas()->getPalette(before);

    key(kQZKeyEscape);
    EXPECT_EQ(movie->playing, 0);
    EXPECT_FALSE(movie->isVisible());
    EXPECT_EQ(window->getCanvas()->getPaletteEntry(100).red, 77 << 8) << "palette 2";
    bool exitBackground = false;
    for (auto* e = window->getTrinkets().getHead(); e; e = e->next)
        exitBackground = exitBackground || e->data->getZ() == 19999;
    EXPECT_TRUE(exitBackground);

    clickStay();
    EXPECT_EQ(movie->playing, 1);
    EXPECT_TRUE(movie->isVisible());
    EXPECT_EQ(window->getCanvas()->getPaletteEntry(100).red, before[100].red);
    for (auto* e = window->getTrinkets().getHead(); e; e = e->next)
        EXPECT_NE(e->data->getZ(), 19999);

    // Without an exit background: a warning, and the palette is left alone both ways.
    gAnimations.erase(2);
    key(kQZKeyEscape);
    EXPECT_TRUE(isQuitDialogOpen());
    EXPECT_EQ(window->getCanvas()->getPaletteEntry(100).red, before[100].red);
    clickStay();
    EXPECT_EQ(window->getCanvas()->getPaletteEntry(100).red, before[100].red);
    EXPECT_NE(tree.read("brivalog.txt").find("Warning: Error loading exit background"),
              std::string::npos)
        << tree.read("brivalog.txt");

    // A movie deleted while the dialog is open is not touched when the player stays.
    gAnimations[2] = panel(1, 0, 0, 640, 480, 70);
    key(kQZKeyEscape);
    movie.reset();
    clickStay();
    EXPECT_FALSE(isQuitDialogOpen());
}

} // namespace
