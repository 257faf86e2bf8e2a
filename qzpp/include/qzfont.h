// Fonts: metrics, a nominal size and style, and the measuring of texts. Kinds are told apart by
// their class tokens (addresses of static texts).
#pragma once

#include <cstdint>

#include "qzrect.h"
#include "win/gdi.h"

inline constexpr std::int32_t kQZFontBold = 1;
inline constexpr std::int32_t kQZFontItalic = 2;
inline constexpr std::int32_t kQZFontUnderline = 4;

class QZFont {
public:
    QZFont(const QZFont&) = delete;
    QZFont& operator=(const QZFont&) = delete;
    virtual ~QZFont();

    virtual std::int32_t getAscent() = 0;
    virtual std::int32_t getDescent() = 0;
    virtual std::int32_t getLeading() = 0;
    virtual std::int32_t getWidth(const char* text) = 0;
    virtual std::int32_t getSize() { return size; }
    virtual std::int32_t getStyle() { return style; }
    // Relative to the pen on the baseline: top -ascent, bottom descent, left and right the ink.
    virtual QZRect getTextBounds(const char* text) = 0;
    virtual void setSize(std::int32_t) {}
    virtual void setStyle(std::int32_t) {}
    virtual const char* getClassID() = 0;

    const char* getName() const { return name; }
    win::HFONT getHandle() const { return handle; }

protected:
    QZFont() = default;
    // Replaces the name by a copy of text (null: none).
    void setName(const char* text);

    char* name = nullptr;
    win::HFONT handle = nullptr;
    std::int32_t size = 0;
    std::int32_t style = 0;
};

// A TrueType face installed on the system (or loaded for this process from a font file).
class QZTTFont : public QZFont {
public:
    QZTTFont(const char* faceName, const char* fileBase = nullptr, const char* ttfDir = nullptr,
             const char* fotDir = nullptr);
    ~QZTTFont() override;

    static bool isInstalled(const char* faceName);
    static const char* classID();

    std::int32_t getAscent() override;
    std::int32_t getDescent() override;
    std::int32_t getLeading() override;
    std::int32_t getWidth(const char* text) override;
    QZRect getTextBounds(const char* text) override;
    void setSize(std::int32_t n) override;
    void setStyle(std::int32_t s) override;
    const char* getClassID() override { return classID(); }

private:
    void remake();
};

// The system's stock font.
class QZSysFont : public QZFont {
public:
    QZSysFont();
    ~QZSysFont() override;

    static const char* classID();

    std::int32_t getAscent() override;
    std::int32_t getDescent() override;
    std::int32_t getLeading() override;
    std::int32_t getWidth(const char* text) override;
    // Measured at the first question: every canvas has a system font, few draw text with it.
    std::int32_t getSize() override;
    QZRect getTextBounds(const char* text) override;
    const char* getClassID() override { return classID(); }

private:
    bool measured = false;
};
