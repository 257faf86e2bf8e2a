// The look that the attribute, value, stacking and row containers share: a plain rectangle or
// an animation graphic (child 1, whose bounds are then the container's), a highlight that
// shows the graphic's second frame, the graphic's play and stop methods, and the helpers
// their factories and judgements use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "gamelog.h"
#include "gameutil.h"
#include "qzanim.h"
#include "rcontain.h"

class QZAnimation;

class RShapedContainer : public RContainer {
public:
    // The rectangle form.
    RShapedContainer(const QZRect& rect, std::int32_t z);
    // The graphic form: the animation of the resource at (x, y) (11111: the resource's own
    // coordinate), played; without the animation hook or the resource there is no graphic.
    RShapedContainer(std::int16_t resource, std::int32_t x, std::int32_t y, std::int32_t z);

    // "highlighted", "playAnimation", "stopAnimation".
    void registerInterface() override;

    // Child 1, or null.
    QZAnimation* graphic() const;
    std::int32_t getHighlighted() const { return highlighted; }
    // Frame 2 of the graphic for a non-zero flag, frame 1 for zero (the graphic stops there).
    void setHighlighted(std::int32_t flag);
    // Loops the graphic for ever and resumes it.
    void playAnimation();
    void stopAnimation();
    // Every frame of the graphic.
    void replacePaletteEntry(std::uint8_t from, std::uint8_t to);

    // ---- helpers of the kinds
    // The rectangle from the script's x, y, width and height (wrapping like 32-bit sums).
    static QZRect rectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // The answer's property as a decimal number; present says whether it has one.
    static std::int32_t numberOf(QZScriptableObject* answer, const char* name,
                                 bool* present = nullptr);
    // The answer's property equals the text exactly; false without the property.
    static bool propertyIs(QZScriptableObject* answer, const char* name, const std::string& text);
    // A kind's factory over the argument list. Its constructors take the kind's own values
    // (Extra: std::int32_t or const char*) after z, and the form is told apart by which
    // arguments are given: resource, z, own values (the graphic at the resource's own
    // coordinate); resource, x, y, z, own values; or x, y, width, height, z, own values.
    template <class T, class... Extra> static QZScriptableObject* createFromArgs();

protected:
    std::int32_t highlighted = 0;
};

template <class T, class... Extra> QZScriptableObject* RShapedContainer::createFromArgs() {
    constexpr std::size_t kOwn = sizeof...(Extra);
    std::array<std::string, 5 + kOwn> a;
    for (std::string& text : a)
        text = nextArg();
    auto n = [&](std::size_t i) { return parseScriptNumberWrapped(a[i].c_str()); };
    auto own = [&]<class X>(std::size_t i) -> X {
        if constexpr (std::is_same_v<X, const char*>)
            return a[i].c_str();
        else
            return parseScriptNumberWrapped(a[i].c_str());
    };
    return [&]<std::size_t... I>(std::index_sequence<I...>)->QZScriptableObject* {
        if (a[2 + kOwn].empty())
            return new T(parseScriptShort(a[0].c_str()), kQZEmbeddedCoordinate,
                         kQZEmbeddedCoordinate, n(1), own.template operator()<Extra>(2 + I)...);
        if (a[4 + kOwn].empty())
            return new T(parseScriptShort(a[0].c_str()), n(1), n(2), n(3),
                         own.template operator()<Extra>(4 + I)...);
        return new T(rectOf(n(0), n(1), n(2), n(3)), n(4),
                     own.template operator()<Extra>(5 + I)...);
    }
    (std::index_sequence_for<Extra...>{});
}
