// The three answer kinds: their factory forms with children by index, labels centred on the
// graphics, missing graphics, the hot point on the screen, new graphics at the home point,
// label offsets, fonts and colours from the factory, and playing and stopping the graphics.
#include "dragfix.h"

#include "aseqfix.h"
#include "fontfact.h"
#include "gamelog.h"
#include "nfntfix.h"
#include "qzanim.h"
#include "qzfont.h"
#include "qzistream.h"
#include "rdgtansw.h"
#include "rgansw.h"
#include "rgtansw.h"
#include "rtext.h"

#include <deque>

using namespace dragtest;
using namespace fixtures;

namespace {

// The one id that fonts() answers. The pixel index 20 used in the graphics below has nothing to do
// with it.
constexpr std::int16_t kFontID = 20;

// Id 7: frames of 8 x 6 pixels, id 8: 16 x 12, both in index 20 and looping.
QZIStream* graphics(std::int16_t id) {
    // Other ids give null. The tests ask for id 99 to get an answer whose graphic is missing.
    if (id != 7 && id != 8)
        return nullptr;
    // Keeps each built resource until the program ends. Adding to the end of a deque leaves the
    // earlier elements where they are, so pointers already handed to streams stay valid.
    static std::deque<Bytes> kept;
    AseqAnimation a;
    const int w = id == 7 ? 8 : 16, h = id == 7 ? 6 : 12;
    a.frames.push_back(aseqSolidFrame(w, h, 20));
    // The second frame uses index 21, so a single pixel tells which frame is shown and each
    // frame's palette entry can be replaced separately.
    a.frames.push_back(aseqSolidFrame(w, h, 21));
    a.sequences.push_back(
        {aseqShow(0), aseqShow(1), aseqCommand(kAseqLoop), aseqCommand(kAseqEnd)});
    // The registration is deliberately not zero. The tests still expect the bounds to begin at the
    // position given to the factory, such as 100,50,108,56 for an answer made at 100, 50.
    setAseqRegistration(a, 30, 40, 0);
    kept.push_back(buildAseq(a));
    return new QZIStreamMem(kept.back().data(), std::int32_t(kept.back().size()));
}

QZIStream* fonts(std::int16_t id) {
    // Built on the first call and kept, since the streams of later calls are made over the same
    // bytes.
    static const Bytes b = writeNfnt(sampleNfnt());
    return id == kFontID ? new QZIStreamMem(b.data(), std::int32_t(b.size())) : nullptr;
}

std::string rect(const QZRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// The number of uses the factory has on record for a font; a font without a record, null included,
// counts as 0.
std::int32_t uses(const QZFont* f) {
    const FontFactory::FontRecord* r = FontFactory::findRecord(f);
    return r ? r->useCount : 0;
}

// Fixture that serves graphics and fonts from memory through the two static hooks and owns the
// answers a test makes. The hooks are global state, so they are set before a test makes its first
// answer and cleared again after the answers are gone.
class GraphicAnswers : public DragTest {
protected:
    void SetUp() override {
        DragTest::SetUp();
        // Global too: TearDown sets it to 3 for the tests that follow.
        setDebugLevel(0);
        QZAnimation::sourceURL = graphics;
        FontFactory::setNFNTURL(fonts);
    }
    void TearDown() override {
        // The answers go first, because they and their labels hold font uses that they give back
        // on destruction, which needs the font factory still running.
        owned.clear();
        QZAnimation::sourceURL = nullptr;
        FontFactory::shutdown();
        FontFactory::setNFNTURL(nullptr);
        setDebugLevel(3);
        DragTest::TearDown();
    }
    // Makes an answer through the factory with the arguments in script order and keeps ownership
    // in owned. The plain pointer returned is valid until owned is cleared; a failed creation
    // returns null and leaves nothing to own.
    template <class T, class... Args> T* answer(const char* cls, Args... args) {
        T* a = make<T>(cls, args...);
        if (a)
            owned.emplace_back(a);
        return a;
    }
    // Null for an empty child slot as well as for a child of another type, so one ASSERT_TRUE
    // checks both presence and kind.
    static QZAnimation* anim(QZTrinket* t) { return dynamic_cast<QZAnimation*>(t); }
    static RText* label(QZTrinket* t) { return dynamic_cast<RText*>(t); }
    std::string get(QZScriptableObject* o, const char* name) {
        const char* v = o->getProperty(name);
        return v ? v : "<none>";
    }
    // Calls a script method the way a script does. The argument list is static and shared, so it
    // is emptied first, or values left from an earlier call would be read as well; rewinding makes
    // the method read from the first argument.
    void call(QZScriptableObject* o, const char* method, std::vector<std::string> args) {
        QZScriptableObject::clearArgs();
        for (const std::string& a : args)
            QZScriptableObject::pushArg(a);
        QZScriptableObject::rewindArgs();
        o->invokeMethod(method, QZScriptableObject::argsEnd);
    }
    std::vector<std::unique_ptr<QZScriptableObject>> owned;
};

TEST_F(GraphicAnswers, FactoryFormsBuildTheirChildren) {
    // The arguments are x, y, layer, graphic id, attribute and value.
    auto* g = answer<RGraphicAnswer>("RGraphicAnswer", "100", "50", "12", "7", "cat", "4");
    ASSERT_TRUE(g);
    EXPECT_EQ(rect(*g->getBounds()), "100,50,108,56");
    EXPECT_EQ(g->getZ(), 12);
    ASSERT_TRUE(anim(g->getTrinket(1)));
    EXPECT_EQ(anim(g->getTrinket(1))->getState(), kQZAnimPlaying);
    EXPECT_EQ(g->layerOffsetOfTrinket(g->getTrinket(1)), 0);
    EXPECT_EQ(get(g, "attribute"), "cat");
    EXPECT_EQ(get(g, "value"), "4");
    // The id passed to the factory is not reported: graphicID reads as empty although graphic 7
    // was loaded.
    EXPECT_EQ(get(g, "graphicID"), "");
    EXPECT_EQ(get(g, "text"), "<none>") << "a picture answer has no text";

    // As for the picture answer, with the label text between graphic id and attribute. The value
    // "x" is not a number and reads as 0 below.
    auto* t =
        answer<RGraphicTextAnswer>("RGraphicTextAnswer", "200", "100", "3", "8", "Hi", "dog", "x");
    ASSERT_TRUE(t);
    ASSERT_TRUE(anim(t->getTrinket(1)));
    RText* l = label(t->getTrinket(2));
    ASSERT_TRUE(l);
    EXPECT_EQ(t->layerOffsetOfTrinket(l), 1);
    // The answer's layer 3 plus the label's offset 1, so the text is drawn above its graphic.
    EXPECT_EQ(l->getZ(), 4);
    EXPECT_EQ(l->isCentred(), 1);
    // Graphic 8 is 16 x 12, so its centre is 200 + 8 across and 100 + 6 down.
    EXPECT_EQ(l->getAnchorX(), 208) << "centred on the graphic";
    EXPECT_EQ(l->getAnchorY(), 106);
    EXPECT_EQ(get(t, "text"), "Hi");
    EXPECT_EQ(get(t, "value"), "0");
    EXPECT_EQ(get(t, "graphicID"), "");

    // Each graphic has its own x, y, id and text; the layer, attribute and value they share come
    // last.
    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "8", "B", "6", "pair", "9");
    ASSERT_TRUE(d);
    // The minimum is taken per axis: 250 comes from graphic 2 and 80 from graphic 1, so neither
    // graphic stands at the home point itself.
    EXPECT_EQ(d->getHomeX(), 250) << "the smaller of each coordinate";
    EXPECT_EQ(d->getHomeY(), 80);
    EXPECT_EQ(rect(*d->getTrinket(1)->getBounds()), "300,80,308,86");
    EXPECT_EQ(rect(*d->getTrinket(2)->getBounds()), "250,120,266,132");
    ASSERT_TRUE(label(d->getTrinket(3)));
    ASSERT_TRUE(label(d->getTrinket(4)));
    EXPECT_EQ(label(d->getTrinket(3))->getAnchorX(), 304);
    EXPECT_EQ(label(d->getTrinket(4))->getAnchorY(), 126);
    EXPECT_EQ(get(d, "text1"), "A");
    EXPECT_EQ(get(d, "text2"), "B");
    EXPECT_EQ(get(d, "graphic2ID"), "");
    EXPECT_EQ(get(d, "text"), "<none>");
    EXPECT_EQ(d->duplicate(), nullptr);
}

TEST_F(GraphicAnswers, MissingGraphics) {
    auto* g = answer<RGraphicAnswer>("RGraphicAnswer", "100", "50", "1", "99", "a", "1");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getTrinket(1), nullptr);
    EXPECT_TRUE(g->getBounds()->isEmptyRect());
    g->playAnimation(); // nothing to play
    // No expectation follows: the two calls only have to return when there is no graphic to work
    // on.
    g->replacePaletteEntry(20, 30);

