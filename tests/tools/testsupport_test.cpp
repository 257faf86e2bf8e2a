// The shared test support: a comparison that misses a difference would let every picture
// test pass, and a tree that leaves files or the current folder behind would leak into others.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image.h"
#include "temptree.h"

namespace {

TEST(TestSupport, PixelDifferenceNamesTheFirstPixelAndTheCount) {
    std::vector<std::uint8_t> a(4 * 3, 7), b(4 * 3, 7);
    const PixelGrid ga{a.data(), 4, 3, 4};
    const PixelGrid gb{b.data(), 4, 3, 4};
    EXPECT_EQ(pixelDifference(ga, gb), "");
    b[1 * 4 + 2] = 9;
    b[2 * 4 + 3] = 1;
    EXPECT_EQ(pixelDifference(ga, gb), "pixel (2, 1): 7, wanted 9 (2 pixels differ)");
    EXPECT_EQ(pixelDifference(ga, PixelGrid{b.data(), 3, 4, 3}), "size 4x3, wanted 3x4");
    // The stride is honoured: the bytes past the width are not compared.
    std::vector<std::uint8_t> wide(6 * 3, 7);
    wide[4] = wide[5] = 0;
    EXPECT_EQ(pixelDifference(PixelGrid{wide.data(), 4, 3, 6}, ga), "");

    RgbImage x{1, 1, {1, 2, 3}}, y{1, 1, {1, 2, 4}};
    EXPECT_EQ(pixelDifference(x, y),
              "pixel (0, 0): rgb(1, 2, 3), wanted rgb(1, 2, 4) (1 pixel differs)");
    RgbImage none;
    EXPECT_FALSE(readPng("/nonexistent/picture.png", none));
    EXPECT_EQ(none.width, 0);
}

TEST(TestSupport, TreesAreRemovedAndRestoreTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::string root;
    {
        FileTree tree;
        root = tree.root();
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root));
        tree.write("a/b.bin", std::vector<std::uint8_t>{1, 2});
        tree.write("c.txt", "text");
        EXPECT_EQ(tree.read("a/b.bin"), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_EQ(tree.readText("c.txt"), "text");
        EXPECT_EQ(windowsPath("/tmp/x/a"), "C:\\tmp\\x\\a");
        EXPECT_EQ(tree.win("a"), windowsPath(root + "/a"));
        tree.remove("c.txt");
        EXPECT_FALSE(tree.exists("c.txt"));
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_FALSE(std::filesystem::exists(root));
}

} // namespace
