// The selection list driven by arbitrary script calls: each operation byte names a method or
// property, followed by a short value text. The entries, texts, highlight and top stay in
// range, and drawing into a small trinket window stays inside the back buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "fuzzapp.h"
#include "nfntfix.h"
#include "qzao.h"
#include "qzistream.h"
#include "rsellist.h"

namespace {

const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}

QZIStream* fontHook(std::int32_t number) {
    if (number != 1)
        return nullptr;
    return new QZIStreamMem(fontBytes().data(), std::int32_t(fontBytes().size()));
}

QZTrinketWindow& fuzzWindow() {
    static QZTrinketWindow* w = [] {
        fuzzApp();
        auto* t = new QZTrinketWindow(QZRect(0, 0, 240, 120), new QZTBackground(), 0, 0);
        t->select();
        return t;
    }();
    return *w;
}

const char* const kMethods[] = {
    "addChar",
    "addListEntry",
    "deleteChar",
    "deleteEntry",
    "moveHighlightDown",
    "moveHighlightUp",
    "scrollListLineDown",
    "scrollListLineUp",
    "scrollListPageDown",
    "scrollListPageUp",
    "startNewEntry",
};
const char* const kProperties[] = {
    "currentEntry",        "highlightedBackgroundColor",
    "listBackgroundColor", "matchedTextColor",
    "normalTextColor",     "selectedTextColor",
    "textFontID",          "visibleLines",
    "canAddChar",          "canDeleteChar",
    "canScrollListDown",   "deletedEntry",
};

void check(const RSelList& l) {
    bool ok = l.entryCount() >= 0 && l.entryCount() <= RSelList::kMaxEntries && l.top >= 0 &&
              std::strlen(l.editText) <= std::size_t(RSelList::kEntryLength) &&
              std::strlen(l.deletedText) <= std::size_t(RSelList::kEntryLength) &&
              l.state >= RSelList::kBrowsing && l.state <= RSelList::kEditing;
    for (std::int32_t i = 0; ok && i < l.entryCount(); ++i)
        ok = std::strlen(l.entry(i)) <= std::size_t(RSelList::kEntryLength);
    // While typing or editing, the highlight names the entry being written.
    if (l.state == RSelList::kTypingNew || l.state == RSelList::kEditing)
        ok = ok && l.highlighted >= 0 && l.highlighted < l.entryCount();
    if (!ok)
        std::abort();
}

} // namespace

// The one-time set-up (the application, the font library's configuration behind the system
// font) runs before the inputs, so it is not taken for a leak of the first one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The font library keeps part of its configuration past its own shutdown.
    __lsan::ScopedDisabler fontLibrary;
    QZTrinketWindow& w = fuzzWindow();
    RSelList::fontURL = fontHook;
    {
        RSelList list(4, 4, 200, 100, &w);
        list.registerInterface();
        list.invokeMethod("addListEntry", "a", QZScriptableObject::argsEnd);
        w.update();
        list.setProperty("textFontID", "1");
        w.update();
        list.setProperty("textFontID", "2");
        w.update();
    }
    w.update();
    RSelList::fontURL = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    QZTrinketWindow& w = fuzzWindow();
    RSelList::fontURL = fontHook;
    RSelList list(4, 4, 200, 100, &w);
    list.registerInterface();
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::size_t length = at < size ? data[at++] % 24 : 0;
        const std::size_t n = std::min(length, size - at);
        const std::string value(reinterpret_cast<const char*>(data + at), n);
        at += n;
        const std::uint8_t kind = op % 4;
        const std::uint8_t which = op / 4;
        if (kind < 2) {
            list.invokeMethod(kMethods[which % std::size(kMethods)], value.c_str(),
                              QZScriptableObject::argsEnd);
        } else if (kind == 2) {
            list.setProperty(kProperties[which % std::size(kProperties)], value.c_str());
        } else {
            list.getProperty(kProperties[which % std::size(kProperties)]);
            w.update();
        }
        check(list);
    }
    w.update();
    RSelList::fontURL = nullptr;
    return 0;
}