    // The label comes whatever became of the graphic, centred on the empty bounds.
    auto* t =
        answer<RGraphicTextAnswer>("RGraphicTextAnswer", "100", "50", "1", "99", "Hi", "a", "1");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getTrinket(1), nullptr);
    ASSERT_TRUE(label(t->getTrinket(2)));
    EXPECT_EQ(label(t->getTrinket(2))->getAnchorX(), 0);
    EXPECT_EQ(label(t->getTrinket(2))->getAnchorY(), 0);

    // Graphic 2 is missing: so is label 2.
    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "99", "B", "6", "pair", "9");
    ASSERT_TRUE(d);
    // Child indexes are fixed, graphics at 1 and 2 and labels at 3 and 4. A missing graphic leaves
    // its slots empty instead of moving the others up.
    EXPECT_TRUE(d->getTrinket(1) && d->getTrinket(3));
    EXPECT_FALSE(d->getTrinket(2) || d->getTrinket(4));
    EXPECT_EQ(get(d, "text2"), "");
    // With no label 2 to hold them, both values are dropped, and text2 goes on reading as empty,
    // not as null.
    d->setProperty("text2", "C");
    d->setProperty("text2OffsetX", "4");
    EXPECT_EQ(get(d, "text2"), "");

    // Without the hook nothing is made either.
    QZAnimation::sourceURL = nullptr;
    // Id 7 exists, so the graphic is missing here only because the hook is gone.
    auto* none = answer<RGraphicAnswer>("RGraphicAnswer", "1", "2", "3", "7", "a", "1");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getTrinket(1), nullptr);
}

