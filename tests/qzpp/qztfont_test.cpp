// TrueType fonts from a font file: loaded for this process only, found by their exact family
// name, measured and drawn; the file is neither registered elsewhere nor deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "drawingapp.h"
#include "qzcanvas.h"
#include "qzfont.h"
#include "ttffix.h"

namespace {

namespace fs = std::filesystem;

TEST(QZTTFont, AFontFileIsLoadedForThisProcessOnly) {
    const fs::path dir = fs::path(testing::TempDir()) / ("qztfont-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fixtures::Bytes ttf = fixtures::writeTtf(fixtures::sampleTtf());
    {
        std::ofstream out(dir / "brivalbox.ttf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(ttf.data()), std::streamsize(ttf.size()));
    }
    EXPECT_FALSE(QZTTFont::isInstalled("Brival Box"));
    {
        QZTTFont f("Brival Box", "brivalbox", dir.c_str(), nullptr);
        ASSERT_STREQ(f.getName(), "Brival Box");
        EXPECT_TRUE(QZTTFont::isInstalled("Brival Box"));
        EXPECT_FALSE(QZTTFont::isInstalled("brival box"));
        // 16 pixels to the em: the face's Windows ascent 0.8 em and descent 0.2 em.
        EXPECT_EQ(f.getAscent(), 13);
        EXPECT_EQ(f.getDescent(), 4);
        const std::int32_t advance = f.getWidth("A");
        EXPECT_GE(advance, 9);
        EXPECT_LE(advance, 10);
        EXPECT_EQ(f.getWidth("AzA"), 3 * advance);

        // Every glyph is a filled box standing on the baseline.
        QZMemCanvas m(40, 30, 8, 0);
        m.setBkgdColor(QZColor(0));
        m.setFont(&f);
        m.setTextColor(QZColor(249));
        m.drawText(10, 20, "A");
        void* v = nullptr;
        std::int32_t pitch = 0;
        ASSERT_TRUE(m.lock(v, pitch));
        const auto* p = static_cast<const std::uint8_t*>(v);
        int left = 40, right = -1, top = 30, bottom = -1, inked = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (p[y * pitch + x] != 0) {
                    ASSERT_EQ(p[y * pitch + x], 249);
                    ++inked;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        m.unlock();
        EXPECT_EQ(inked, (right - left + 1) * (bottom - top + 1));
        EXPECT_EQ(bottom, 19);
        EXPECT_GE(bottom - top + 1, 11);
        EXPECT_LE(bottom - top + 1, 12);
        EXPECT_GE(left, 11);
        EXPECT_LE(right, 18);
        const QZRect b = f.getTextBounds("A");
        EXPECT_GE(left, 10 + b.left);
        EXPECT_LT(right, 10 + b.right);
    }
    // Nothing was made beside the font file, and the file stays.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename(), "brivalbox.ttf");
        ++files;
    }
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
}

TEST(QZTTFont, AMissingFontFileInstallsNothing) {
    QZTTFont f("Brival Missing", "no-such-file", "/nonexistent-dir", nullptr);
    EXPECT_EQ(f.getName(), nullptr);
    EXPECT_FALSE(QZTTFont::isInstalled("Brival Missing"));
    EXPECT_GT(f.getWidth("abc"), 0); // the system picks a face
}

} // namespace
