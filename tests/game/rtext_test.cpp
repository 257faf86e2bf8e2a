// The text trinket judged by the pixels it leaves on a headless screen with an NFNT font made
// by our tools: the point and centred forms, the one-line box, wrapping, baselines, the
// script interface and the fonts it takes from the factory.
#include "rtext.h"

#include <algorithm>
#include <memory>
#include <string>

#include "fontfact.h"
#include "gamelog.h"
#include "gametree.h"
#include "nfntfix.h"
#include "pump.h"
#include "qzfont.h"
#include "qzistream.h"
#include "qznfont.h"
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

bool operator==(const QZRect& a, const QZRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::ostream& operator<<(std::ostream& o, const QZRect& r) {
    return o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

constexpr std::uint8_t kInk = 9;
constexpr std::int16_t kFontID = 7;
// The sample font: glyphs 5 pixels wide advancing 6, ink on the 6 rows above the baseline,
// space advancing 4; ascent 6, descent 2, leading 1.
constexpr int kAscent = 6;
constexpr int kL = 9;

const fixtures::Bytes& fontBytes() {
    static const fixtures::Bytes b = fixtures::writeNfnt(fixtures::sampleNfnt());
    return b;
}

QZIStream* hook(std::int16_t id) {
    return id == kFontID ? new QZIStreamMem(fontBytes().data(), std::int32_t(fontBytes().size()))
                         : nullptr;
}

class RTextTest : public TrinketTest {
protected:
    void SetUp() override {
        TrinketTest::SetUp();
        setDebugLevel(0);
        FontFactory::setNFNTURL(hook);
        window = std::make_unique<Window>();
        window->activateWindow();
        host->activate(true);
        host->onBlock = [] {};
        pumpMessages();
        QZTrinketWindow::firstWindow = window.get();
    }
    void TearDown() override {
        text.reset();
        window.reset();
        FontFactory::shutdown();
        FontFactory::setNFNTURL(nullptr);
        setDebugLevel(3);
        TrinketTest::TearDown();
    }
    QZFont* font() { return FontFactory::useNFNTFont(kFontID); }
    RText* box(const char* t, QZRect r, int wrap) {
        QZFont* f = font();
        text = std::make_unique<RText>(t, f, kInk, r, wrap, window.get());
        FontFactory::doneUsingFont(f);
        return text.get();
    }
    RText* point(const char* t, int x, int y, int centred) {
        QZFont* f = font();
        text = std::make_unique<RText>(t, f, kInk, x, y, centred, window.get());
        FontFactory::doneUsingFont(f);
        return text.get();
    }
    void settle() {
        window->update();
        window->update();
    }
    // The bounding box of the ink on the screen; the empty rectangle when there is none.
    QZRect inkOnScreen() {
        QZRect b = QZRect::emptyRect;
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (at(*window, x, y) == kInk) {
                    b = n++ ? b.unionOf(QZRect(x, y, x + 1, y + 1)) : QZRect(x, y, x + 1, y + 1);
                }
        return b;
    }
    // The ink of a glyph run of n characters (no spaces) drawn at pen (x, baseline).
    static QZRect run(int x, int baseline, int n) {
        return QZRect(x, baseline - kAscent, x + 6 * (n - 1) + 5, baseline);
    }

    GameTree tree; // the log goes to a folder of its own
    std::unique_ptr<Window> window;
    std::unique_ptr<RText> text;
};

std::string prop(QZScriptableObject* o, const char* name) {
    const char* v = o->getProperty(name);
    return v ? v : "(none)";
}

std::string lineText(const RText& t, const RText::Line& l) {
    return std::string(t.getText()).substr(l.start, l.length);
}

// Box forms: "ab" is 11 pixels of ink, 12 of advance; "ab cd" advances 28.
TEST_F(RTextTest, WrappingFollowsTheWordRules) {
    struct Expect {
        const char* text;
        int x, baseline;
    };
    struct Case {
        const char* what;
        const char* text;
        int width;
        std::vector<Expect> lines;
    };
    const int H = 40, c = H / 2;
    const Case cases[] = {
        {"fits exactly", "ab cd", 28, {{"ab cd", 0, c}}},
        {"one pixel narrower", "ab cd", 27, {{"ab", 7, c - kL / 2}, {"cd", 7, c - kL / 2 + kL}}},
        {"a long word stays and overhangs", "abcdefgh", 20, {{"abcdefgh", -14, c}}},
        {"trailing spaces count", "ab  ", 40, {{"ab  ", 10, c}}},
        {"spaces before a break go",
         "ab   cd ef",
         27,
         {{"ab", 7, c - kL}, {"cd", 7, c}, {"ef", 7, c + kL}}},
        {"inner spaces stay", "ab  cd", 40, {{"ab  cd", 4, c}}},
        {"leading spaces belong to the first line", "  ab cd", 36, {{"  ab cd", 0, c}}},
        {"the first word always stays",
         "abcdefgh ab",
         20,
         {{"abcdefgh", -14, c - kL / 2}, {"ab", 4, c - kL / 2 + kL}}},
        {"a line break is no break", "ab\ncd", 20, {{"ab\ncd", -5, c}}},
        {"empty text", "", 20, {{"", 10, c}}},
    };
    for (const Case& k : cases) {
        RText* t = box(k.text, QZRect(50, 100, 50 + k.width, 100 + H), 1);
        ASSERT_EQ(t->lines().size(), k.lines.size()) << k.what;
        for (std::size_t i = 0; i < k.lines.size(); ++i) {
            const RText::Line& l = t->lines()[i];
            EXPECT_EQ(lineText(*t, l), k.lines[i].text) << k.what << " line " << i;
            EXPECT_EQ(l.x, k.lines[i].x) << k.what << " line " << i;
            EXPECT_EQ(l.baseline, k.lines[i].baseline) << k.what << " line " << i;
        }
        EXPECT_EQ(std::string(t->getText()), k.text) << "the stored text does not change";
    }
}

// A font of advance 6 (space 4) that counts the characters it is asked to measure.
class CountingFont : public QZFont {
public:
    std::int32_t getAscent() override { return kAscent; }
    std::int32_t getDescent() override { return 2; }
    std::int32_t getLeading() override { return 1; }
    std::int32_t getWidth(const char* t) override {
        std::int32_t w = 0;
        for (; *t; ++t, ++measured)
            w += *t == ' ' ? 4 : 6;
        return w;
    }
    QZRect getTextBounds(const char* t) override { return QZRect(0, -kAscent, getWidth(t), 2); }
    const char* getClassID() override { return "counting"; }
    static inline std::size_t measured = 0;
};

TEST_F(RTextTest, WrappingMeasuresEachWordOnce) {
    std::string words;
    for (int i = 0; i < 3000; ++i)
        words += i % 3 ? "abc " : "de ";
    words += "last";
    for (const std::int32_t width : {600, 2000000000}) {
        SCOPED_TRACE(width);
        CountingFont::measured = 0;
        text = std::make_unique<RText>(words.c_str(), new CountingFont, kInk,
                                       QZRect(0, 0, width, 40), 1, window.get());
        // Once while breaking the lines, once more for the ink of each line.
        EXPECT_LE(CountingFont::measured, 2 * words.size());
        // Full lines: each one's width within the box, and the next word would not fit.
        const std::vector<RText::Line>& lines = text->lines();
        EXPECT_EQ(lines.size() == 1, width > 600);
        std::size_t covered = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].width, CountingFont().getWidth(lineText(*text, lines[i]).c_str()));
            EXPECT_LE(lines[i].width, width);
            if (i + 1 < lines.size()) {
                const std::size_t start = lines[i + 1].start;
                const std::size_t next = std::min(words.find(' ', start), words.size()) - start;
                EXPECT_GT(lines[i].width + 4 + 6 * std::int32_t(next), width) << "line " << i;
            }
            covered += lines[i].length;
        }
        EXPECT_EQ(covered + lines.size() - 1, words.size()) << "one space at each break";
        text.reset();
    }
}