TEST_F(GraphicAnswers, HotPointAndNewGraphicsAtHome) {
    auto* g = answer<RGraphicAnswer>("RGraphicAnswer", "200", "50", "1", "7", "a", "1");
    ASSERT_TRUE(g);
    // Written as an offset from the answer's position but read back as a screen position: 200 + 10
    // = 210 and 50 - 3 = 47. Writing back a value that was read would therefore move the point.
    g->setProperty("hotPointX", "10");
    g->setProperty("hotPointY", "-3");
    g->setProperty("isUsingHotPoint", "1");
    EXPECT_EQ(get(g, "hotPointX"), "210") << "the screen position";
    EXPECT_EQ(get(g, "hotPointY"), "47");
    EXPECT_EQ(get(g, "isUsingHotPoint"), "1");
    g->setPosition(400, 300);
    EXPECT_EQ(g->getHotPoint().x, 410);
    EXPECT_EQ(g->getHotPointOffset().x, 10);

    // Moved away (as into a container): the new graphic stands at the home point.
    g->setProperty("graphicID", "8");
    EXPECT_EQ(rect(*g->getBounds()), "200,50,216,62");
    EXPECT_EQ(g->getTrinket(1)->getZ(), 1);
    // An id that cannot be loaded still removes the old graphic, leaving the slot empty.
    g->setProperty("graphicID", "99");
    EXPECT_EQ(g->getTrinket(1), nullptr);

    auto* t =
        answer<RGraphicTextAnswer>("RGraphicTextAnswer", "100", "100", "1", "7", "Hi", "a", "1");
    ASSERT_TRUE(t);
    t->setPosition(150, 150);
    // Taken after the move to 150, 150. The new graphic goes back to 100, 100 while the label
    // stays, so the two come apart.
    const std::int32_t anchor = t->getLabel()->getAnchorX();
    t->setProperty("graphicID", "8");
    EXPECT_EQ(rect(*t->getTrinket(1)->getBounds()), "100,100,116,112");
    EXPECT_EQ(t->getLabel()->getAnchorX(), anchor) << "the label is not moved";

    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "8", "B", "6", "pair", "9");
    d->setProperty("graphic2ID", "7");
    // Graphic 2 returns to its own starting point, not to the answer's home point of 250, 80.
    EXPECT_EQ(rect(*d->getTrinket(2)->getBounds()), "250,120,258,126");
}

