/*
 * Hands out shared fonts, counts their uses and deletes each when its last use is given back. A
 * request is keyed by a font object, an NFNT number or a TrueType face, style and size; it is
 * first checked against the substitutions, which may send it on to another key, then against the
 * fonts already held, and only then loaded, with a system font when that fails. Callers must
 * return the pointer they received, which need not be the font they asked for. Substitutions hold
 * uses of their own on font objects, so shutdown frees them before the fonts.
 */
#include "fontfact.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamelog.h"
#include "qzfont.h"
#include "qzistream.h"
#include "qznfont.h"

namespace FontFactory {
namespace {

// The records sit behind pointers, so a FontRecord pointer stays good when a list grows. Fonts and
// face names are freed by the destroy functions, which must run before a record is dropped.
struct State {
    std::vector<std::unique_ptr<FontRecord>> fonts;
    std::vector<std::unique_ptr<SubstitutionRecord>> substitutions;
    NFNTURLHook nfntURL = nullptr;
};

State& state() {
    static State s;
    return s;
}

// Texts are composed to their full length: a long face name is never cut.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and the original is left for the
    // real print.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? std::size_t(n) : 0, '\0');
    // The print also writes a terminator, which lands on the string's own; a failed measure gives
    // an empty text.
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    return text;
}

// The result is a new array even for null, which becomes an empty text. Whoever holds it must free
// it with delete[].
char* copyText(const char* text) {
    const std::size_t n = std::strlen(text ? text : "");
    char* copy = new char[n + 1];
    std::memcpy(copy, text ? text : "", n);
    copy[n] = '\0';
    return copy;
}

// Lets a null name stand for an empty one, so that comparing and printing never meet a null
// pointer.
const char* face(const char* name) {
    return name ? name : "";
}

// The size comes before the style here, the reverse of the parameter order: Geneva with style 1
// and size 10 reads "TT font Geneva 10 1".
std::string describe(const FontKey& k) {
    switch (k.kind) {
    case kNFNT:
        return format("NFNT font %d", k.id);
    case kTrueType:
        return format("TT font %s %d %d", face(k.faceName), k.size, k.style);
    default:
        return format("font %p", static_cast<void*>(k.font));
    }
}

// Only the fields that belong to the kind are compared, and face names must agree in case. A font
// object never matches the NFNT number it was loaded from, so a substitution for the one does not
// affect the other.
bool keysMatch(const FontKey& a, const FontKey& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case kNFNT:
        return a.id == b.id;
    case kTrueType:
        return std::strcmp(face(a.faceName), face(b.faceName)) == 0 && a.style == b.style &&
               a.size == b.size;
    default:
        return a.font == b.font;
    }
}

// Install keeps at most one substitution per source, so the first match is the only one.
const SubstitutionRecord* findSubstitution(const FontKey& source) {
    for (const auto& s : state().substitutions)
        if (keysMatch(s->source, source))
            return s.get();
    return nullptr;
}

FontRecord* findByFont(const QZFont* font) {
    for (const auto& r : state().fonts)
        if (r->font == font)
            return r.get();
    return nullptr;
}

FontRecord* findNFNT(std::int16_t id) {
    for (const auto& r : state().fonts)
        if (r->kind == kNFNT && r->id == id)
            return r.get();
    return nullptr;
}

// The name must not be null here; useTTAt sees to that.
FontRecord* findTT(const char* faceName, std::int32_t style, std::int32_t size) {
    for (const auto& r : state().fonts)
        if (r->kind == kTrueType && std::strcmp(face(r->faceName), faceName) == 0 &&
            r->style == style && r->size == size)
            return r.get();
    return nullptr;
}

// The record owns the font from now on, and its count of 1 is the use of whoever caused it to be
// added. Callers fill in the number or the face, style and size afterwards.
FontRecord* append(std::int32_t kind, QZFont* font) {
    auto record = std::make_unique<FontRecord>();
    record->kind = kind;
    record->font = font;
    record->useCount = 1;
    state().fonts.push_back(std::move(record));
    return state().fonts.back().get();
}

void eraseRecord(FontRecord* record) {
    auto& fonts = state().fonts;
    for (auto it = fonts.begin(); it != fonts.end(); ++it)
        if (it->get() == record) {
            // The record leaves the list before its font is deleted, so a lookup made meanwhile
            // cannot find a dying font.
            std::unique_ptr<FontRecord> owned = std::move(*it);
            fonts.erase(it);
            destroyFontRecord(*owned);
            return;
        }
}

