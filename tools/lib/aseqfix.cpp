// The animation resource writer, its manifest reader and its mutations.
#include "aseqfix.h"

#include <algorithm>
#include <sstream>

#include "manifest.h"

namespace fixtures {

namespace {

// Turns an animation description into resource bytes, reads such a description from manifest text,
// and breaks finished resources for tests. The build encodes the frames first, because their
// offsets stand in a table ahead of them, then writes header, offset table, registration records,
// sequences and frames. While doing so it notes where the parts begin. The mutations patch bytes
// at those noted places, so they need the layout that came from building the same bytes.
struct Writer {
    Bytes& out;
    bool big;
    void u8(std::uint8_t v) { out.push_back(v); }
    void i16(std::int32_t v) {
        // The conversion wraps, so -1 is written as 0xFFFF and a larger number keeps its low 16
        // bits.
        const auto u = static_cast<std::uint16_t>(v);
        if (big) {
            u8(std::uint8_t(u >> 8));
            u8(std::uint8_t(u));
        } else {
            u8(std::uint8_t(u));
            u8(std::uint8_t(u >> 8));
        }
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(std::uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i)));
    }
};

// Values from -2047 (4095) to 2048 each get a code of their own in 12 bits; -2048 would wrap to 0,
// which is why the manifest reader stops at -2047.
std::uint16_t reg12(int v) {
    // 2048 - value for negatives: -1 is 2049.
    if (v < 0)
        return static_cast<std::uint16_t>((2048 - v) & 0xFFF);
    return static_cast<std::uint16_t>(v & 0xFFF);
}

// Little-endian whatever the resource's own order is; the caller makes sure that two bytes exist
// at the offset.
void putLE16(Bytes& b, std::size_t at, std::int32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(static_cast<std::uint32_t>(v) >> 8);
}
// The cast brings the sign back: the bytes FF FF read as -1, which the search for end entries
// relies on.
std::int16_t getLE16(const Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

} // namespace

void setAseqRegistration(AseqAnimation& a, int x, int y, int z) {
    // The low bytes come first and the two high nibbles share the third byte, x in the lower half:
    // x = -1 (0x801) and y = 300 (0x12C) give 01 2C 18.
    const std::uint16_t rx = reg12(x), ry = reg12(y);
    a.registration[0] = std::uint8_t(rx & 0xFF);
    a.registration[1] = std::uint8_t(ry & 0xFF);
    a.registration[2] = std::uint8_t((rx >> 8) | ((ry >> 8) << 4));
    a.registration[3] = std::uint8_t(z);
}

// A skip is 00 and a count, a run is FF, the index and a count, a literal is its count and the
// pixels. With transparent index 0 the row 0 0 5 5 5 7 becomes 00 02 FF 05 03 01 07.
Bytes encodeAseqRow(const std::uint8_t* row, int width, int transparent) {
    Bytes out;
    int i = 0;
    // A run code takes three bytes, so two equal pixels are left to a literal. The width test
    // keeps the look ahead inside the row.
    auto runAt = [&](int k) {
        return k + 2 < width && row[k] == row[k + 1] && row[k] == row[k + 2];
    };
    while (i < width) {
        // Tested before runs, so transparent pixels become skips however few they are. A
        // transparent index of -1 equals no byte, so an opaque row has no skips.
        if (row[i] == transparent) {
            int n = 0;
            while (i < width && row[i] == transparent && n < 255)
                ++i, ++n;
            out.push_back(0x00);
            out.push_back(std::uint8_t(n));
        } else if (runAt(i)) {
            const std::uint8_t c = row[i];
            int n = 0;
            while (i < width && row[i] == c && n < 255)
                ++i, ++n;
            out.insert(out.end(), {0xFF, c, std::uint8_t(n)});
        } else {
            // The count's place is held here and filled in once the length is known. It stays
            // between 1 and 254, because 0 would read as a skip and 255 as a run.
            const std::size_t head = out.size();
            out.push_back(0);
            int n = 0;
            while (i < width && row[i] != transparent && !runAt(i) && n < 254) {
                out.push_back(row[i]);
                ++i, ++n;
            }
            out[head] = std::uint8_t(n);
        }
    }
    return out;
}

