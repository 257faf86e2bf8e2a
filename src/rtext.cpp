/*
 * Breaks one text into lines, places them relative to the trinket's bounds and draws them into the
 * window's back buffer. layout() turns text, font, wrap flag and box size into stored lines and an
 * ink rectangle; drawing and invalidating read those results, so a change to any of these inputs
 * needs a new layout() before the next draw. Setters that reshape the text invalidate before and
 * after, to cover the old place and the new. In the point form the bounds are computed from the
 * anchor; in the box form they are given.
 */
#include "rtext.h"

#include "fontfact.h"
#include "gamelog.h"
#include "qzcanvas.h"
#include "qzfont.h"
#include "qzlink.h"

#include <algorithm>
#include <cstdint>

namespace {

using Link = QZLinkToObj<RText>;

QZSR sRTextClass("RText", RText::create);

bool isSpace(char c) {
    return c == ' ';
}

// Where a line of the width starts in a box W pixels wide: half the room left over.
std::int32_t leftOver(std::int32_t W, std::int32_t width) {
    // The subtraction is done in 64 bits so that extreme widths can't overflow. A line wider than
    // the box gets a negative start and sticks out on both sides: W = 100 and width = 131 give -31
    // / 2 = -15.
    return static_cast<std::int32_t>((std::int64_t(W) - width) / 2);
}

} // namespace

RText::RText(const char* t, QZFont* f, std::int16_t colour, const QZRect& box, std::int32_t w,
             QZTrinketWindow* win)
    : QZTrinket(win, kQZRedrawRegion), pointForm(0), wrap(w), text(t ? t : ""), colorIndex(colour) {
    corralled = 0;
    font = FontFactory::useFont(f ? f : new QZSysFont());
    bounds = box;
    // Needs the font and the bounds set above: it measures with the one and centres in the other.
    layout();
    setRedrawAll();
}

RText::RText(const char* t, QZFont* f, std::int16_t colour, std::int32_t x, std::int32_t y,
             std::int32_t c, QZTrinketWindow* win)
    : QZTrinket(win, kQZRedrawRegion), centred(c), pointForm(1), text(t ? t : ""), anchorX(x),
      anchorY(y), colorIndex(colour) {
    corralled = 0;
    font = FontFactory::useFont(f ? f : new QZSysFont());
    // Sets the bounds from the anchor and lays the text out as well, so this form needs no
    // layout() call of its own.
    updateBounds();
    setRedrawAll();
}

RText::~RText() {
    // The back buffer may still hold this font from the last draw. It is detached before the use
    // is given back, so that the canvas keeps no pointer to a font that may be gone.
    if (window && window->getBackBuffer() && window->getBackBuffer()->getFont() == font)
        window->getBackBuffer()->setFont(nullptr);
    FontFactory::doneUsingFont(font);
    font = nullptr;
    text.clear();
    userData.clear();
    // Runs after the clean-up: a hook that looks at the trinket finds an empty text and a null
    // font.
    deleteHook.callWith(this);
}

// Reads seven arguments whichever form is meant; missing ones count as empty. The sixth decides:
// "Hi", 5, 10, 20, 1 is a centred text anchored at (10, 20), while "Hi", 5, 10, 20, 100, 40, 1 is
// a wrapped text in the box from (10, 20) to (110, 60). The fifth is thus the centring flag in one
// form and the width in the other.
QZScriptableObject* RText::create() {
    std::string args[7];
    for (std::string& a : args)
        a = nextArg();
    const std::int16_t colour = std::int16_t(parseScriptNumberWrapped(args[1].c_str()));
    const std::int32_t x = parseScriptNumberWrapped(args[2].c_str());
    const std::int32_t y = parseScriptNumberWrapped(args[3].c_str());
    const std::int32_t fifth = parseScriptNumberWrapped(args[4].c_str());
    if (args[5].empty())
        return new RText(args[0].c_str(), nullptr, colour, x, y, fifth,
                         QZTrinketWindow::firstWindow);
    const std::int32_t height = parseScriptNumberWrapped(args[5].c_str());
    // Added as unsigned numbers because script values can be huge: the sum wraps, where a signed
    // overflow would be undefined.
    const QZRect box(x, y, std::int32_t(std::uint32_t(x) + std::uint32_t(fifth)),
                     std::int32_t(std::uint32_t(y) + std::uint32_t(height)));
    return new RText(args[0].c_str(), nullptr, colour, box,
                     parseScriptNumberWrapped(args[6].c_str()), QZTrinketWindow::firstWindow);
}

// ---- hooks

// ---- changes

void RText::setText(const char* t) {
    invalidate();
    text = t ? t : "";
    updateBounds();
    // The box form needs this call, since updateBounds() returns at once there.
    layout();
    invalidate();
}

