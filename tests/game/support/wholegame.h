// The sample game played whole on the scripted host by a list of steps, for the whole-game
// scenarios: the places its content gives to click, the palette indexes of its art, the peg
// triangle and a solution of it, and the fixture that plays the steps and takes pictures of the
// screen.
#pragma once

#include "gamemain.h"

#include "gamecfg.h"
#include "gametree.h"
#include "image.h"
#include "qzapp.h"
#include "rkbdinp.h"
#include "rpeg.h"
#include "rworldpt.h"
#include "samplegame.h"
#include "syscheck.h"
#include "win/headless.h"
#include "win/host.h"
#include "win/screen.h"
#include "worldmem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wholegame {

using samplegame::runGameMain;
using samplegame::ScriptedHost;

// Places the content gives: the scenes' buttons (the title's and the meadow's way on, the
// meadow's and the list's way back), the hub's menu, its way back and the map's places, the
// map walk's buttons, the activities' way back to the menu, the backpack's place, the quit
// question's buttons.
constexpr win::POINT kSceneButton{545, 440}, kSceneBack{95, 440};
constexpr win::POINT kHubMap{320, 128}, kHubTopics{242, 193}, kHubProgress{397, 193},
    kHubPages{242, 249}, kHubOptions{397, 249}, kHubSignIn{242, 305}, kHubClose{397, 305},
    kHubExit{320, 361};
constexpr win::POINT kHubBack{48, 442};
constexpr win::POINT kMapCWS1{135, 115}, kMapCWS2{320, 115}, kMapCWS3{505, 115}, kMapCWS4{135, 255},
    kMapCHUB{320, 255}, kMapCBA2{505, 255}, kMapCMA{320, 375};
constexpr win::POINT kWalkRight{545, 440}, kWalkGo{320, 440};
constexpr win::POINT kLeave{95, 440};
constexpr int kPackX = 230, kPackY = 120;
constexpr win::POINT kQuitAt{250, 294}, kStayAt{390, 294};

// The sample palette: six ramps of 39 shades from index 10 (sky, grass, earth, red, gold,
// grey), a lightness from 0 to 1 picking the shade.
enum Ramp { kSky, kGrass, kEarth, kRed, kGold, kGrey };
constexpr int shadeOf(Ramp ramp, double level) {
    return 10 + ramp * 39 + static_cast<int>(level * 38 + 0.5);
}
constexpr bool inRamp(int index, Ramp ramp) {
    return index >= 10 + ramp * 39 && index < 10 + (ramp + 1) * 39;
}
// The hub's menu panel and the star a solved peg game earns.
constexpr int kHubMenu = shadeOf(kGold, 0.92);
constexpr int kGlyph = shadeOf(kGold, 0.8);

// The peg holes of the content's triangle (hole n at index n - 1), 24 pixels square.
inline win::POINT pegHole(int n) {
    int r = 0;
    while ((r + 1) * (r + 2) / 2 < n)
        ++r;
    const int c = n - 1 - r * (r + 1) / 2;
    return {308 - r * 28 + c * 56 + 12, 94 + r * 52 + 12};
}

// A sequence of jumps from the top hole empty to one peg left.
inline bool solvePegs(std::array<bool, 15>& pegs, int left, std::vector<RPegJump>& moves) {
    if (left == 1)
        return true;
    for (const RPegJump* j = RPegGame::jumpTable(); j->from != -1; ++j) {
        if (!pegs[j->from - 1] || !pegs[j->over - 1] || pegs[j->to - 1])
            continue;
        pegs[j->from - 1] = pegs[j->over - 1] = false;
        pegs[j->to - 1] = true;
        moves.push_back(*j);
        if (solvePegs(pegs, left - 1, moves))
            return true;
        moves.pop_back();
        pegs[j->from - 1] = pegs[j->over - 1] = true;
        pegs[j->to - 1] = false;
    }
    return false;
}

// The sample game copied into a temporary tree and played on the scripted host by a list of
// steps: each waits for its condition (a line of the log, mostly), lets the game settle for a
// while and then acts. A game that stops answering, or goes on after the last step, is ended
// through the quit question and fails the test.
class WholeGame : public testing::Test {
protected:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    GameTree tree;
    ScriptedHost* host = nullptr;
    std::deque<Step> steps;
    std::string stuckAt; // the log line the steps waited for when the game stopped answering
    static inline win::DWORD clockAtEnd = 0;

    void SetUp() override { samplegame::copyInto(tree); }