// A use held by a substitution keyed by a font object, taken and given back without a log.
void hold(QZFont* font) {
    // A font not seen before gets a record and so passes into the factory's ownership, even if it
    // was only named in a substitution.
    if (FontRecord* r = findByFont(font))
        ++r->useCount;
    else
        append(kFontObject, font);
}

// Giving back the last use deletes the font, just as doneUsingFont does.
void release(QZFont* font) {
    FontRecord* r = findByFont(font);
    if (r && --r->useCount <= 0) {
        r->useCount = 0;
        eraseRecord(r);
    }
}

// NFNT and TrueType keys only name a font that is loaded on request, so they hold no use and have
// nothing to give back.
void releaseKeys(SubstitutionRecord& s) {
    if (s.source.kind == kFontObject && s.source.font)
        release(s.source.font);
    if (s.target.kind == kFontObject && s.target.font)
        release(s.target.font);
}

QZFont* useFontAt(QZFont* font, int depth);
QZFont* useNFNTAt(std::int16_t id, int depth);
QZFont* useTTAt(const char* faceName, std::int32_t style, std::int32_t size, int depth);

// Each fallback is a new object with its own record, returned through doneUsingFont like any
// other. Depth can start at 0 again: substitutions keep their source objects alive, so a new
// address does not match one.
QZFont* systemFont() {
    return useFontAt(new QZSysFont(), 0);
}

QZFont* follow(const SubstitutionRecord& s, int depth) {
    const std::string source = describe(s.source);
    const FontKey& t = s.target;
    switch (t.kind) {
    case kNFNT:
        logMessage(kLogMessage,
                   format("\tSubstituting NFNT font %d for font %s", t.id, source.c_str()).c_str());
        break;
    case kTrueType:
        logMessage(kLogMessage, format("\tSubstituting TT font %s %d %d for font %s",
                                       face(t.faceName), t.size, t.style, source.c_str())
                                    .c_str());
        break;
    default:
        logMessage(kLogMessage, format("\tSubstituting %p for font %s", static_cast<void*>(t.font),
                                       source.c_str())
                                    .c_str());
        break;
    }
    // With NFNT 20 sent to 21 and 21 sent to 20, the request would bounce between them for ever;
    // the depth grows by one per hop and ends it. A chain without a cycle that is longer than the
    // limit ends here too.
    if (depth >= kMaxSubstitutionDepth) {
        logMessage(
            kLogWarning,
            format("FontFactory: Substitutions for font %s form a cycle", source.c_str()).c_str());
        return systemFont();
    }
    switch (t.kind) {
    case kNFNT:
        return useNFNTAt(t.id, depth + 1);
    case kTrueType:
        return useTTAt(face(t.faceName), t.style, t.size, depth + 1);
    default:
        return useFontAt(t.font, depth + 1);
    }
}

// A substituted request adds no use to the font passed in, only to the one returned.
QZFont* useFontAt(QZFont* font, int depth) {
    FontKey key;
    key.font = font;
    const SubstitutionRecord* s = findSubstitution(key);
    logMessage(kLogMessage, format("Starting to use font %p", static_cast<void*>(font)).c_str());
    if (s)
        return follow(*s, depth);
    if (FontRecord* r = findByFont(font)) {
        ++r->useCount;
        return r->font;
    }
    // A font object first met here is handed over: the last doneUsingFont deletes it.
    append(kFontObject, font);
    return font;
}

// The substitution is checked before the fonts already held, so one installed late also redirects
// requests for a number that is loaded. Fonts handed out earlier are not changed.
QZFont* useNFNTAt(std::int16_t id, int depth) {
    FontKey key;
    key.kind = kNFNT;
    key.id = id;
    const SubstitutionRecord* s = findSubstitution(key);
    logMessage(kLogMessage, format("Starting to use NFNT font %d", id).c_str());
    if (s)
        return follow(*s, depth);
    if (FontRecord* r = findNFNT(id)) {
        ++r->useCount;
        return r->font;
    }
    if (!state().nfntURL) {
        // The fallback is not recorded under the number, so a later request tries to load it
        // again.
        logMessage(kLogWarning, "NFNT URL is not installed in FontFactory");
        return systemFont();
    }
    QZIStream* stream = state().nfntURL(id);
    if (!stream) {
        logMessage(kLogWarning,
                   format("FontFactory: Cannot load NFNT font with id %d", id).c_str());
        return systemFont();
    }
    QZFont* font = new QZNFNTFont(stream);
    // The stream from the hook belongs to this function, and the font keeps no claim on it after
    // construction.
    delete stream;
    // Storing the number is what lets the next request for it share this font.
    append(kNFNT, font)->id = id;
    return font;
}

