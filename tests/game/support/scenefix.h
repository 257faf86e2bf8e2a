// Shared set-up of the scene-object tests (hot spots, dialogs, scene ports, levers): the action
// fixture's window shown and active, pointer input delivered by the main loop in window
// coordinates, key codes delivered to the window, and small animations from the fixtures.
#pragma once

#include "actionfix.h"

#include "aseqfix.h"
#include "pump.h"
#include "qzanim.h"
#include "qzistream.h"

#include <deque>
#include <functional>
#include <map>

namespace scenetest {

using namespace actiontest;

// An animation of solid frames of w x h in indexes 20, 21, ... registered at (x, y).
inline fixtures::AseqAnimation solidAnimation(int frames, int x, int y, int w, int h) {
    fixtures::AseqAnimation a;
    a.framesPerSecond = 10;
    std::vector<fixtures::AseqEntry> seq;
    for (int i = 0; i < frames; ++i) {
        a.frames.push_back(fixtures::aseqSolidFrame(w, h, static_cast<std::uint8_t>(20 + i)));
        seq.push_back(fixtures::aseqShow(static_cast<std::int16_t>(i)));
    }
    seq.push_back(fixtures::aseqCommand(fixtures::kAseqPause));
    seq.push_back(fixtures::aseqCommand(fixtures::kAseqEnd));
    a.sequences.push_back(std::move(seq));
    fixtures::setAseqRegistration(a, x, y, 0);
    return a;
}

// The animations that the source hook gives by id.
inline std::map<std::int16_t, fixtures::AseqAnimation>& animations() {
    static std::map<std::int16_t, fixtures::AseqAnimation> m;
    return m;
}

inline QZIStream* animationSource(std::int16_t id) {
    static std::deque<fixtures::Bytes> kept;
    const auto it = animations().find(id);
    if (it == animations().end())
        return nullptr;
    kept.push_back(fixtures::buildAseq(it->second));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// Records each named event of an object into the journal as "name:event".
struct Listener {
    std::vector<std::unique_ptr<std::string>> texts;
    void listen(QZScriptableObject* o, const std::string& name,
                std::initializer_list<const char*> events) {
        for (const char* ev : events) {
            auto* text = new std::string(name + ":" + ev);
            texts.emplace_back(text);
            const QZLinkToFct link(
                [](void* t) { journal().push_back(*static_cast<std::string*>(t)); }, text);
            o->connect(ev, &link, nullptr);
        }
    }
};

class SceneTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        host->now = 1000;
        origin = apptest::activateForPointer(*host, *window);
        animations().clear();
        QZAnimation::sourceURL = animationSource;
        QZAnimation::useEmbeddedCoordinates = 1;
    }
    void TearDown() override {
        QZAnimation::sourceURL = nullptr;
        animations().clear();
        ActionTest::TearDown();
    }
    // Input posted at the first turn, delivered by the loop.
    void input(const std::function<void()>& post, int turns = 6) {
        apptest::runLoop(*app, [&](int turn) {
            if (turn == 0)
                post();
            return turn < turns;
        });
    }
    void click(int x, int y) {
        host->advance(700);
        input([&] { host->click(origin.x + x, origin.y + y); });
    }
    // Press at the first point, move through the others, release at the last; in one run of
    // the loop (the loop lets go of the mouse when it ends).
    void drag(const std::vector<std::pair<int, int>>& path) {
        host->advance(700);
        input(
            [&] {
                host->mouseMove(origin.x + path[0].first, origin.y + path[0].second);
                host->mouseButton(origin.x + path[0].first, origin.y + path[0].second, true);
                for (const auto& [x, y] : path)
                    host->mouseMove(origin.x + x, origin.y + y);
                host->mouseButton(origin.x + path.back().first, origin.y + path.back().second,
                                  false);
            },
            static_cast<int>(path.size()) * 2 + 6);
    }
    // A key code as the window's key link receives it, without the host.
    void deliverKey(std::uint32_t code) {
        win::MSG m{};
        m.hwnd = window->getWindowRef();
        m.message = win::WM_CHAR;
        m.wParam = code;
        QZEventSetCurrent(m);
        window->keyDown();
    }
    std::string get(QZScriptableObject& o, const char* name) {
        const char* v = o.getProperty(name);
        return v ? v : "<none>";
    }
    template <class... Args> bool call(QZScriptableObject& o, const char* method, Args... args) {
        QZScriptableObject::clearArgs();
        (QZScriptableObject::pushArg(args), ...);
        QZScriptableObject::rewindArgs();
        return o.invokeMethod(method, QZScriptableObject::argsEnd) != 0;
    }

    win::POINT origin{0, 0};
    Listener listener;
};

} // namespace scenetest