TEST_F(RTextTest, BoxPixelsOnTheScreen) {
    const QZRect r(50, 100, 77, 140); // 27 wide: "ab cd" breaks
    box("ab cd", r, 1);
    settle();
    const int c = 120;
    EXPECT_EQ(inkOnScreen(), run(57, c - kL / 2, 2).unionOf(run(57, c - kL / 2 + kL, 2)));
    // Without wrap: one line, its baseline at top + (H + ascent - descent) / 2, overhanging.
    text.reset();
    settle();
    EXPECT_EQ(inkOnScreen(), QZRect::emptyRect);
    box("ab cd", r, 0);
    settle();
    // x = 50 + (27 - 28) / 2 = 50; "ab" and "cd" with a 4-pixel space between.
    const int base = 100 + (40 + 6 - 2) / 2;
    EXPECT_EQ(inkOnScreen(), run(50, base, 2).unionOf(run(66, base, 2)));
    // The empty text draws nothing.
    text.reset();
    box("", r, 1);
    settle();
    EXPECT_EQ(inkOnScreen(), QZRect::emptyRect);
}

TEST_F(RTextTest, PointFormsFollowTheText) {
    RText* t = point("abc", 30, 40, 0);
    // The text bounds moved to the anchor, two pixels wider on the right.
    EXPECT_EQ(*t->getBounds(), QZRect(30, 40, 30 + 17 + 2, 40 + kAscent + 2));
    settle();
    EXPECT_EQ(inkOnScreen(), run(30, 40 + kAscent, 3));

    // Centred: the corner at (x - width / 2, y - (ascent + descent) / 2).
    t = point("abc", 100, 50, 1);
    settle();
    EXPECT_EQ(t->getBounds()->left, 100 - 18 / 2);
    EXPECT_EQ(t->getBounds()->top, 50 - 8 / 2);
    EXPECT_EQ(inkOnScreen(), run(91, 46 + kAscent, 3));
    // A new text stays centred on the anchor; the old ink is gone.
    t->setText("abcdefg");
    settle();
    EXPECT_EQ(t->getBounds()->left, 100 - 42 / 2);
    EXPECT_EQ(inkOnScreen(), run(79, 46 + kAscent, 7));
    // Moving moves the anchor, so the next text is centred on the new place.
    std::int32_t dx = 10, dy = 5;
    t->offset(dx, dy);
    EXPECT_EQ(t->getAnchorX(), 110);
    EXPECT_EQ(t->getAnchorY(), 55);
    t->setText("ab");
    settle();
    EXPECT_EQ(inkOnScreen(), run(110 - 6, 51 + kAscent, 2));
}