// The new font is in place before the old one is given up, so the member doesn't point at a
// released font. The back buffer is detached from the old font for the same reason as in the
// destructor; draw() selects the current font again.
void RText::replaceFont(QZFont* next) {
    invalidate();
    QZFont* old = font;
    font = next;
    if (window && window->getBackBuffer() && window->getBackBuffer()->getFont() == old)
        window->getBackBuffer()->setFont(nullptr);
    FontFactory::doneUsingFont(old);
    updateBounds();
    layout();
    invalidate();
}

void RText::setFont(QZFont* f) {
    replaceFont(FontFactory::useFont(f ? f : new QZSysFont()));
}

void RText::setFontNFNT(std::int16_t id) {
    replaceFont(FontFactory::useNFNTFont(id));
}

void RText::setFontTT(const char* faceName, std::int32_t style, std::int32_t size) {
    replaceFont(FontFactory::useTTFont(faceName ? faceName : "", style, size));
}

void RText::setColorIndex(std::int16_t index) {
    colorIndex = index;
    // Colour has no part in the layout, so the place is unchanged and one call is enough.
    invalidate();
}

void RText::setWrap(std::int32_t flag) {
    invalidate();
    wrap = flag;
    // In the point form layout() ignores the flag and still makes a single line.
    layout();
    invalidate();
}

// ---- layout

std::int32_t RText::widthOf(std::size_t start, std::size_t length) {
    // The font takes a terminated string, so the piece is copied out first. start must not exceed
    // the text's length, or assign() throws.
    piece.assign(text, start, length);
    return font->getWidth(piece.c_str());
}

void RText::updateBounds() {
    if (!pointForm)
        return;
    QZRect r = font->getTextBounds(text.c_str());
    std::int32_t cx = anchorX;
    std::int32_t cy = anchorY;
    // The anchor becomes the middle instead of the upper left corner. With anchor (100, 50), width
    // 31, ascent 12 and descent 4, the corner is (100 - 15, 50 - 8) = (85, 42).
    if (centred) {
        cx = anchorX - font->getWidth(text.c_str()) / 2;
        cy = anchorY - (font->getAscent() + font->getDescent()) / 2;
    }
    // Just the size of the font's rectangle is used; its own position is replaced by the corner
    // found above.
    if (!r.isEmptyRect()) {
        const std::int32_t w = r.width();
        const std::int32_t h = r.height();
        r = QZRect(cx, cy, cx + w, cy + h);
    }
    r.right += 2;
    const QZRect old = bounds;
    // Assigned here because setBounds() leaves bounds and layout alone in the point form and
    // passes straight to the base class. The old rectangle is kept to skip that call when no edge
    // has changed.
    bounds = r;
    layout();
    if (old.left != r.left || old.top != r.top || old.right != r.right || old.bottom != r.bottom)
        setBounds(r);
}

// Each word and each run of spaces is measured once: a text's width is the sum of the widths
// of its pieces (every font measures a text as the sum of its characters' advances), so a
// line's width grows by the gap and the word that it takes on. Widths are summed in 64 bits.
void RText::breakLines(std::int32_t w) {
    // Takes words greedily. With every character 10 wide and w = 50, "aa bb cc" first takes "aa"
    // (20), then " bb" (50, not above w); " cc" would make 80, so the line ends after "bb" and
    // "cc" starts the next. An empty text still yields one line, of length 0.
    const std::size_t n = text.size();
    const auto skipSpaces = [&](std::size_t i) {
        while (i < n && isSpace(text[i]))
            ++i;
        return i;
    };
    const auto skipWord = [&](std::size_t i) {
        while (i < n && !isSpace(text[i]))
            ++i;
        return i;
    };
    const auto measure = [&](std::size_t from, std::size_t to) -> std::int64_t {
        return from < to ? widthOf(from, to - from) : 0;
    };
    std::size_t start = 0;
    // The width of the first word of the line to come, when it is known already.
    std::int64_t carried = -1;
    for (;;) {
        // The line's first word stays on it, with the spaces before it.
        const std::size_t first = skipSpaces(start);
        std::size_t e = skipWord(first);
        // A word that didn't fit was already measured when the break was chosen, and the new line
        // starts right at it, so its width is reused. No test against w is made here: a single
        // word wider than the box stays whole and overflows.
        std::int64_t width = measure(start, first) + (carried >= 0 ? carried : measure(first, e));
        carried = -1;
        std::size_t next = n; // where the next line starts; n: this is the last line
        std::size_t end = n;
        for (;;) {
            const std::size_t s = skipSpaces(e);
            const std::int64_t gap = measure(e, s);
            if (s == n) {
                width += gap; // the rest: trailing spaces count
                break;
            }
            const std::size_t e2 = skipWord(s);
            const std::int64_t word = measure(s, e2);
            const std::size_t q = skipSpaces(e2);
            if (q == n) {
                // The last word: the whole rest, trailing spaces included, or a break.
                const std::int64_t rest = width + gap + word + measure(e2, n);
                // Trailing spaces can push the last word down: at w = 50, "aa bb " with characters
                // 10 wide needs 60, so "bb" goes to a new line although it would end at exactly
                // 50.
                if (rest > w) {
                    end = e;
                    next = s;
                    carried = word;
                } else {
                    width = rest;
                }
                break;
            }
            if (width + gap + word > w) {
                // The spaces between e and s go to neither line, so they don't disturb the
                // centring. s lies beyond start, so each break moves forward and the loop ends.
                end = e;
                next = s;
                carried = word;
                break;
            }
            width += gap + word;
            e = e2;
        }
        Line line;
        line.start = start;
        line.length = end - start;
        line.width =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
        laidOut.push_back(line);
        if (next >= n)
            return;
        start = next;
    }
}

