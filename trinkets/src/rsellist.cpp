/*
 * Shows a list of text entries in a window and lets a script type into it. The entries sit in a
 * fixed array, where addChar and addListEntry insert in strcmp order, while editText holds what is
 * being typed. Typing moves state between browsing, matching an existing entry by its prefix and
 * writing a new one; startNewEntry goes over to free editing, where the entry keeps its row. The
 * drawing, the mouse and the scroll methods share highlighted and top, and scrolling moves the
 * highlight along to keep it visible. Script calls enter through the tables in registerInterface.
 */
#include "rsellist.h"

#include <algorithm>
#include <cstring>

#include "qzapp.h"
#include "qzcanvas.h"
#include "qzdebug.h"
#include "qzfont.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qznfont.h"
#include "qztregion.h"
#include "rthread.h"

namespace {

using Link = QZLinkToObj<RSelList>;

QZSR sRSelListClass("RSelList", RSelList::create);

// Copies at most RSelList::kEntryLength characters.
void copyEntry(char* to, const char* from) {
    // Null counts as empty text. The terminator comes after the limit, so the target needs
    // kEntryLength + 1 characters.
    std::size_t n = 0;
    if (from)
        for (; n < RSelList::kEntryLength && from[n] != '\0'; ++n)
            to[n] = from[n];
    to[n] = '\0';
}

bool beginsWith(const char* entry, const char* text) {
    return std::strncmp(entry, text, std::strlen(text)) == 0;
}

} // namespace

RSelList::FontURL RSelList::fontURL = nullptr;
RSelList::ResultHook RSelList::resultHook = &YThread::setResultInt;

RSelList::RSelList(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   QZTrinketWindow* w)
    : QZTrinket(w, kQZRedrawRegion), font(new QZSysFont()) {
    bounds = QZRect(x, y, x + width, y + height);
    touchy = 1;
    movable = 0;
    measureLines();
    setRedrawAll();
}

RSelList::~RSelList() {
    // The back buffer may still hold the font that drawLines set, so it lets go of it before the
    // font is deleted.
    if (window && window->getBackBuffer())
        window->getBackBuffer()->setFont(nullptr);
    delete font;
}

QZScriptableObject* RSelList::create() {
    const std::int32_t x = readIntClamped(nextArg());
    const std::int32_t y = readIntClamped(nextArg());
    const std::int32_t width = readIntClamped(nextArg());
    const std::int32_t height = readIntClamped(nextArg());
    return new RSelList(x, y, width, height, QZTrinketWindow::firstWindow);
}

// ---- helpers

bool RSelList::inView(std::int32_t i) const {
    // visibleLines has no upper limit, so top + visibleLines is formed in 64 bits to keep it from
    // overflowing.
    return i >= top && std::int64_t(i) < std::int64_t(top) + visibleLines;
}

// Puts the highlight in the middle, then keeps the last page full: highlighted 12, 5 visible lines
// and 14 entries give top 10, cut to 9. A list shorter than the page would give a negative top,
// which is why that test comes last.
void RSelList::centreHighlight() {
    top = highlighted - visibleLines / 2;
    if (top > count - visibleLines)
        top = count - visibleLines;
    if (top < 0)
        top = 0;
}

// Also acts when a removal has left empty lines below the last entry although the highlight is
// still in view.
void RSelList::recentre() {
    if (!inView(highlighted) || top > count - visibleLines)
        centreHighlight();
}

void RSelList::insertEntry(std::int32_t i, const char* text) {
    // i may equal count, which appends and moves nothing. A full list or a bad index is ignored
    // without notice, so callers that report a full list test for it first.
    if (count >= kMaxEntries || i < 0 || i > count)
        return;
    std::memmove(entries[i + 1], entries[i], sizeof entries[0] * std::size_t(count - i));
    copyEntry(entries[i], text);
    ++count;
}

void RSelList::removeEntry(std::int32_t i) {
    if (i < 0 || i >= count)
        return;
    // Closes the gap; the row freed at the end is then blanked. highlighted is left alone, so
    // callers adjust it when it now lies past the last entry.
    std::memmove(entries[i], entries[i + 1], sizeof entries[0] * std::size_t(count - i - 1));
    --count;
    entries[count][0] = '\0';
}