// Ink beyond the box is erased when the text changes or the trinket moves.
TEST_F(RTextTest, InkBeyondTheBoundsLeavesNoStalePixels) {
    RText* t = box("abcdefghij", QZRect(100, 100, 110, 140), 1);
    settle();
    const QZRect wide = inkOnScreen();
    EXPECT_LT(wide.left, 100);
    EXPECT_GT(wide.right, 110);
    t->setText("a");
    settle();
    EXPECT_EQ(inkOnScreen(), run(102, 120, 1));
    t->setText("abcdefghij");
    settle();
    std::int32_t dx = 0, dy = 60;
    t->offset(dx, dy);
    settle();
    const QZRect moved = inkOnScreen();
    EXPECT_EQ(moved, QZRect(wide.left, wide.top + 60, wide.right, wide.bottom + 60));
    t->setVisible(0);
    settle();
    EXPECT_EQ(inkOnScreen(), QZRect::emptyRect);
    // Hit testing keeps to the box.
    EXPECT_FALSE(t->contains(QZPoint(95, 180)));
}

TEST_F(RTextTest, FontsComeFromTheFactoryAndGoBack) {
    RText* t = point("ab", 10, 10, 0);
    QZFont* f = t->getFont();
    EXPECT_EQ(FontFactory::findRecord(f)->useCount, 1);
    // Passing the font already held keeps it alive.
    t->setFont(f);
    ASSERT_NE(FontFactory::findRecord(f), nullptr);
    EXPECT_EQ(FontFactory::findRecord(f)->useCount, 1);
    EXPECT_EQ(t->getFont(), f);
    t->setFontNFNT(kFontID);
    EXPECT_EQ(FontFactory::findRecord(f)->useCount, 1);
    // An NFNT font that cannot be made: the system font.
    t->setFontNFNT(99);
    EXPECT_STREQ(t->getFont()->getClassID(), QZSysFont::classID());
    EXPECT_EQ(FontFactory::findRecord(f), nullptr) << "the NFNT font went back";
    // No font at all: a system font of its own.
    std::unique_ptr<RText> bare(new RText("x", nullptr, 1, 0, 0, 0, window.get()));
    EXPECT_STREQ(bare->getFont()->getClassID(), QZSysFont::classID());
    bare.reset();
    text.reset();
    EXPECT_EQ(FontFactory::fontCount(), 0);
}