void RText::layout() {
    laidOut.clear();
    // Starts empty and is rebuilt from the new lines; without a font both results stay empty and
    // there is nothing to draw.
    ink = QZRect::emptyRect;
    if (!font)
        return;
    const std::int32_t ascent = font->getAscent();
    const std::int32_t descent = font->getDescent();
    const std::int32_t W = bounds.width();
    const std::int32_t H = bounds.height();
    if (pointForm || !wrap) {
        Line line;
        line.length = text.size();
        line.width = font->getWidth(text.c_str());
        if (pointForm) {
            line.baseline = ascent;
        } else {
            line.x = leftOver(W, line.width);
            // Centres the span from ascent to descent: H = 40, ascent 12 and descent 4 give
            // baseline 24, so the text covers 12 to 28 with 12 pixels free on either side.
            line.baseline = (H + ascent - descent) / 2;
        }
        laidOut.push_back(line);
    } else {
        breakLines(W);
        const std::int32_t n = std::int32_t(laidOut.size());
        const std::int32_t L = ascent + descent + font->getLeading();
        // Spreads the baselines evenly around H / 2. With H = 100 and L = 20, three lines sit at
        // 30, 50 and 70; four start half a line higher, at 20, 40, 60 and 80. Too many lines run
        // out of the box at both ends.
        std::int32_t y = H / 2 - L * ((n - 1) / 2);
        if (n % 2 == 0)
            y -= L / 2;
        for (Line& line : laidOut) {
            line.x = leftOver(W, line.width);
            line.baseline = y;
            y += L;
        }
    }
    for (const Line& line : laidOut) {
        piece.assign(text, line.start, line.length);
        QZRect r = font->getTextBounds(piece.c_str());
        if (r.isEmptyRect() || !r.hasArea())
            continue;
        r = QZRect(r.left + line.x, r.top + line.baseline, r.right + line.x,
                   r.bottom + line.baseline);
        // The first rectangle replaces the empty one instead of being joined with it, so the empty
        // one's coordinates can't stretch the result.
        ink = ink.isEmptyRect() ? r : ink.unionOf(r);
    }
}

QZRect RText::inkRect() const {
    // Returned unshifted, so that callers still get the empty rectangle itself.
    if (ink.isEmptyRect())
        return ink;
    return QZRect(ink.left + bounds.left, ink.top + bounds.top, ink.right + bounds.left,
                  ink.bottom + bounds.top);
}

// ---- the screen

void RText::invalidate() {
    QZTrinket::invalidate();
    // Hidden texts and those below the window's lowest live layer add no ink rectangle.
    if (!window || !visible || z < window->minLiveZ)
        return;
    // Ink beyond the bounds (a long word, extra lines) is erased and drawn again too.
    const QZRect r = inkRect();
    if (r.hasArea() && !r.isInside(bounds))
        window->addDirtyRect(r);
}

void RText::offset(std::int32_t& dx, std::int32_t& dy) {
    QZTrinket::offset(dx, dy);
    // The base class gets the distances by reference, so they are tested and used as it leaves
    // them; the anchor follows the same movement as the bounds.
    if (dx == 0 && dy == 0)
        return;
    if (pointForm) {
        anchorX += dx;
        anchorY += dy;
    }
    invalidate();
}