// Returns the first match in list order, or -1. skip leaves out one index, which lets deleteChar
// look past the entry being typed, since that one would match itself.
std::int32_t RSelList::findPrefix(const char* text, std::int32_t skip) const {
    for (std::int32_t i = 0; i < count; ++i)
        if (i != skip && beginsWith(entries[i], text))
            return i;
    return -1;
}

// The highlighted entry is left out because it already holds the text being compared.
bool RSelList::otherEquals(const char* text) const {
    for (std::int32_t i = 0; i < count; ++i)
        if (i != highlighted && std::strcmp(entries[i], text) == 0)
            return true;
    return false;
}

void RSelList::storeAtHighlight() {
    if (highlighted >= 0 && highlighted < count)
        copyEntry(entries[highlighted], editText);
}

const char* RSelList::currentEntry() const {
    return entryValid ? entry(highlighted) : "";
}

// ---- typing

std::int32_t RSelList::addChar(const char* text) {
    std::size_t length = std::strlen(editText);
    if (length >= std::size_t(kEntryLength))
        return kTextFull;
    // Just the first character counts. Null or empty text adds nothing, yet the matching below
    // still runs on the text typed so far.
    char c = text ? text[0] : '\0';
    const bool wordStart = length == 0 || editText[length - 1] == ' ';
    if (c == ' ') {
        if (length == 0)
            return kLeadingSpace;
        if (editText[length - 1] == ' ')
            return kDoubleSpace;
    }
    // The first letter of a word is made a capital, so "new york" typed letter by letter becomes
    // "New York", and matching compares that form.
    if (c >= 'a' && c <= 'z' && wordStart)
        c = static_cast<char>(c - 'a' + 'A');
    if (c != '\0') {
        editText[length] = c;
        editText[length + 1] = '\0';
    }
    switch (state) {
    case kBrowsing:
    case kMatching: {
        const std::size_t n = std::strlen(editText);
        // Finds the first entry whose first n characters are not below the typed text. With Bath,
        // Boat and Cork, B stops at 0 and Bo at 1 as matches; Box passes Boat and stops at 2,
        // where Cork does not match, so the new entry goes in there and the order holds.
        std::int32_t i = 0;
        while (i < count && std::strncmp(entries[i], editText, n) < 0)
            ++i;
        if (i == count || std::strncmp(entries[i], editText, n) != 0) {
            if (count >= kMaxEntries) {
                // The character is taken back, so the text is again what it was before the call.
                if (c != '\0')
                    editText[length] = '\0';
                return kListFull;
            }
            state = kTypingNew;
            highlighted = i;
            insertEntry(i, editText);
        } else {
            state = kMatching;
            highlighted = i;
        }
        if (!inView(highlighted))
            centreHighlight();
        entryValid = 1;
        setRedrawAll();
        return kAdded;
    }
    case kTypingNew:
        storeAtHighlight();
        setRedrawAll();
        return kAdded;
    case kEditing:
        storeAtHighlight();
        // A duplicate may stand while it is edited, but it is marked invalid, so currentEntry
        // gives empty text for it.
        entryValid = otherEquals(editText) ? 0 : 1;
        setRedrawAll();
        return kAdded;
    default:
        return kAdded;
    }
}

void RSelList::deleteChar() {
    const std::size_t length = std::strlen(editText);
    if (length > 0)
        editText[length - 1] = '\0';
    const bool empty = editText[0] == '\0';
    switch (state) {
    case kMatching:
        if (empty) {
            state = kBrowsing;
        } else {
            // A shorter text can match an earlier entry: going from Bo to B moves the highlight
            // from Boat back to Bath.
            const std::int32_t i = findPrefix(editText);
            if (i >= 0)
                highlighted = i;
            if (!inView(highlighted))
                centreHighlight();
            entryValid = count >= 1;
        }
        break;
    case kTypingNew:
        if (empty) {
            state = kBrowsing;
            removeEntry(highlighted);
            top = 0;
            highlighted = 0;
            entryValid = count >= 1;
        } else {
            const std::int32_t j = findPrefix(editText, highlighted);
            if (j >= 0) {
                state = kMatching;
                removeEntry(highlighted);
                // j was found before the removal, which moves later entries down by one: a match
                // at 4 with the typed entry at 2 is now at 3.
                highlighted = j > highlighted ? j - 1 : j;
                recentre();
            } else {
                storeAtHighlight();
            }
            entryValid = 1;
        }
        break;
    case kEditing:
        if (empty) {
            state = kBrowsing;
            removeEntry(highlighted);
            // When the last entry went, the highlight steps back onto the new last one; in an
            // emptied list it stays at 0.
            if (highlighted == count && count > 0)
                --highlighted;
            recentre();
            entryValid = count >= 1;
        } else {
            storeAtHighlight();
            entryValid = otherEquals(editText) ? 0 : 1;
        }
        break;
    default:
        return;
    }
    setRedrawAll();
}

