// The operation driver of the fuzz targets that play a game object through arbitrary script
// calls and mouse steps. Each operation byte names a kind (the byte modulo the number of
// kinds, in the order the target lists them) and a choice (the byte divided by that number:
// a property, a method, a piece), then the kind's arguments: texts (a length byte, then
// that many bytes, cut to the target's text length) or a drag's two signed offset bytes.
#pragma once

#include "fuzzapp.h"
#include "qzanim.h"
#include "qzao.h"
#include "qzscrptb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class ScriptOp {
    SetProperty, // a property set from a text, a text pushed as its argument
    GetProperty, // a property read, a text pushed as its argument
    Invoke,      // a method called with the target's count of texts
    Drag,        // a mouse step of the chosen piece by two offsets
};

struct ScriptOps {
    std::span<const ScriptOp> kinds;
    std::span<const char* const> properties;
    std::span<const char* const> methods;
    int methodArgs = 1;          // 1 to 5
    std::size_t textLength = 10; // a text holds up to textLength - 1 bytes
};

// The window the game draws in, made with its background at the first call over the headless
// application and kept for the whole run.
template <class MakeBackground>
QZTrinketWindow& fuzzTrinketWindow(const QZRect& frame, MakeBackground makeBackground) {
    static QZTrinketWindow* window = [&] {
        fuzzHeadlessApp();
        auto* w = new QZTrinketWindow(frame, makeBackground(), 0, 0);
        w->select();
        return w;
    }();
    return *window;
}

// One input: a fresh game from make (its interface registered), its animations' bytes from
// source, played operation by operation, after(game) called once each one is done; then the
// game goes and the window is drawn. drag(game, choice, dx, dy) moves a piece of the game.
// Inputs over 4 KiB are left out.
template <class Make, class Drag, class After>
void playScriptOps(const ScriptOps& ops, const std::uint8_t* data, std::size_t size,
                   QZTrinketWindow& window, QZAnimation::SourceURL source, Make make, Drag drag,
                   After after) {
    if (size > 4096)
        return;
    QZAnimation::sourceURL = source;
    auto* game = make();
    std::size_t at = 0;
    auto text = [&] {
        const std::size_t length = at < size ? data[at++] % ops.textLength : 0;
        const std::size_t n = std::min(length, size - at);
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    };
    auto pick = [](std::span<const char* const> names, std::uint8_t which) {
        return names[which % names.size()];
    };
    const auto kinds = static_cast<std::uint8_t>(ops.kinds.size());
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::uint8_t which = op / kinds;
        switch (ops.kinds[op % kinds]) {
        case ScriptOp::SetProperty: {
            const std::string n = text(), value = text();
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(n);
            game->setProperty(pick(ops.properties, which), value.c_str());
            break;
        }
        case ScriptOp::GetProperty: {
            const std::string n = text();
            QZScriptableObject::clearArgs();
            QZScriptableObject::pushArg(n);
            game->getProperty(pick(ops.properties, which));
            break;
        }
        case ScriptOp::Invoke: {
            std::string a[5];
            for (int i = 0; i < ops.methodArgs; ++i)
                a[i] = text();
            const char* m = pick(ops.methods, which);
            const char* end = QZScriptableObject::argsEnd;
            switch (ops.methodArgs) {
            case 1:
                game->invokeMethod(m, a[0].c_str(), end);
                break;
            case 2:
                game->invokeMethod(m, a[0].c_str(), a[1].c_str(), end);
                break;
            case 3:
                game->invokeMethod(m, a[0].c_str(), a[1].c_str(), a[2].c_str(), end);
                break;
            case 4:
                game->invokeMethod(m, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), end);
                break;
            default:
                game->invokeMethod(m, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(),
                                   a[4].c_str(), end);
            }
            break;
        }
        case ScriptOp::Drag: {
            const std::int32_t dx = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            const std::int32_t dy = at < size ? static_cast<std::int8_t>(data[at++]) : 0;
            drag(*game, which, dx, dy);
            break;
        }
        }
        after(*game);
    }
    delete game;
    window.update();
    QZAnimation::sourceURL = nullptr;
}
