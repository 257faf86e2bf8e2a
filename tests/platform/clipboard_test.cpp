// The text clipboard over the host's, and the global memory blocks that carry its data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/clipboard.h"
#include "win/headless.h"
#include "win/user.h"

using namespace win;

namespace {

// The caller gets an unlocked block ready to hand to SetClipboardData. Its size is the text's
// length plus one, so the closing NUL goes along: "x" makes a block of 2 bytes.
HGLOBAL textBlock(const char* text) {
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(b), text, std::strlen(text) + 1);
    GlobalUnlock(b);
    return b;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &useHeadlessHost();
        host->setClipboardText("");
        // Made-up handle values, with no window behind them: the clipboard calls here need only
        // two owners that differ from each other and from null.
        a = reinterpret_cast<HWND>(0x10);
        b = reinterpret_cast<HWND>(0x20);
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the clipboard open. Closing until the
        // call reports that nothing is open keeps that from reaching the next test.
        while (CloseClipboard()) {
        }
    }
    HeadlessHost* host = nullptr;
    HWND a = nullptr, b = nullptr;
};

TEST_F(ClipboardTest, GlobalBlocks) {
    HGLOBAL g = GlobalAlloc(GHND, 10);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GlobalSize(g), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(g));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0) << "zeroed";
    // GlobalUnlock returns FALSE once the lock count is at zero, so the unlock that pairs with the
    // single lock gives FALSE, just as one without a lock does.
    EXPECT_FALSE(GlobalUnlock(g)) << "no lock is left";
    EXPECT_FALSE(GlobalUnlock(g)) << "not locked";
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(GlobalLock(g), nullptr) << "a freed block is no block";
    // GlobalFree answers null on success and the handle itself on failure, so freeing twice gives
    // g back.
    EXPECT_EQ(GlobalFree(g), g);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST_F(ClipboardTest, TextGoesToTheHostAndComesBack) {
    EXPECT_FALSE(EmptyClipboard()) << "not open";
    EXPECT_EQ(SetClipboardData(CF_TEXT, textBlock("x")), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b)) << "one window at a time";
    // The owner may open it again. This does not nest: after both opens one CloseClipboard closes
    // it, and the second one below fails.
    EXPECT_TRUE(OpenClipboard(a));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "empty";
    HGLOBAL data = textBlock("Olá\r\nmundo");
    EXPECT_EQ(SetClipboardData(CF_TEXT, data), data);
    EXPECT_EQ(SetClipboardData(2, textBlock("bitmap")), nullptr) << "text only";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(host->clipboardText(), "Olá\r\nmundo");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "closed";
    // Stands for a copy made in another program: the next read must give this text and not the
    // block set earlier.
    host->setClipboardText("de fora");
    ASSERT_TRUE(OpenClipboard(b));
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(reinterpret_cast<HGLOBAL>(got))), "de fora");
    GlobalUnlock(reinterpret_cast<HGLOBAL>(got));
    EXPECT_EQ(GetClipboardData(1234), nullptr);
    EXPECT_TRUE(CloseClipboard());
    // A block without a NUL is read to its end.
    HGLOBAL raw = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(raw), "abc", 3);
    GlobalUnlock(raw);
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, raw);
    CloseClipboard();
    EXPECT_EQ(host->clipboardText(), "abc");
}

} // namespace