TEST_F(RTextTest, ScriptInterface) {
    FontFactory::setNFNTURL(hook);
    std::unique_ptr<QZScriptableObject> p(QZScriptableObject::create(
        "RText", "ab", "65535", "30", "40", "", QZScriptableObject::argsEnd));
    auto* pt = dynamic_cast<RText*>(p.get());
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->isPointForm(), 1);
    EXPECT_EQ(pt->getColorIndex(), -1) << "16 bits";
    EXPECT_STREQ(pt->getFont()->getClassID(), QZSysFont::classID());
    EXPECT_EQ(prop(pt, "userData"), "");
    const std::string big(5000, 'u');
    pt->setProperty("userData", big.c_str());
    EXPECT_EQ(prop(pt, "userData"), big);
    pt->setProperty("text", big.c_str());
    EXPECT_EQ(prop(pt, "text"), big);
    pt->setProperty("text", "ab");

    // setFont: the number of arguments given decides.
    pt->invokeMethod("setFont", "7", "12", QZScriptableObject::argsEnd);
    EXPECT_EQ(pt->getColorIndex(), 12);
    EXPECT_EQ(FontFactory::findRecord(pt->getFont())->id, kFontID);
    EXPECT_EQ(prop(pt, "fontAscent"), "6");
    EXPECT_EQ(prop(pt, "fontDescent"), "2");
    EXPECT_EQ(prop(pt, "fontLeading"), "1");
    EXPECT_EQ(prop(pt, "textHeight"), "8");
    EXPECT_EQ(prop(pt, "textWidth"), "12");
    pt->setProperty("textWidth", "99");
    EXPECT_EQ(prop(pt, "textWidth"), "12");
    pt->setProperty("fontAscent", "99");
    EXPECT_EQ(prop(pt, "fontAscent"), "6");
    pt->setProperty("colorIndex", "4");
    EXPECT_EQ(prop(pt, "colorIndex"), "4");
    FontFactory::substitute("Geneva", 1, 10, kFontID);
    pt->invokeMethod("setFont", "Geneva", "1", "10", "3", QZScriptableObject::argsEnd);
    EXPECT_EQ(pt->getColorIndex(), 3);
    EXPECT_EQ(FontFactory::findRecord(pt->getFont())->id, kFontID);
    pt->invokeMethod("setFont", QZScriptableObject::argsEnd);
    EXPECT_EQ(FontFactory::findRecord(pt->getFont())->id, kFontID);

    std::unique_ptr<QZScriptableObject> b(QZScriptableObject::create(
        "RText", "ab cd", "9", "10", "20", "27", "40", "1", QZScriptableObject::argsEnd));
    auto* bt = dynamic_cast<RText*>(b.get());
    ASSERT_NE(bt, nullptr);
    EXPECT_EQ(bt->isPointForm(), 0);
    EXPECT_EQ(*bt->getBounds(), QZRect(10, 20, 37, 60));
    EXPECT_EQ(prop(bt, "wrap"), "1");
    bt->invokeMethod("setFont", "7", QZScriptableObject::argsEnd);
    EXPECT_EQ(bt->lines().size(), 2u);
    bt->setBounds(QZRect(10, 20, 38, 60));
    EXPECT_EQ(bt->lines().size(), 1u) << "the wider box takes both words";
    bt->setBounds(QZRect(10, 20, 37, 60));
    bt->setProperty("wrap", "0");
    EXPECT_EQ(bt->lines().size(), 1u);
    EXPECT_EQ(bt->duplicate(), nullptr);
}

TEST_F(RTextTest, TheDeleteHookHearsOfEachDeath) {
    static std::vector<void*> dead;
    dead.clear();
    const QZLinkToFct l([](void* p) { dead.push_back(p); });
    RText::setDeleteHook(&l);
    RText* t = point("ab", 0, 0, 0);
    text.reset();
    RText::setDeleteHook(nullptr);
    point("cd", 0, 0, 0);
    text.reset();
    EXPECT_EQ(dead, std::vector<void*>{t});
}

} // namespace