TEST_F(GraphicAnswers, LabelOffsetsAndLayers) {
    auto* t =
        answer<RGraphicTextAnswer>("RGraphicTextAnswer", "100", "100", "1", "7", "Hi", "a", "1");
    ASSERT_TRUE(t);
    const std::int32_t x = t->getLabel()->getAnchorX(), y = t->getLabel()->getAnchorY();
    // The offset is absolute, measured from the label's first place. Setting 5 a second time is a
    // move of 0, not another 5.
    t->setProperty("textOffsetX", "5");
    t->setProperty("textOffsetX", "5");
    EXPECT_EQ(t->getLabel()->getAnchorX(), x + 5) << "moved once";
    t->setProperty("textOffsetY", "-2");
    EXPECT_EQ(t->getLabel()->getAnchorY(), y - 2);
    EXPECT_EQ(get(t, "textOffsetX"), "5");
    EXPECT_EQ(get(t, "textOffsetY"), "-2");
    t->setProperty("text", "a much longer label");
    EXPECT_EQ(get(t, "text"), "a much longer label");
    // The label is centred on x = 104, so longer text grows to both sides and passes the graphic's
    // left edge at 100.
    EXPECT_LT(t->getBounds()->left, 100) << "the bounds take the wider label in";

    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "8", "B", "6", "pair", "9");
    const std::int32_t x2 = d->getLabel(2)->getAnchorX();
    d->setProperty("text2OffsetX", "7");
    d->setProperty("text2OffsetX", "7");
    EXPECT_EQ(d->getLabel(2)->getAnchorX(), x2 + 7);
    EXPECT_EQ(get(d, "text2OffsetX"), "7");
    EXPECT_EQ(get(d, "text1OffsetX"), "0");

    // The layer is 6 + 3 = 9, and label 1 follows one above at 10.
    d->setProperty("graphic1OffsetZ", "3");
    EXPECT_EQ(get(d, "graphic1OffsetZ"), "3");
    EXPECT_EQ(d->getTrinket(1)->getZ(), 9);
    EXPECT_EQ(d->getTrinket(3)->getZ(), 10) << "label 1 stays above graphic 1";
    d->setProperty("graphic2OffsetZ", "-2");
    // Index 4 is label 2, which keeps one above its graphic: -2 + 1.
    EXPECT_EQ(d->layerOffsetOf(4), -1);
    EXPECT_EQ(get(d, "graphic2OffsetZ"), "-2");
}

TEST_F(GraphicAnswers, FontsAndColours) {
    auto* t =
        answer<RGraphicTextAnswer>("RGraphicTextAnswer", "100", "100", "1", "7", "Hi", "a", "1");
    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "8", "B", "6", "pair", "9");
    ASSERT_TRUE(t && d);
    EXPECT_EQ(t->getFont(), nullptr) << "none until one is set";

    // A numeric first argument is a font id with the colour after it; further down, a name picks a
    // font by name instead.
    call(t, "setFont", {"20", "3"});
    QZFont* nfnt = t->getFont();
    ASSERT_TRUE(nfnt);
    EXPECT_EQ(FontFactory::findRecord(nfnt)->kind, FontFactory::kNFNT);
    EXPECT_EQ(FontFactory::findRecord(nfnt)->id, kFontID);
    EXPECT_EQ(t->getLabel()->getFont(), nfnt);
    EXPECT_EQ(t->getLabel()->getColorIndex(), 3);
    EXPECT_EQ(get(t, "textColorIndex"), "3");
    EXPECT_EQ(uses(nfnt), 2) << "the answer's use and the label's";

    // The font already held: taken again before the old use goes, so it survives.
    t->setFont(nfnt, 5);
    EXPECT_EQ(uses(nfnt), 2);
    EXPECT_EQ(t->getLabel()->getColorIndex(), 5);

    call(d, "setFont", {"20"});
    EXPECT_EQ(d->getFont(), nfnt);
    EXPECT_EQ(d->getLabel(1)->getFont(), nfnt);
    EXPECT_EQ(d->getLabel(2)->getColorIndex(), 0) << "a missing colour reads 0";
    // The two uses of the first answer plus three here: the answer itself and its two labels.
    EXPECT_EQ(uses(nfnt), 5);

    call(t, "setFont", {"Arial", "1", "12"});
    EXPECT_NE(t->getFont(), nfnt);
    EXPECT_EQ(t->getLabel()->getFont(), t->getFont());
    // The form with a name carries no colour, so the earlier 5 becomes 0.
    EXPECT_EQ(t->getTextColorIndex(), 0);
    // The first answer and its label have let go of the font: 5 - 2.
    EXPECT_EQ(uses(nfnt), 3);

    t->setProperty("textColorIndex", "7");
    EXPECT_EQ(t->getLabel()->getColorIndex(), 7);
    d->setProperty("textColorIndex", "8");
    EXPECT_EQ(d->getLabel(1)->getColorIndex(), 8);
    EXPECT_EQ(d->getLabel(2)->getColorIndex(), 8);

    // Every use goes back with the answers.
    owned.clear();
    // The second answer held the last three uses, and the record goes with the last of them.
    EXPECT_EQ(FontFactory::findRecord(nfnt), nullptr);
}

