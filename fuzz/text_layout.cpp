// The text trinket laying out and drawing arbitrary script text: the first bytes choose the
// form, the box and a font, the rest is the text. Lines are pieces of the text in order, and
// drawing into a small trinket window stays inside the back buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "fontfact.h"
#include "fuzzapp.h"
#include "gamelog.h"
#include "nfntfix.h"
#include "qzao.h"
#include "qzfont.h"
#include "qzistream.h"
#include "rtext.h"

namespace {

const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}

QZIStream* fontHook(std::int16_t id) {
    if (id != 1)
        return nullptr;
    return new QZIStreamMem(fontBytes().data(), std::int32_t(fontBytes().size()));
}

QZTrinketWindow& fuzzWindow() {
    static QZTrinketWindow* w = [] {
        fuzzApp();
        setDebugLevel(0);
        FontFactory::setNFNTURL(fontHook);
        auto* t = new QZTrinketWindow(QZRect(0, 0, 240, 120), new QZTBackground(), 0, 0);
        t->select();
        // The font library's own one-time set-up is not a leak of an input.
        QZFont* f = FontFactory::useNFNTFont(1);
        delete new RText("ab", f, 5, 10, 10, 0, t);
        t->update();
        FontFactory::doneUsingFont(f);
        return t;
    }();
    return *w;
}

void check(const RText& t) {
    const std::size_t n = std::string(t.getText()).size();
    std::size_t end = 0;
    bool ok = !t.lines().empty() && t.lines().size() <= n + 1;
    for (const RText::Line& l : t.lines()) {
        ok = ok && l.start >= end && l.start + l.length <= n;
        end = l.start + l.length;
    }
    if (!ok)
        std::abort();
}

} // namespace

// The one-time set-up (the application, the font library's configuration) runs before the
// inputs, so it is not taken for a leak of the first one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The font library keeps part of its configuration past its own shutdown.
    __lsan::ScopedDisabler fontLibrary;
    fuzzWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 4096)
        return 0;
    QZTrinketWindow& w = fuzzWindow();
    const std::int32_t x = std::int8_t(data[0]);
    const std::int32_t width = data[1] - 64;
    const std::int32_t flags = data[2];
    const std::int32_t height = data[3] % 80;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    QZFont* font = (flags & 4) ? FontFactory::useNFNTFont(1) : nullptr;
    {
        std::unique_ptr<RText> t;
        if (flags & 1)
            t = std::make_unique<RText>(text.c_str(), font, 5, x + 100, 60, flags & 2, &w);
        else
            t = std::make_unique<RText>(text.c_str(), font, 5,
                                        QZRect(x + 100, 20, x + 100 + width, 20 + height),
                                        flags & 2, &w);
        check(*t);
        w.update();
        t->setText(text.c_str() + text.size() / 2);
        check(*t);
        std::int32_t dx = (flags >> 4) - 8, dy = 3;
        t->offset(dx, dy);
        w.update();
    }
    if (font)
        FontFactory::doneUsingFont(font);
    w.update();
    return 0;
}
