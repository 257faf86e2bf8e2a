// The animation resource writer: its manifest, both byte orders and the plain row coder.
#include <gtest/gtest.h>

#include "aseqfix.h"

using namespace fixtures;

namespace {

// Builds the same animation from manifest text and from the structures and expects identical
// bytes, then checks chosen fields against values worked out by hand. Further tests hold the
// parser's error messages to the line they name and compare a big-endian resource with its
// little-endian twin. AseqLayout, filled by buildAseq, supplies the offsets of frames and
// sequences, so the tests need not compute them.
TEST(AseqManifest, DescribesWhatTheStructuresDo) {
    const char* text = "# a test animation\n"
                       "fps 0\n"
                       "registration -1 2048 5\n"
                       "transparent 9\n"
                       "frame 3 2\n"
                       "9 1 1\n"
                       "4 4 4\n"
                       "opaque\n"
                       "fill 2 1 9\n"
                       "sequence\n"
                       "show 0 1 -2 40\n"
                       "sound 12\n"
                       "pause\n"
                       "special -501\n"
                       "loop\n"
                       "end\n";
    AseqAnimation m;
    std::string error;
    ASSERT_TRUE(parseAseqManifest(text, m, error)) << error;
    AseqAnimation a;
    a.framesPerSecond = 0;
    setAseqRegistration(a, -1, 2048, 5);
    // With 9 transparent, the row 9 1 1 is coded as a skip of one pixel (00 01) and two literal
    // pixels (02 01 01). The row 4 4 4 becomes a run: FF, the value 4, the length 3.
    a.frames.push_back(aseqFrame(3, 2, {9, 1, 1, 4, 4, 4}, 9));
    // -1 stands for the manifest's "opaque": no index is transparent, so the two 9s are stored as
    // literal pixels, not skipped.
    a.frames.push_back(aseqFrame(2, 1, {9, 9}, -1));
    a.sequences.push_back({aseqShow(0, 1, -2, 40), aseqCommand(kAseqSound, 12),
                           aseqCommand(kAseqPause), aseqCommand(-501), aseqCommand(kAseqLoop),
                           aseqCommand(kAseqEnd)});
    // The built bytes are compared, not the structures, so a difference counts only if it reaches
    // the resource.
    EXPECT_EQ(buildAseq(m), buildAseq(a));
    AseqLayout lay;
    const Bytes b = buildAseq(a, &lay);
    EXPECT_EQ(lay.registration, 18u);
    // 2049 is 0x801 and 2048 is 0x800. Their low bytes 01 and 00 come first, the two high nibbles
    // share the third byte, 0x88, and the 5 follows.
    EXPECT_EQ(Bytes(b.begin() + 18, b.begin() + 22), (Bytes{0x01, 0x00, 0x88, 5}))
        << "x 2049, y 2048";
    // Frame 0: {00 01}{02 01 01}, {FF 04 03}; frame 1, opaque: {02 09 09}.
    EXPECT_EQ(Bytes(b.begin() + long(lay.frames[0]), b.end()),
              (Bytes{0, 0, 3, 0, 2, 0, 0x00, 0x01, 0x02, 1, 1, 0xFF,
                     4, 3, 0, 0, 2, 0, 1,    0,    0x02, 9, 9}));
}

TEST(AseqManifest, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"fps 300\nsequence\nend\n", "line 1: fps needs 0..255"},
        {"frame 2 2\n1 1\n", "line 2: frame rows missing"},
        {"frame 2 1\n1 x\nsequence\nend\n", "line 2: a row needs W indices 0..255"},
        {"show 1\n", "line 1: unknown statement 'show'"},
        {"sequence\nspecial -4\n", "line 2: special needs a value of -500 or below"},
        {"fps 10\n", "line 1: no sequence"},
    };
    for (const Case& c : cases) {
        AseqAnimation a;
        std::string error;
        EXPECT_FALSE(parseAseqManifest(c.text, a, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(AseqWriter, BigEndianSwapsNumbersOnly) {
    AseqAnimation a;
    a.frames.push_back(aseqSolidFrame(2, 1, 3));
    // 0x102 and 0x304 have two different bytes each, so a swap shows in the output.
    a.sequences.push_back({aseqShow(0, 0x102, 0, 0x304), aseqCommand(kAseqEnd)});
    const Bytes little = buildAseq(a);
    a.bigEndian = true;
    AseqLayout lay;
    const Bytes big = buildAseq(a, &lay);
    // The order must not change the size; only then can offsets be compared between the two.
    ASSERT_EQ(little.size(), big.size());
    EXPECT_EQ(big[5], 1);
    EXPECT_EQ(little[5], 0);
    // The number 1 at offset 2, high byte first.
    EXPECT_EQ(Bytes(big.begin() + 2, big.begin() + 4), (Bytes{0, 1}));
    EXPECT_EQ(
        Bytes(big.begin() + long(lay.sequences[0]) + 2, big.begin() + long(lay.sequences[0]) + 4),
        (Bytes{0x01, 0x02}));
    // Pixel codes are bytes either way.
    EXPECT_EQ(Bytes(big.end() - 2, big.end()), Bytes(little.end() - 2, little.end()));
}

} // namespace