void RSelList::deleteEntry() {
    if (count == 0)
        return;
    // An entry that was merely highlighted or matched is kept for deletedEntry, and copied before
    // the removal shifts the rows. One still being typed or edited leaves no such record.
    if (state == kBrowsing || state == kMatching) {
        copyEntry(deletedText, entry(highlighted));
        deletedValid = 1;
    } else {
        deletedValid = 0;
    }
    removeEntry(highlighted);
    state = kBrowsing;
    if (highlighted == count && count > 0)
        --highlighted;
    recentre();
    editText[0] = '\0';
    entryValid = count >= 1;
    setRedrawAll();
}

void RSelList::addListEntry(const char* text) {
    if (count >= kMaxEntries) {
        fireEvent("listFull");
        return;
    }
    // Cut to the stored length first, so the comparison sees the same text that goes into the
    // list.
    char cut[kEntryLength + 1];
    copyEntry(cut, text);
    std::int32_t i = 0;
    while (i < count && std::strcmp(entries[i], cut) < 0)
        ++i;
    insertEntry(i, cut);
    // The entry being typed or edited keeps its highlight, so typing goes on writing it.
    if ((state == kTypingNew || state == kEditing) && i <= highlighted)
        ++highlighted;
    if (state == kBrowsing)
        entryValid = 1;
    if (count <= visibleLines || inView(i))
        setRedrawAll();
}

void RSelList::startNewEntry() {
    switch (state) {
    case kBrowsing:
        if (count >= kMaxEntries) {
            fireEvent("listFull");
            return;
        }
        state = kEditing;
        highlighted = 0;
        insertEntry(0, "");
        top = 0;
        entryValid = 0;
        setRedrawAll();
        return;
    case kMatching:
        if (count >= kMaxEntries) {
            fireEvent("listFull");
            return;
        }
        state = kEditing;
        // Must be judged before the insertion, which puts the typed text at highlighted and pushes
        // the match down. With Bo typed and Boat matched, Bo lands in front of Boat and is valid;
        // a fully typed Boat would be a duplicate.
        entryValid = std::strcmp(editText, entry(highlighted)) != 0;
        insertEntry(std::clamp(highlighted, 0, count), editText);
        setRedrawAll();
        return;
    case kTypingNew:
        // The entry is in the list already; the new state stops deleteChar from going back to
        // matching.
        state = kEditing;
        return;
    default:
        return;
    }
}

void RSelList::setCurrentEntry(const char* text) {
    if (state != kBrowsing)
        return;
    const std::int32_t i = findPrefix(text ? text : "");
    if (i < 0) {
        if (highlighted != 0) {
            highlighted = 0;
            setRedrawAll();
        }
        return;
    }
    highlighted = i;
    centreHighlight();
    setRedrawAll();
}

// ---- moving and scrolling

void RSelList::moveHighlightDown() {
    if (state != kBrowsing || highlighted >= count - 1)
        return;
    ++highlighted;
    // One line past the view recentres instead of scrolling by one: with 8 visible lines and 20
    // entries, moving from 7 to 8 makes top 4.
    if (std::int64_t(highlighted) == std::int64_t(top) + visibleLines)
        centreHighlight();
    editText[0] = '\0';
    setRedrawAll();
}

void RSelList::moveHighlightUp() {
    if (state != kBrowsing || highlighted <= 0)
        return;
    --highlighted;
    if (highlighted < top)
        centreHighlight();
    editText[0] = '\0';
    setRedrawAll();
}

void RSelList::scrollListLineDown() {
    if (state != kBrowsing || top >= count - visibleLines)
        return;
    ++top;
    // The highlight is carried along at the upper edge, so that it stays in view.
    if (highlighted < top)
        highlighted = top;
    setRedrawAll();
}