void RText::setAttribute(std::int32_t code, std::int32_t a, std::int32_t b) {
    // What neither moves nor hides the text goes to the trinket alone.
    if (code > kQZAttributePosition && code != kQZAttributeVisible) {
        QZTrinket::setAttribute(code, a, b);
        return;
    }
    const std::int32_t left = bounds.left;
    const std::int32_t top = bounds.top;
    // When the text is being hidden, its ink can be marked just before the change, because
    // invalidate() skips invisible trinkets. The call at the end serves the text being shown or
    // moved.
    if (code == kQZAttributeVisible)
        invalidate();
    QZTrinket::setAttribute(code, a, b);
    if (pointForm) {
        // The anchor follows by the distance the bounds really moved; otherwise the next
        // updateBounds() would put the text back at its old place.
        anchorX += bounds.left - left;
        anchorY += bounds.top - top;
    }
    invalidate();
}

void RText::setBounds(const QZRect& r) {
    if (!pointForm) {
        invalidate();
        bounds = r;
        layout();
        invalidate();
    }
    // The hover update may delete this trinket: nothing of it is touched afterwards.
    QZTrinket::setBounds(r);
}

void RText::draw() {
    QZMemCanvas* c = window ? window->getBackBuffer() : nullptr;
    if (!c || !font)
        return;
    const QZCanvasStateSaver saved(*c);
    c->setFont(font);
    c->setTextColor(QZColor(std::int32_t(colorIndex)));
    for (const Line& line : laidOut) {
        if (line.length == 0)
            continue;
        // Start and length index the text that was laid out, which is why setText() lays out again
        // at once.
        piece.assign(text, line.start, line.length);
        c->drawText(bounds.left + line.x, bounds.top + line.baseline, piece.c_str());
    }
}

// ---- the script interface

void RText::getFontAscent(void* b) {
    writeResult(b, font ? font->getAscent() : 0);
}
void RText::getFontDescent(void* b) {
    writeResult(b, font ? font->getDescent() : 0);
}
void RText::getFontLeading(void* b) {
    writeResult(b, font ? font->getLeading() : 0);
}
void RText::getTextHeight(void* b) {
    // The height of one line without leading, however many lines are laid out.
    writeResult(b, font ? font->getAscent() + font->getDescent() : 0);
}
void RText::getTextWidth(void* b) {
    // Measures the whole text as a single line, even when it is wrapped.
    writeResult(b, font ? font->getWidth(text.c_str()) : 0);
}
void RText::setUserDataText(void* v) {
    const char* t = static_cast<const char*>(v);
    userData = t ? t : "";
    // Set even for a null value, so that "set to nothing" stays distinct from "not set yet", which
    // reads back as a view without data.
    hasUserData = true;
}
void RText::getUserDataText(void* b) {
    writeResult(b, hasUserData ? std::string_view(userData) : std::string_view());
}

// The last filled argument picks the form: four are face, style, size and colour; three leave out
// the colour; two are a font number and a colour; one is a font number. With none filled nothing
// changes. The colour is stored first, so the font change's invalidation covers it too.
void RText::scriptSetFont() {
    std::string a[4];
    for (std::string& s : a)
        s = nextArg();
    if (!a[3].empty()) {
        colorIndex = std::int16_t(parseScriptNumberWrapped(a[3].c_str()));
        setFontTT(a[0].c_str(), parseScriptNumberWrapped(a[1].c_str()),
                  parseScriptNumberWrapped(a[2].c_str()));
    } else if (!a[2].empty()) {
        setFontTT(a[0].c_str(), parseScriptNumberWrapped(a[1].c_str()),
                  parseScriptNumberWrapped(a[2].c_str()));
    } else if (!a[1].empty()) {
        colorIndex = std::int16_t(parseScriptNumberWrapped(a[1].c_str()));
        setFontNFNT(std::int16_t(parseScriptNumberWrapped(a[0].c_str())));
    } else if (!a[0].empty()) {
        setFontNFNT(std::int16_t(parseScriptNumberWrapped(a[0].c_str())));
    }
}

void RText::registerInterface() {
    QZTrinket::registerInterface();
    static const QZSDataRow<RText> kData[] = {
        QZSNumberRow<&RText::colorIndex, parseScriptNumberWrapped>{"colorIndex"},
        {"fontAscent", nullptr, &RText::getFontAscent},
        {"fontDescent", nullptr, &RText::getFontDescent},
        {"fontLeading", nullptr, &RText::getFontLeading},
        QZSRow<&RText::setText, &RText::text>{"text"},
        QZSRow<kQZSIgnoreValue, &RText::getTextHeight>{"textHeight"},
        QZSRow<kQZSIgnoreValue, &RText::getTextWidth>{"textWidth"},
        {"userData", &RText::setUserDataText, &RText::getUserDataText},
        QZSRow<&RText::setWrap, &RText::wrap, parseScriptNumberWrapped>{"wrap"},
    };
    addDataProperties(kData);
    const Link setFontLink(this, &RText::scriptSetFont);
    addMethod("setFont", &setFontLink);
}