QZFont* useTTAt(const char* faceName, std::int32_t style, std::int32_t size, int depth) {
    faceName = face(faceName);
    logMessage(kLogMessage,
               format("Starting to use TT font %s %d %d", faceName, size, style).c_str());
    FontKey key;
    key.kind = kTrueType;
    // The key only borrows the name for the lookup and must not be freed.
    key.faceName = const_cast<char*>(faceName);
    key.style = style;
    key.size = size;
    if (const SubstitutionRecord* s = findSubstitution(key))
        return follow(*s, depth);
    if (FontRecord* r = findTT(faceName, style, size)) {
        ++r->useCount;
        return r->font;
    }
    if (!QZTTFont::isInstalled(faceName)) {
        logMessage(kLogWarning, format("FontFactory: Cannot load TT font %s", faceName).c_str());
        return systemFont();
    }
    auto* font = new QZTTFont(faceName);
    font->setStyle(style);
    font->setSize(size);
    FontRecord* r = append(kTrueType, font);
    // The record outlives the caller's text, so it needs a copy of its own.
    r->faceName = copyText(faceName);
    r->style = style;
    r->size = size;
    return font;
}

FontKey fontKey(QZFont* font) {
    FontKey k;
    k.font = font;
    return k;
}
FontKey nfntKey(std::int16_t id) {
    FontKey k;
    k.kind = kNFNT;
    k.id = id;
    return k;
}
// The face name stays borrowed until install copies it.
FontKey ttKey(const char* faceName, std::int32_t style, std::int32_t size) {
    FontKey k;
    k.kind = kTrueType;
    k.faceName = const_cast<char*>(face(faceName));
    k.style = style;
    k.size = size;
    return k;
}

// Stores the pair, replacing an earlier one with the same source. Say new fonts A and B are
// paired, then A and C: A goes from 1 use to 2, C gets 1, and the old pair's release takes A back
// to 1 and B to 0, which deletes B.
void install(FontKey source, FontKey target) {
    auto record = std::make_unique<SubstitutionRecord>();
    record->source = source;
    record->target = target;
    // The new keys are held before the old record lets go, so a font on both stays alive.
    for (FontKey* k : {&record->source, &record->target}) {
        if (k->kind == kTrueType)
            k->faceName = copyText(k->faceName);
        else if (k->kind == kFontObject && k->font)
            hold(k->font);
    }
    auto& list = state().substitutions;
    // The search runs before the new record is added; otherwise it could find that record and
    // destroy it.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (keysMatch((*it)->source, record->source)) {
            std::unique_ptr<SubstitutionRecord> old = std::move(*it);
            list.erase(it);
            destroySubstitutionRecord(*old);
            break;
        }
    list.push_back(std::move(record));
}

} // namespace

QZFont* useFont(QZFont* font) {
    return useFontAt(font, 0);
}
QZFont* useNFNTFont(std::int16_t id) {
    return useNFNTAt(id, 0);
}
QZFont* useTTFont(const char* faceName, std::int32_t style, std::int32_t size) {
    return useTTAt(faceName, style, size, 0);
}

// Follows the pair as given, whether or not it is installed; further hops do use the installed
// ones.
QZFont* useSubstitute(const SubstitutionRecord& substitution) {
    return follow(substitution, 0);
}

// Null and fonts without a record are ignored.
void doneUsingFont(QZFont* font) {
    FontRecord* r = font ? findByFont(font) : nullptr;
    if (!r)
        return;
    --r->useCount;
    // The text is built now because the record it reads may be gone by the time the last use has
    // been dealt with.
    std::string what;
    switch (r->kind) {
    case kNFNT:
        what = format("Done using NFNT font %d", r->id);
        break;
    case kTrueType:
        what = format("Done using TT font %s %d %d", face(r->faceName), r->size, r->style);
        break;
    default:
        what = format("Done using font %p", static_cast<void*>(r->font));
        break;
    }
    if (r->useCount > 0) {
        logMessage(kLogMessage, what.c_str());
        return;
    }
    r->useCount = 0;
    logMessage(kLogMessage, (what + ", dumping").c_str());
    eraseRecord(r);
}