    // One run of the program to its end; answers its log.
    std::string run() {
        host = samplegame::useScriptedHost(clockAtEnd);
        tree.remove("brivalog.txt");
        int polls = 0, waited = 0, settle = 0, doneAt = 0;
        std::string waitingFor = "the start";
        host->atPoll = [&](int) {
            ++polls;
            if (settle > 0) {
                --settle;
                return;
            }
            if (steps.empty() && !doneAt)
                doneAt = polls;
            // The steps are played but the game goes on, or it stopped answering them.
            if ((doneAt && polls > doneAt + 3000) || polls > 400000) {
                if (stuckAt.empty())
                    stuckAt = steps.empty() ? "the end after the last step" : waitingFor;
                if (polls % 500 == 0) { // ends a stuck game through the quit question
                    host->keyPress(win::VK_ESCAPE);
                    settle = 200;
                } else if (polls % 500 == 250) {
                    host->click(kQuitAt.x, kQuitAt.y);
                }
                return;
            }
            if (steps.empty() || ++waited % 5 != 0 || !steps.front().ready())
                return;
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step.act)
                step.act();
            settle = 60;
        };
        whenLog = [&](const std::string& line) {
            waitingFor = line;
            return logHas(line);
        };
        host->activate(true);
        QZApp::setInitialized(false);
        QZAppSetGameMain(runGameMain);
        char cmd[] = "";
        EXPECT_EQ(WinMain(nullptr, nullptr, cmd, 1), 0);
        clockAtEnd = host->now;
        host->atPoll = nullptr;
        RKbdInp::setTargetWindow(nullptr);
        setSystemProbe(defaultSystemProbe());
        EXPECT_EQ(stuckAt, "") << "the game stopped answering\n" << tree.read("brivalog.txt");
        EXPECT_TRUE(host->boxes.empty()) << host->boxes[0].text;
        steps.clear();
        const std::string log = tree.read("brivalog.txt");
        // Every font that was used was given back before the font factory shut down.
        EXPECT_EQ(log.find("not released"), std::string::npos) << log;
        return log;
    }

    // The count of a line in the log so far, to wait for the next one of several alike.
    std::function<bool(const std::string&)> whenLog;
    std::size_t seen(const std::string& line) const {
        const std::string log = tree.read("brivalog.txt");
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }
    bool logHas(const std::string& line) const { return seen(line) > 0; }
    static std::size_t seenIn(const std::string& log, const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    }

    // Waits for the nth appearance of the line (counted from the start of the run).
    void waitFor(const std::string& line, std::size_t nth = 1) {
        steps.push_back({[this, line, nth] {
                             whenLog(line);
                             return seen(line) >= nth;
                         },
                         nullptr});
    }
    void act(std::function<void()> fn) {
        steps.push_back({[] { return true; }, std::move(fn)});
    }
    void click(win::POINT p) {
        act([this, p] { host->click(p.x, p.y); });
    }
    void key(win::UINT vk) {
        act([this, vk] { host->keyPress(vk); });
    }
    // A press, two moves and a release, each at its own step; the points are computed when
    // the press comes.
    void drag(std::function<std::pair<win::POINT, win::POINT>()> ends) {
        auto path = std::make_shared<std::pair<win::POINT, win::POINT>>();
        act([this, path, ends] {
            *path = ends();
            host->mouseMove(path->first.x, path->first.y);
            host->mouseButton(path->first.x, path->first.y, true);
        });
        act([this, path] {
            host->mouseMove((path->first.x + path->second.x) / 2,
                            (path->first.y + path->second.y) / 2);
        });
        act([this, path] { host->mouseMove(path->second.x, path->second.y); });
        act([this, path] { host->mouseButton(path->second.x, path->second.y, false); });
    }

    // The sign-in: the title's button, the meadow's button to the players' list, a name typed
    // and picked with Return, the movie; the hub comes after it.
    void signIn(const char* name) {
        waitFor("Title scene shown");
        click(kSceneButton);
        waitFor("Meadow scene shown");
        click(kSceneButton);
        waitFor("Players scene shown");
        act([this, name] {
            for (const char* c = name; *c; ++c)
                host->keyPress(static_cast<win::UINT>(*c));
        });
        key(win::VK_RETURN);
        waitFor("Hub shown", 1);
    }
    // From the hub's main menu through the Cairo map to a location; hubs counts the hub's
    // showings so far, to wait for the one this trip starts from.
    void toLocation(win::POINT at, std::size_t hubs) {
        waitFor("Hub shown", hubs);
        click(kHubMap);
        act(nullptr); // the click sound plays before the map comes
        act(nullptr);
        click(at);
    }
    // The hub's exit button and the quit question's answer.
    void quitFromHub(std::size_t hubs) {
        waitFor("Hub shown", hubs);
        click(kHubExit);
        act(nullptr);
        act(nullptr);
        click(kQuitAt);
    }
    // Peg solitaire solved by the drags of a found solution.
    void solvePegGame() {
        waitFor("Peg solitaire shown");
        std::array<bool, 15> pegs;
        pegs.fill(true);
        pegs[0] = false;
        std::vector<RPegJump> moves;
        ASSERT_TRUE(solvePegs(pegs, 14, moves));
        for (const RPegJump& m : moves)
            drag([m] {
                const win::POINT a = pegHole(m.from), b = pegHole(m.to);
                return std::make_pair(a, win::POINT{b.x + 3, b.y + 4});
            });
    }

    // A property of the player in the data file a run left, read through World Memory.
    std::string storedProperty(const char* player, const char* name,
                               std::initializer_list<const char*> args = {}) {
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
        std::string value = "<none>";
        {
            RWorldPort port;
            port.registerInterface();
            port.invokeMethod("addIntProperty", "pegsSolved", QZScriptableObject::argsEnd);
            port.invokeMethod("activateDataFile", QZScriptableObject::argsEnd);
            port.invokeMethod("activatePlayer", player, QZScriptableObject::argsEnd);
            QZScriptableObject::clearArgs();
            for (const char* a : args)
                QZScriptableObject::pushArg(a);
            if (const char* v = port.getProperty(name))
                value = v;
        }
        stopWorldMemory();
        return value;
    }

    // The screen's pixel.
    static int pixel(int x, int y) { return win::screen().row(y)[x]; }

    // Finds the lines in this order.
    static void expectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
        std::size_t at = 0;
        for (const char* line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            at = found;
        }
    }

    // Waits ms of the virtual clock from when the steps before it are done.
    void wait(win::DWORD ms) {
        auto from = std::make_shared<win::DWORD>(0);
        auto started = std::make_shared<bool>(false);
        steps.push_back({[this, ms, from, started] {
                             if (!*started) {
                                 *started = true;
                                 *from = host->now;
                             }
                             return host->now - *from >= ms;
                         },
                         nullptr});
    }

    // Pictures of the screen taken during a run: each is written into the tree, with the
    // screen's palette indexes kept to compare two of them, and compared with its stored
    // picture by comparePictures.
    struct Shot {
        std::string name;
        std::vector<std::uint8_t> pixels;
        std::string file;
    };
    std::vector<Shot> shots;
    static constexpr const char* kLater = " 2 s later";
    static std::vector<std::uint8_t> screenBytes() {
        const win::Screen& s = win::screen();
        std::vector<std::uint8_t> out;
        for (int y = 0; y < s.height; ++y)
            out.insert(out.end(), s.row(y), s.row(y) + s.width);
        return out;
    }
    void shoot(const std::string& name) {
        const std::string file = tree.host("shot-" + name + ".png");
        EXPECT_TRUE(win::HeadlessHost::dumpPng(win::screen(), file.c_str())) << file;
        shots.push_back({name, screenBytes(), file});
    }
    // A picture of a scene once its animations have settled: 2 s of the clock after the steps
    // before, and another 2 s later that must be the same (a still scene does not blink).
    void picture(const std::string& name) {
        wait(2000);
        act([this, name] { shoot(name); });
        wait(2000);
        act([this, name] { shoot(name + kLater); });
    }

    // Where the picture of that name is kept: the hub's is the README's picture, the others
    // are the test's data. BRIVAL_UPDATE_PICTURES=1 stores the pictures of this run there.
    static std::string storedPicture(const std::string& name) {
        if (name == "hub")
            return std::string(BRIVAL_DOCS) + "/hub.png";
        return std::string(BRIVAL_TEST_DATA) + "/sample/" + name + ".png";
    }
    void comparePictures() {
        const bool update = std::getenv("BRIVAL_UPDATE_PICTURES") != nullptr;
        const std::string later = kLater;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            const Shot& shot = shots[i];
            if (shot.name.size() > later.size() &&
                shot.name.compare(shot.name.size() - later.size(), later.size(), later) == 0) {
                EXPECT_TRUE(i > 0 && shots[i - 1].pixels == shot.pixels)
                    << shots[i - 1].name << " changed between 2 s and 4 s (" << shot.file << ")";
                continue;
            }
            const std::string stored = storedPicture(shot.name);
            if (update) {
                std::filesystem::create_directories(std::filesystem::path(stored).parent_path());
                std::filesystem::copy_file(shot.file, stored,
                                           std::filesystem::copy_options::overwrite_existing);
            }
            RgbImage got, want;
            ASSERT_TRUE(readPng(shot.file, got)) << shot.file;
            ASSERT_TRUE(readPng(stored, want))
                << stored << " (BRIVAL_UPDATE_PICTURES=1 stores the pictures of this run)";
            EXPECT_EQ(pixelDifference(got, want), "")
                << shot.name << ": " << shot.file << " against " << stored;
        }
    }
};
} // namespace wholegame
