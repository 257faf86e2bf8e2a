// The selection list: a sorted list of short entries shown a few lines at a time with one
// highlighted line. Scripts build and edit it one character at a time: a typed prefix jumps
// to the first matching entry or opens a new entry in its sorted place.
#pragma once

#include <cstdint>

#include "qzao.h"
#include "qzcolor.h"

class QZFont;
class QZIStream;
class QZMemCanvas;

class RSelList : public QZTrinket {
public:
    static constexpr std::int32_t kMaxEntries = 99;
    static constexpr std::int32_t kEntryLength = 16;

    // States.
    static constexpr std::int32_t kBrowsing = 0;
    static constexpr std::int32_t kMatching = 1;
    static constexpr std::int32_t kTypingNew = 2;
    static constexpr std::int32_t kEditing = 3;

    // Results of addChar.
    static constexpr std::int32_t kAdded = 0;
    static constexpr std::int32_t kTextFull = 1;
    static constexpr std::int32_t kLeadingSpace = 2;
    static constexpr std::int32_t kDoubleSpace = 3;
    static constexpr std::int32_t kListFull = 4;

    RSelList(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             QZTrinketWindow* window);
    ~RSelList() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void mouseDown() override;
    void doubleClick() override;
    void draw() override;

    static QZScriptableObject* create();

    // An NFNT resource number to a stream opened whole on that resource, or none; the
    // caller deletes the stream.
    // Defined with the class, so that a program that installs the hook also links the class's
    // registration.
    using FontURL = QZIStream* (*)(std::int32_t number);
    static FontURL fontURL;
    // Receives the result of addChar: the running script's result by default.
    using ResultHook = void (*)(std::int32_t result);
    static ResultHook resultHook;

    // ---- the operations behind the script interface
    std::int32_t addChar(const char* text);
    void addListEntry(const char* text);
    void deleteChar();
    void deleteEntry();
    void startNewEntry();
    void setCurrentEntry(const char* text);
    void moveHighlightDown();
    void moveHighlightUp();
    void scrollListLineDown();
    void scrollListLineUp();
    void scrollListPageDown();
    void scrollListPageUp();
    void setTextFont(const char* faceName);
    void setTextFontID(std::int32_t number);
    void setTextSize(std::int32_t size);
    void setTextStyle(std::int32_t style);
    void setVisibleLines(std::int32_t lines);
    // False (and nothing changed) for a value outside 0..255 other than -2.
    static bool setColor(QZColor& colour, std::int32_t value);

    // The highlighted entry while it may be read, else "".
    const char* currentEntry() const;
    const char* entry(std::int32_t i) const { return i >= 0 && i < count ? entries[i] : ""; }
    std::int32_t entryCount() const { return count; }
    QZFont* getFont() const { return font; }
    // The line (0 = first visible) under a point of the window, or -1.
    std::int32_t lineAt(const QZPoint& p);

    QZColor highlightedBackgroundColor{3};
    QZColor listBackgroundColor{0};
    QZColor matchedTextColor{1};
    QZColor normalTextColor{3};
    QZColor selectedTextColor{4};
    QZFont* font; // owned
    std::int32_t state = kBrowsing;
    std::int32_t entryValid = 0;
    std::int32_t deletedValid = 0;
    std::int32_t highlighted = 0;
    std::int32_t top = 0;
    std::int32_t lineHeight = 0;
    std::int32_t visibleLines = 3;
    char editText[kEntryLength + 1] = {};
    char deletedText[kEntryLength + 1] = {};

private:
    std::int32_t count = 0;
    // Kept so that a redraw needs no new region handle.
    QZRegion drawClip;
    char entries[kMaxEntries][kEntryLength + 1] = {};

    bool inView(std::int32_t i) const;
    void centreHighlight();
    // Centres when the highlight is out of sight or the list shows space below its end.
    void recentre();
    void insertEntry(std::int32_t i, const char* text);
    void removeEntry(std::int32_t i);
    // The first entry that begins with text, other than skip; -1 when none does.
    std::int32_t findPrefix(const char* text, std::int32_t skip = -1) const;
    bool otherEquals(const char* text) const;
    void storeAtHighlight();
    void replaceFont(QZFont* f);
    void drawLines(QZMemCanvas* canvas);
    void measureLines();

    void scriptAddChar();
    void scriptAddListEntry();
    void scriptDeleteChar() { deleteChar(); }
    void scriptDeleteEntry() { deleteEntry(); }
    void scriptStartNewEntry() { startNewEntry(); }
    void scriptMoveHighlightDown() { moveHighlightDown(); }
    void scriptMoveHighlightUp() { moveHighlightUp(); }
    void scriptScrollListLineDown() { scrollListLineDown(); }
    void scriptScrollListLineUp() { scrollListLineUp(); }
    void scriptScrollListPageDown() { scrollListPageDown(); }
    void scriptScrollListPageUp() { scrollListPageUp(); }

    void getCanAddChar(void* b);
    void getCanDeleteChar(void* b);
    void getCanMoveHighlightDown(void* b);
    void getCanMoveHighlightUp(void* b);
    void getCanScrollListDown(void* b);
    void getCanScrollListUp(void* b);
    void getDeletedEntry(void* b);
    void getEntryIsNew(void* b);
    void getListIsFull(void* b);
    void getHighlightedBackground(void* b);
    void setHighlightedBackground(void* v);
    void getListBackground(void* b);
    void setListBackground(void* v);
    void getMatchedText(void* b);
    void setMatchedText(void* v);
    void getNormalText(void* b);
    void setNormalText(void* v);
    void getSelectedText(void* b);
    void setSelectedText(void* v);
    void getTextFontText(void* b);
    void getTextSizeText(void* b);
    void getTextStyleText(void* b);
};