void substitute(QZFont* s, QZFont* t) {
    install(fontKey(s), fontKey(t));
}
void substitute(QZFont* s, std::int16_t t) {
    install(fontKey(s), nfntKey(t));
}
// The numbers after a face name are style, then size, in all these forms.
void substitute(QZFont* s, const char* tf, std::int32_t ts, std::int32_t tz) {
    install(fontKey(s), ttKey(tf, ts, tz));
}
void substitute(std::int16_t s, QZFont* t) {
    install(nfntKey(s), fontKey(t));
}
void substitute(std::int16_t s, std::int16_t t) {
    install(nfntKey(s), nfntKey(t));
}
void substitute(std::int16_t s, const char* tf, std::int32_t ts, std::int32_t tz) {
    install(nfntKey(s), ttKey(tf, ts, tz));
}
void substitute(const char* sf, std::int32_t ss, std::int32_t sz, QZFont* t) {
    install(ttKey(sf, ss, sz), fontKey(t));
}
void substitute(const char* sf, std::int32_t ss, std::int32_t sz, std::int16_t t) {
    install(ttKey(sf, ss, sz), nfntKey(t));
}
void substitute(const char* sf, std::int32_t ss, std::int32_t sz, const char* tf, std::int32_t ts,
                std::int32_t tz) {
    install(ttKey(sf, ss, sz), ttKey(tf, ts, tz));
}

// The hook is asked only for numbers not yet loaded, so fonts already held stay as they are. Null
// makes such requests fall back to the system font.
void setNFNTURL(NFNTURLHook hook) {
    state().nfntURL = hook;
}
NFNTURLHook getNFNTURL() {
    return state().nfntURL;
}

// Nothing to prepare: the shared state is built on its first use.
void startup() {}

void shutdown() {
    State& s = state();
    // The uses that substitutions hold are theirs, not a caller's: given back silently first.
    std::vector<std::unique_ptr<SubstitutionRecord>> substitutions = std::move(s.substitutions);
    // Moving from a vector does not by itself promise an empty one, so it is emptied explicitly.
    s.substitutions.clear();
    // This needs the font list still in place, because each release looks its font up there. A
    // font held only by substitutions is deleted here, without a warning.
    for (auto& sub : substitutions)
        destroySubstitutionRecord(*sub);
    std::vector<std::unique_ptr<FontRecord>> fonts = std::move(s.fonts);
    s.fonts.clear();
    // What is left are uses that callers never gave back. Each is warned about and its font
    // deleted all the same, so pointers still kept by callers are dead after this.
    for (auto& r : fonts)
        destroyFontRecord(*r);
}

// The count decides only whether a warning is logged; the font is deleted either way. Records that
// come through eraseRecord have a count of 0 and pass silently.
void destroyFontRecord(FontRecord& r) {
    if (r.useCount > 0) {
        switch (r.kind) {
        case kNFNT:
            logMessage(kLogWarning,
                       format("FontFactory: NFNT font with ID %d not released.", r.id).c_str());
            break;
        case kTrueType:
            logMessage(kLogWarning, format("FontFactory: TrueType font %s %d %d not released.",
                                           face(r.faceName), r.size, r.style)
                                        .c_str());
            break;
        default:
            logMessage(kLogWarning, "FontFactory: Unknown font not released.");
            break;
        }
    }
    delete r.font;
    r.font = nullptr;
    delete[] r.faceName;
    r.faceName = nullptr;
}

void destroySubstitutionRecord(SubstitutionRecord& s) {
    // Must come before the loop, which clears the font pointers that the release needs.
    releaseKeys(s);
    for (FontKey* k : {&s.source, &s.target}) {
        if (k->kind == kTrueType)
            delete[] k->faceName;
        k->faceName = nullptr;
        k->font = nullptr;
    }
}

const FontRecord* findRecord(const QZFont* font) {
    return findByFont(font);
}
std::int32_t fontCount() {
    return std::int32_t(state().fonts.size());
}
std::int32_t substitutionCount() {
    return std::int32_t(state().substitutions.size());
}

} // namespace FontFactory

// Sends 13 TrueType requests to NFNT numbers. No font is loaded here, as only the keys are stored,
// and a second call replaces the pairs one for one without adding any.
void installGameFontSubstitutions() {
    struct Row {
        const char* face;
        std::int32_t style;
        std::int32_t size;
        std::int16_t nfnt;
    };
    // Matches are exact: Geneva with style 1 and size 10 gives NFNT 10, while Geneva with style 0
    // and size 10 has no row and is looked for as a TrueType font.
    static const Row kRows[] = {
        {"Geneva", 1, 10, 10},  {"Geneva", 0, 12, 11},  {"Geneva", 0, 14, 12},
        {"Chicago", 0, 12, 20}, {"Chicago", 0, 14, 21}, {"Chicago", 0, 10, 22},
        {"Chicago", 0, 11, 23}, {"Arial", 0, 12, 30},   {"Arial", 1, 12, 31},
        {"Arial", 0, 10, 32},   {"Arial", 0, 11, 33},   {"Dado", 0, 14, 40},
        {"Jackie", 0, 16, 50},
    };
    for (const Row& r : kRows)
        FontFactory::substitute(r.face, r.style, r.size, r.nfnt);
}