void RSelList::scrollListLineUp() {
    if (state != kBrowsing || top <= 0)
        return;
    --top;
    if (std::int64_t(highlighted) == std::int64_t(top) + visibleLines)
        --highlighted;
    setRedrawAll();
}

void RSelList::scrollListPageDown() {
    if (state != kBrowsing || top >= count - visibleLines)
        return;
    // The guard above keeps top + visibleLines below count, so the sum cannot overflow. With 25
    // entries, 10 lines and top 10, min(20, 15) leaves a full last page from 15.
    top = std::min(top + visibleLines, count - visibleLines);
    if (highlighted < top)
        highlighted = top;
    setRedrawAll();
}

void RSelList::scrollListPageUp() {
    if (state != kBrowsing || top <= 0)
        return;
    // From top 4 with 10 lines the page stops at 0, and a highlight at 12 is pulled to 9, the last
    // visible line.
    top = std::max(top - visibleLines, 0);
    if (std::int64_t(highlighted) >= std::int64_t(top) + visibleLines)
        highlighted = top + visibleLines - 1;
    setRedrawAll();
}

// ---- fonts and looks

void RSelList::measureLines() {
    // Has to run after a change of font, size or style, as drawing and lineAt both work from
    // lineHeight.
    lineHeight = font ? font->getAscent() + font->getDescent() + font->getLeading() : 0;
}

// Takes ownership of f and frees the old font, so f must not be the font in use.
void RSelList::replaceFont(QZFont* f) {
    if (window && window->getBackBuffer())
        window->getBackBuffer()->setFont(nullptr);
    delete font;
    font = f;
    measureLines();
    setRedrawAll();
}

void RSelList::setTextFont(const char* faceName) {
    replaceFont(new QZTTFont(faceName ? faceName : ""));
}

void RSelList::setTextFontID(std::int32_t number) {
    if (fontURL == nullptr)
        QZDebugFatal("fontURL == NULL", "URL has to be installed in RSelList", __FILE__, __LINE__);
    QZIStream* stream = fontURL(number);
    if (stream == nullptr)
        return; // the hook has told the user; the list keeps its font
    // The stream belongs to this method and goes once the font is built. An invalid font is
    // dropped and the current one stays.
    auto* f = new QZNFNTFont(stream);
    delete stream;
    if (!f->isValid()) {
        delete f;
        return;
    }
    replaceFont(f);
}

void RSelList::setTextSize(std::int32_t size) {
    // Size applies to a QZTTFont alone; with another font, or a size of 0 or less, the call does
    // nothing.
    if (!font || font->getClassID() != QZTTFont::classID() || size <= 0)
        return;
    font->setSize(size);
    measureLines();
    setRedrawAll();
}

void RSelList::setTextStyle(std::int32_t style) {
    if (!font || font->getClassID() != QZTTFont::classID() || style <= 0)
        return;
    font->setStyle(style);
    measureLines();
    setRedrawAll();
}

void RSelList::setVisibleLines(std::int32_t lines) {
    if (lines <= 0)
        return;
    visibleLines = lines;
    setRedrawAll();
}

bool RSelList::setColor(QZColor& colour, std::int32_t value) {
    // Accepts 0 to 255 or kQZColorNone. The result tells the caller whether a redraw is needed.
    if ((value < 0 || value > 255) && value != kQZColorNone)
        return false;
    colour = QZColor(value);
    return true;
}

// ---- drawing and the mouse

void RSelList::draw() {
    QZMemCanvas* c = window ? window->getBackBuffer() : nullptr;
    if (!c)
        return;
    // Lines and bands that reach past the bounds are cut there: outside them the window
    // neither flushes nor erases what the list would leave.
    drawClip.setRect(bounds);
    if (c->getClipRegion().getHandle())
        drawClip.intersect(c->getClipRegion());
    if (qzt::regionEmpty(drawClip))
        return;
    const QZCanvasStateSaver saved(*c);
    c->setClipRegion(&drawClip);
    drawLines(c);
}