Bytes encodeAseqFrame(const AseqFrame& f) {
    // Ready-made codes win over the pixels, whatever width and height say.
    if (!f.codes.empty())
        return f.codes;
    Bytes out;
    for (int r = 0; r < f.height; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * std::max<int>(f.width, 0);
        // A row that is not wholly in the pixels ends the coding. A negative width ends it too,
        // since it becomes a huge number in this unsigned sum.
        if (at + f.width > f.pixels.size())
            break;
        Bytes row = encodeAseqRow(f.pixels.data() + at, f.width, f.transparent);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

AseqFrame aseqFrame(int width, int height, std::vector<std::uint8_t> pixels, int transparent) {
    AseqFrame f;
    f.width = static_cast<std::int16_t>(width);
    f.height = static_cast<std::int16_t>(height);
    f.pixels = std::move(pixels);
    // Pixels missing from the list become index 0 and surplus ones are cut; a negative size leaves
    // none.
    f.pixels.resize(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0));
    f.transparent = transparent;
    return f;
}

AseqFrame aseqSolidFrame(int width, int height, std::uint8_t index) {
    // The -1 makes the frame opaque, so a solid frame of index 0 is coded as runs and not as
    // skips.
    return aseqFrame(width, height,
                     std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, index),
                     -1);
}

AseqEntry aseqShow(std::int16_t frame, std::int16_t dx, std::int16_t dy, std::int16_t delay) {
    return AseqEntry{dx, dy, frame, delay};
}

AseqEntry aseqCommand(std::int16_t command, std::int16_t value) {
    // A command uses the same four numbers as a shown frame: its code sits in the frame field and
    // its value in the delay field, so sound 12 is 0, 0, -101, 12.
    return AseqEntry{0, 0, command, value};
}

Bytes buildAseq(const AseqAnimation& a, AseqLayout* layout) {
    Bytes out;
    Writer w{out, a.bigEndian};
    AseqLayout lay;
    const auto sc = static_cast<std::int32_t>(a.sequences.size());
    const auto fc = static_cast<std::int32_t>(a.frames.size());
    w.i16(sc);
    w.i16(fc);
    w.u8(a.framesPerSecond);
    w.u8(a.bigEndian ? 1 : 0);
    // These four bytes bring the header to 10, the offset where the layout expects the offset
    // table.
    w.u32(0);
    std::vector<Bytes> frames;
    std::vector<std::uint32_t> offsets;
    // Offsets count from the start of the frame area, not of the resource: if the first frame has
    // 9 bytes of codes after its 6 header bytes, the second is at 15.
    std::uint32_t at = 0;
    for (const AseqFrame& f : a.frames) {
        Bytes b;
        Writer fw{b, a.bigEndian};
        // This leading word puts the width at byte 2, the height at 4 and the codes at 6 of a
        // frame; mutateAseq counts on these places.
        fw.i16(0);
        fw.i16(f.width);
        fw.i16(f.height);
        Bytes codes = encodeAseqFrame(f);
        b.insert(b.end(), codes.begin(), codes.end());
        offsets.push_back(at);
        at += static_cast<std::uint32_t>(b.size());
        frames.push_back(std::move(b));
    }
    // Given offsets replace the computed ones in the table as they are; the frames are then placed
    // to match below.
    const std::vector<std::uint32_t>& table = a.frameOffsets.empty() ? offsets : a.frameOffsets;
    lay.offsetTable = out.size();
    for (std::int32_t i = 0; i < fc; ++i)
        w.u32(i < static_cast<std::int32_t>(table.size()) ? table[i] : 0);
    lay.registration = out.size();
    // One record of four bytes for each sequence, but only the first carries the registration; the
    // others are zero.
    for (std::int32_t i = 0; i < sc; ++i)
        for (int k = 0; k < 4; ++k)
            w.u8(i == 0 ? a.registration[k] : 0);
    for (const auto& seq : a.sequences) {
        lay.sequences.push_back(out.size());
        w.i16(static_cast<std::int32_t>(seq.size()));
        for (const AseqEntry& e : seq) {
            w.i16(e.dx);
            w.i16(e.dy);
            w.i16(e.frame);
            w.i16(e.delay);
        }
    }
    lay.frameArea = out.size();
    if (a.frameOffsets.empty()) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            lay.frames.push_back(out.size());
            out.insert(out.end(), frames[i].begin(), frames[i].end());
        }
    } else {
        // Frames placed where the table says; gaps stay 0.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const std::size_t pos = lay.frameArea + a.frameOffsets[i];
            // The buffer only grows, because a later frame may be placed ahead of an earlier one.
            // Where two overlap, the later frame overwrites the bytes.
            if (out.size() < pos + frames[i].size())
                out.resize(pos + frames[i].size());
            std::copy(frames[i].begin(), frames[i].end(), out.begin() + pos);
            lay.frames.push_back(pos);
        }
    }
    if (layout)
        *layout = lay;
    return out;
}

