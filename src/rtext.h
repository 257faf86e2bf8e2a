// The text trinket: one text in one font and one palette colour, either anchored at a point
// (its bounds follow the text) or laid out in a fixed box, as one centred line or wrapped into
// centred lines spread around the box's middle. Fonts come from the font factory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qzao.h"
#include "qzhook.h"

class QZFont;
class QZLink;

class RText : public QZTrinket {
public:
    // The box form.
    RText(const char* text, QZFont* font, std::int16_t colorIndex, const QZRect& box,
          std::int32_t wrap, QZTrinketWindow* window);
    // The point form.
    RText(const char* text, QZFont* font, std::int16_t colorIndex, std::int32_t x, std::int32_t y,
          std::int32_t centred, QZTrinketWindow* window);
    ~RText() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void offset(std::int32_t& dx, std::int32_t& dy) override;
    void draw() override;
    void invalidate() override;
    void setAttribute(std::int32_t code, std::int32_t a, std::int32_t b = 0) override;
    // A new box lays the text out again (the point form computes its own bounds).
    void setBounds(const QZRect& r) override;

    static QZScriptableObject* create();

    void setText(const char* text);
    void setFont(QZFont* font);
    void setFontNFNT(std::int16_t id);
    void setFontTT(const char* faceName, std::int32_t style, std::int32_t size);
    void setColorIndex(std::int16_t index);
    void setWrap(std::int32_t flag);

    const char* getText() const { return text.c_str(); }
    QZFont* getFont() const { return font; }
    std::int16_t getColorIndex() const { return colorIndex; }
    std::int32_t getWrap() const { return wrap; }
    std::int32_t isCentred() const { return centred; }
    std::int32_t isPointForm() const { return pointForm; }
    std::int32_t getAnchorX() const { return anchorX; }
    std::int32_t getAnchorY() const { return anchorY; }

    // Class-wide: told of every text trinket's destruction, with the trinket as argument.
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }

    // Recomputes the bounds in the point form; nothing in the box form.
    void updateBounds();

    // One laid-out line: a piece of the text, its width and its pen position from the bounds'
    // upper left corner.
    struct Line {
        std::size_t start = 0;
        std::size_t length = 0;
        std::int32_t width = 0;
        std::int32_t x = 0;
        std::int32_t baseline = 0;
    };
    const std::vector<Line>& lines() const { return laidOut; }
    // Where the text's ink falls, in window coordinates (may reach beyond the bounds).
    QZRect inkRect() const;

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    // Takes one use of next, then gives the old font back: the font already held survives.
    void replaceFont(QZFont* next);
    void layout();
    void breakLines(std::int32_t width);
    std::int32_t widthOf(std::size_t start, std::size_t length);
    void getFontAscent(void* b);
    void getFontDescent(void* b);
    void getFontLeading(void* b);
    void getTextHeight(void* b);
    void getTextWidth(void* b);
    void setUserDataText(void* v);
    void getUserDataText(void* b);
    void scriptSetFont();

    std::int32_t centred = 0;
    std::int32_t pointForm = 0;
    std::int32_t wrap = 0;
    std::string text;
    std::string userData;
    bool hasUserData = false;
    QZFont* font = nullptr;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int16_t colorIndex = 0;

    std::vector<Line> laidOut;
    QZRect ink = QZRect::emptyRect; // relative to the bounds' upper left corner
    std::string piece;              // scratch for drawing and measuring a line
};