void RSelList::drawLines(QZMemCanvas* c) {
    c->setFrame(false);
    c->setFill(true);
    c->setFillColor(listBackgroundColor);
    c->rectangle(bounds);
    c->setFont(font);
    const std::int32_t x = getX();
    const std::int32_t y = getY();
    const std::int32_t descent = font ? font->getDescent() : 0;
    // Only lines that show an entry or the highlight draw anything.
    const std::int32_t last = std::max(count, highlighted + 1) - top;
    const std::int32_t lines = std::int32_t(std::min<std::int64_t>(visibleLines, last));
    for (std::int32_t k = 0; k < lines; ++k) {
        const std::int32_t i = top + k;
        const bool lit = i == highlighted;
        if (lit) {
            const std::int32_t bandTop = y + descent + k * lineHeight;
            c->setFillColor(highlightedBackgroundColor);
            c->rectangle(QZRect(bounds.left, bandTop, bounds.right, bandTop + lineHeight));
        }
        if (i >= count)
            continue;
        const std::int32_t baseline = y + (k + 1) * lineHeight;
        if (!lit)
            c->setTextColor(normalTextColor);
        else if (state == kBrowsing || state == kMatching)
            c->setTextColor(selectedTextColor);
        else
            c->setTextColor(matchedTextColor);
        c->drawText(x + 10, baseline, entries[i]);
        // While matching, the typed text is a prefix of the entry, so drawing it again at the same
        // place recolours just those first letters.
        if (lit && state == kMatching) {
            c->setTextColor(matchedTextColor);
            c->drawText(x + 10, baseline, editText);
        }
    }
}

std::int32_t RSelList::lineAt(const QZPoint& p) {
    if (lineHeight <= 0 || !contains(p))
        return -1;
    const std::int32_t descent = font ? font->getDescent() : 0;
    const std::int32_t line = (p.y - getY() - descent) / lineHeight;
    if (line < 0 || line >= visibleLines || std::int64_t(top) + line >= count)
        return -1;
    return line;
}

void RSelList::mouseDown() {
    // While an entry is being typed or edited, clicks are ignored so the unfinished text keeps its
    // highlight. In matching, a click on an entry ends the match and clears the typed text.
    if (state != kBrowsing && state != kMatching)
        return;
    const std::int32_t line = lineAt(QZEventGetLocation());
    if (line < 0)
        return;
    state = kBrowsing;
    highlighted = top + line;
    editText[0] = '\0';
    setRedrawAll();
}

void RSelList::doubleClick() {
    if (state != kBrowsing && state != kMatching)
        return;
    if (lineAt(QZEventGetLocation()) >= 0)
        fireEvent("entrySelected");
}

// ---- the script interface

void RSelList::scriptAddChar() {
    // addChar reports a full list through this code, where addListEntry and startNewEntry fire
    // listFull.
    const std::int32_t result = addChar(nextArg());
    if (resultHook)
        resultHook(result);
}

void RSelList::scriptAddListEntry() {
    addListEntry(nextArg());
}

void RSelList::getCanAddChar(void* b) {
    // Checks the length alone; addChar can still refuse a space or a full list.
    writeResult(b, std::strlen(editText) < std::size_t(kEntryLength) ? 1 : 0);
}
void RSelList::getCanDeleteChar(void* b) {
    // True for an empty text while editing, because deleteChar then removes the entry itself.
    writeResult(b, state == kEditing || editText[0] != '\0' ? 1 : 0);
}
// This and the next three getters repeat the guards of the move and scroll methods, so both must
// change together.
void RSelList::getCanMoveHighlightDown(void* b) {
    writeResult(b, state == kBrowsing && highlighted < count - 1 ? 1 : 0);
}
void RSelList::getCanMoveHighlightUp(void* b) {
    writeResult(b, state == kBrowsing && highlighted >= 1 ? 1 : 0);
}
void RSelList::getCanScrollListDown(void* b) {
    writeResult(b, state == kBrowsing && top < count - visibleLines ? 1 : 0);
}
void RSelList::getCanScrollListUp(void* b) {
    writeResult(b, state == kBrowsing && top >= 1 ? 1 : 0);
}
void RSelList::getDeletedEntry(void* b) {
    writeResult(b, deletedValid ? deletedText : "");
}
void RSelList::getEntryIsNew(void* b) {
    writeResult(b, state == kTypingNew || state == kEditing ? 1 : 0);
}
void RSelList::getListIsFull(void* b) {
    writeResult(b, count == kMaxEntries ? 1 : 0);
}