TEST_F(GraphicAnswers, PlayingAndStoppingGraphics) {
    auto* g = answer<RGraphicAnswer>("RGraphicAnswer", "100", "50", "1", "7", "a", "1");
    ASSERT_TRUE(g);
    QZAnimation* a = anim(g->getTrinket(1));
    call(g, "stopAnimation", {});
    EXPECT_EQ(a->getState(), kQZAnimWaiting);
    call(g, "playAnimation", {});
    EXPECT_EQ(a->getState(), kQZAnimPlaying);
    EXPECT_EQ(a->loopCount, -1);

    auto* d = answer<RDoubleGraphicTextAnswer>("RDoubleGraphicTextAnswer", "300", "80", "7", "A",
                                               "250", "120", "8", "B", "6", "pair", "9");
    ASSERT_TRUE(d);
    QZAnimation* a1 = anim(d->getTrinket(1));
    QZAnimation* a2 = anim(d->getTrinket(2));
    // The fields one and two say which graphics a call with these arguments acts on.
    struct Case {
        std::vector<std::string> args;
        bool one, two;
    };
    // With two arguments, text that is not empty selects its graphic whatever it says, so even "0"
    // does. A single "0" selects neither and a single "1" the first; no arguments select nothing.
    const Case cases[] = {
        {{"0", "0"}, true, true}, {{"0"}, false, false}, {{"1"}, true, false},
        {{"", "0"}, false, true}, {{}, false, false},    {{"x", "y"}, true, true},
    };
    for (const Case& c : cases) {
        // Both graphics start in the opposite state, so a graphic the call should leave alone is
        // caught if it changes.
        d->stopAnimations(1, 1);
        call(d, "playAnimations", c.args);
        EXPECT_EQ(a1->getState() == kQZAnimPlaying, c.one) << c.args.size();
        EXPECT_EQ(a2->getState() == kQZAnimPlaying, c.two) << c.args.size();
        d->playAnimations(1, 1);
        call(d, "stopAnimations", c.args);
        EXPECT_EQ(a1->getState() == kQZAnimWaiting, c.one) << c.args.size();
        EXPECT_EQ(a2->getState() == kQZAnimWaiting, c.two) << c.args.size();
    }
}

TEST_F(GraphicAnswers, ReplacingAPaletteEntryRecoloursEveryFrame) {
    auto* g = answer<RGraphicAnswer>("RGraphicAnswer", "100", "50", "1", "7", "a", "1");
    auto* other = answer<RGraphicAnswer>("RGraphicAnswer", "200", "50", "1", "7", "a", "1");
    ASSERT_TRUE(g && other);
    // Stopped, so that the window updates in pixel() do not move either animation on to its other
    // frame.
    g->stopAnimation();
    other->stopAnimation();
    call(g, "replacePaletteEntry", {"20", "44"});
    call(g, "replacePaletteEntry", {"21", "45"});
    // Redraws the window and reads one pixel as a palette index. The screen is addressed in screen
    // coordinates, so the client origin is added to x and y.
    auto pixel = [&](int x, int y) {
        window->update();
        window->update();
        win::POINT o{0, 0};
        win::ClientToScreen(window->getWindowRef(), &o);
        return int(win::screen().row(o.y + y)[o.x + x]);
    };
    EXPECT_EQ(pixel(103, 53), 44);
    anim(g->getTrinket(1))->setFrame(2, 1); // the second frame entry
    // Index 21 was replaced while the first frame was showing, so the change must reach frames
    // that are not on display.
    EXPECT_EQ(pixel(103, 53), 45);
    EXPECT_EQ(pixel(203, 53), 20) << "another answer of the same resource keeps its colours";
}

} // namespace