bool parseAseqManifest(const std::string& text, AseqAnimation& out, std::string& error) {
    ManifestLines lines(text);
    // Filled here and moved to the caller's object only at the end, so a failed parse leaves that
    // object as it was.
    AseqAnimation a;
    std::string line;
    int transparent = 0;
    // Points into a.sequences and is set again after each new sequence, since growing that vector
    // can move its elements.
    std::vector<AseqEntry>* seq = nullptr;
    while (lines.next(line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        // Reads the numbers in order and stops at the first one missing or malformed. The range
        // checks come after it in each condition, so they see only values that were read.
        auto need = [&](std::initializer_list<long*> vs) {
            for (long* v : vs)
                if (!(words >> *v))
                    return false;
            return true;
        };
        long v1 = 0, v2 = 0, v3 = 0, v4 = 0;
        if (word == "fps") {
            if (!need({&v1}) || v1 < 0 || v1 > 255)
                return lines.fail(error, "fps needs 0..255");
            a.framesPerSecond = std::uint8_t(v1);
        } else if (word == "bigendian") {
            a.bigEndian = true;
        } else if (word == "registration") {
            if (!need({&v1, &v2, &v3}) || v1 < -2047 || v1 > 2048 || v2 < -2047 || v2 > 2048 ||
                v3 < 0 || v3 > 255)
                return lines.fail(error, "registration needs X Y (-2047..2048) and Z (0..255)");
            setAseqRegistration(a, int(v1), int(v2), int(v3));
        } else if (word == "transparent") {
            if (!need({&v1}) || v1 < 0 || v1 > 255)
                return lines.fail(error, "transparent needs 0..255");
            transparent = int(v1);
        } else if (word == "opaque") {
            transparent = -1;
        } else if (word == "frame" || word == "fill") {
            if (!need({&v1, &v2}) || v1 < 0 || v2 < 0 || v1 > 4096 || v2 > 4096)
                return lines.fail(error, word + " needs W and H (0..4096)");
            std::vector<std::uint8_t> px;
            if (word == "fill") {
                if (!need({&v3}) || v3 < 0 || v3 > 255)
                    return lines.fail(error, "fill needs an index 0..255");
                px.assign(static_cast<std::size_t>(v1 * v2), std::uint8_t(v3));
            } else {
                // The rows are taken from the same line reader, so the outer loop goes on with the
                // line after the last row.
                for (long r = 0; r < v2; ++r) {
                    std::string rowText;
                    if (!lines.next(rowText))
                        return lines.fail(error, "frame rows missing");
                    std::istringstream rw(rowText);
                    for (long c = 0; c < v1; ++c) {
                        long p = 0;
                        if (!(rw >> p) || p < 0 || p > 255)
                            return lines.fail(error, "a row needs W indices 0..255");
                        px.push_back(std::uint8_t(p));
                    }
                }
            }
            a.frames.push_back(aseqFrame(int(v1), int(v2), std::move(px), transparent));
        } else if (word == "sequence") {
            a.sequences.emplace_back();
            seq = &a.sequences.back();
        } else if (!seq) {
            // Entry statements count as unknown until a sequence has been started, which keeps the
            // pointer from being used while null.
            return lines.fail(error, "unknown statement '" + word + "'");
        } else if (word == "show") {
            if (!need({&v1}))
                return lines.fail(error, "show needs a frame");
            // Optional numbers keep 0 when absent: "show 3 5" shows frame 3 with dx 5, dy 0 and
            // delay 0.
            words >> v2 >> v3 >> v4;
            seq->push_back(
                aseqShow(std::int16_t(v1), std::int16_t(v2), std::int16_t(v3), std::int16_t(v4)));
        } else if (word == "end" || word == "loop" || word == "pause") {
            seq->push_back(aseqCommand(word == "end"    ? kAseqEnd
                                       : word == "loop" ? kAseqLoop
                                                        : kAseqPause));
        } else if (word == "sound") {
            if (!need({&v1}))
                return lines.fail(error, "sound needs an id");
            seq->push_back(aseqCommand(kAseqSound, std::int16_t(v1)));
        } else if (word == "special") {
            // The upper limit is -500 itself and the lower one is the smallest 16-bit value, so
            // the cast below loses nothing.
            if (!need({&v1}) || v1 > kAseqSpecial || v1 < -32768)
                return lines.fail(error, "special needs a value of -500 or below");
            seq->push_back(aseqCommand(std::int16_t(v1)));
        } else if (word == "command") {
            if (!need({&v1}) || v1 < -32768 || v1 > 32767)
                return lines.fail(error, "command needs a value");
            words >> v2;
            seq->push_back(aseqCommand(std::int16_t(v1), std::int16_t(v2)));
        } else {
            return lines.fail(error, "unknown statement '" + word + "'");
        }
    }
    // A manifest without frames passes, one without a sequence does not.
    if (a.sequences.empty())
        return lines.fail(error, "no sequence");
    out = std::move(a);
    return true;
}

bool mutateAseq(Bytes& b, const AseqLayout& lay, AseqMutation m) {
    // Skips the entry count (2 bytes), n entries of 8 bytes, and dx and dy of the wanted one:
    // entry 1 has its frame at seqAt + 14.
    auto entryFrame = [&](std::size_t seqAt, std::int16_t n) { return seqAt + 2 + 8 * n + 4; };
    switch (m) {
    case AseqMutation::NoEndEntry:
    case AseqMutation::FrameOutOfRange: {
        if (lay.sequences.empty())
            return false;
        const std::size_t s = lay.sequences[0];
        const std::int16_t n = getLE16(b, s);
        const std::int16_t fc = getLE16(b, 2);
        // Only the first match is changed. An end entry becomes a show of frame 0; a frame entry
        // gets the frame count, which with frames 0 to 2 is 3, the first number past them.
        for (std::int16_t i = 0; i < n; ++i) {
            const std::size_t at = entryFrame(s, i);
            const std::int16_t f = getLE16(b, at);
            if (m == AseqMutation::NoEndEntry && f == kAseqEnd) {
                putLE16(b, at, 0);
                return true;
            }
            if (m == AseqMutation::FrameOutOfRange && f >= 0) {
                putLE16(b, at, fc);
                return true;
            }
        }
        return false;
    }
    case AseqMutation::ShortRow:
    case AseqMutation::LongRow: {
        if (lay.frames.empty() || lay.frames[0] + 7 >= b.size())
            return false;
        const std::size_t code = lay.frames[0] + 6;
        // A skip has its count in the second byte, a run in the third.
        std::uint8_t& count = b[code] == 0x00   ? b[code + 1]
                              : b[code] == 0xFF ? b[code + 2]
                                                : b[code];
        if (b[code] != 0x00 && b[code] != 0xFF)
            return false; // a literal's count is also its length
        if (m == AseqMutation::ShortRow) {
            // A count of 0 or 255 cannot take the step without wrapping round to the other end, so
            // it is reported as nothing to break.
            if (count == 0)
                return false;
            --count;
        } else {
            if (count == 0xFF)
                return false;
            ++count;
        }
        return true;
    }
    case AseqMutation::FrameOffsetPastEnd:
        if (lay.frames.empty())
            return false;
        // Little-endian 0x000FFFF0, an offset of 1048560 from the frame area.
        b[lay.offsetTable] = 0xF0;
        b[lay.offsetTable + 1] = 0xFF;
        b[lay.offsetTable + 2] = 0x0F;
        b[lay.offsetTable + 3] = 0;
        return true;
    case AseqMutation::HugeSequenceCount:
        // Only the count changes and no data is added, so it claims 32767 sequences, the most a
        // signed 16-bit number holds.
        putLE16(b, 0, 0x7FFF);
        return true;
    case AseqMutation::HugeFrameCount:
        putLE16(b, 2, 0x7FFF);
        return true;
    case AseqMutation::NegativeCounts:
        putLE16(b, 0, -1);
        return true;
    case AseqMutation::ZeroSequences:
        putLE16(b, 0, 0);
        return true;
    case AseqMutation::HugeEntryCount:
        if (lay.sequences.empty())
            return false;
        putLE16(b, lay.sequences[0], 0x7FFF);
        return true;
    case AseqMutation::NegativeSize:
        if (lay.frames.empty())
            return false;
        // The width follows the frame's leading word; -5 is stored as FB FF.
        putLE16(b, lay.frames[0] + 2, -5);
        return true;
    }
    return false;
}

} // namespace fixtures