// Makes a getter that writes the colour's index and a setter that redraws just when setColor
// accepts the value.
#define RSELLIST_COLOUR(Name, field)                                                               \
    void RSelList::get##Name(void* b) {                                                            \
        writeResult(b, field.index);                                                               \
    }                                                                                              \
    void RSelList::set##Name(void* v) {                                                            \
        if (setColor(field, readIntClamped(v)))                                                    \
            setRedrawAll();                                                                        \
    }
RSELLIST_COLOUR(HighlightedBackground, highlightedBackgroundColor)
RSELLIST_COLOUR(ListBackground, listBackgroundColor)
RSELLIST_COLOUR(MatchedText, matchedTextColor)
RSELLIST_COLOUR(NormalText, normalTextColor)
RSELLIST_COLOUR(SelectedText, selectedTextColor)
#undef RSELLIST_COLOUR

void RSelList::getTextFontText(void* b) {
    const char* name = font ? font->getName() : nullptr;
    writeResult(b, name ? name : "");
}
void RSelList::getTextSizeText(void* b) {
    writeResult(b, font ? font->getSize() : 0);
}
void RSelList::getTextStyleText(void* b) {
    writeResult(b, font ? font->getStyle() : 0);
}

void RSelList::registerInterface() {
    QZTrinket::registerInterface();
    // Rows with a null setter are read only; textFontID has no getter and can just be set.
    static const QZSDataRow<RSelList> kData[] = {
        {"canAddChar", nullptr, &RSelList::getCanAddChar},
        {"canDeleteChar", nullptr, &RSelList::getCanDeleteChar},
        {"canMoveHighlightDown", nullptr, &RSelList::getCanMoveHighlightDown},
        {"canMoveHighlightUp", nullptr, &RSelList::getCanMoveHighlightUp},
        {"canScrollListDown", nullptr, &RSelList::getCanScrollListDown},
        {"canScrollListUp", nullptr, &RSelList::getCanScrollListUp},
        QZSRow<&RSelList::setCurrentEntry, &RSelList::currentEntry>{"currentEntry"},
        {"deletedEntry", nullptr, &RSelList::getDeletedEntry},
        {"entryIsNew", nullptr, &RSelList::getEntryIsNew},
        QZSRow<nullptr, &RSelList::entryValid>{"entryIsValid"},
        {"highlightedBackgroundColor", &RSelList::setHighlightedBackground,
         &RSelList::getHighlightedBackground},
        {"listBackgroundColor", &RSelList::setListBackground, &RSelList::getListBackground},
        {"listIsFull", nullptr, &RSelList::getListIsFull},
        {"matchedTextColor", &RSelList::setMatchedText, &RSelList::getMatchedText},
        {"normalTextColor", &RSelList::setNormalText, &RSelList::getNormalText},
        QZSRow<nullptr, &RSelList::deletedValid>{"notifyDeleted"},
        {"selectedTextColor", &RSelList::setSelectedText, &RSelList::getSelectedText},
        QZSRow<&RSelList::setTextFont, &RSelList::getTextFontText>{"textFont"},
        QZSRow<&RSelList::setTextFontID, nullptr, readIntClamped>{"textFontID"},
        QZSRow<&RSelList::setTextSize, &RSelList::getTextSizeText, readIntClamped>{"textSize"},
        QZSRow<&RSelList::setTextStyle, &RSelList::getTextStyleText, readIntClamped>{"textStyle"},
        QZSRow<&RSelList::setVisibleLines, &RSelList::visibleLines, readIntClamped>{"visibleLines"},
    };
    addDataProperties(kData);
    static const QZSMethodRow<RSelList> kMethods[] = {
        {"addChar", &RSelList::scriptAddChar},
        {"addListEntry", &RSelList::scriptAddListEntry},
        {"deleteChar", &RSelList::scriptDeleteChar},
        {"deleteEntry", &RSelList::scriptDeleteEntry},
        {"moveHighlightDown", &RSelList::scriptMoveHighlightDown},
        {"moveHighlightUp", &RSelList::scriptMoveHighlightUp},
        {"scrollListLineDown", &RSelList::scriptScrollListLineDown},
        {"scrollListLineUp", &RSelList::scriptScrollListLineUp},
        {"scrollListPageDown", &RSelList::scriptScrollListPageDown},
        {"scrollListPageUp", &RSelList::scriptScrollListPageUp},
        {"startNewEntry", &RSelList::scriptStartNewEntry},
    };
    addMethods(kMethods);
    addEvent("entrySelected");
    addEvent("listFull");
}
