/*
 * Reads the players' data file in two passes and prepares the lines that go into it. scanDataFile
 * first lets firstDeparture compare the bytes with the strict format, which yields the verdict and
 * the place of the first mismatch. readGlobals and readPlayers then collect the contents by looser
 * rules, whether or not the file is whole, so a damaged file still yields the players that can be
 * found. The first pass hands the second the end of the global section when it got that far;
 * otherwise playersStart looks for it.
 */
#include "datafile.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kGlobalEnd = "GLOBAL_END";
constexpr std::string_view kPlayerEnd = "PLAYER_END";
constexpr std::string_view kNameLine = "playerName";
// Every player's lines begin so, right after its block.
constexpr std::string_view kNameAnchor = "playerName\n";
// What a reader keeps of a longer line.
constexpr std::size_t kReadLineMax = 1023;

// raw is a view into the scanned bytes, so a Line must not outlive them.
struct Line {
    std::size_t start = 0;
    std::size_t next = 0; // where the next line begins
    std::string_view raw; // without its line feed
    bool feed = false;

    // A NUL is what tells block bytes from text here: the writer's text lines hold none, so a line
    // with one is taken as part of a player's block.
    bool binary() const { return raw.find('\0') != npos; }
    // The line as the reader takes it: one carriage return before the line feed removed,
    // the first 1023 characters kept.
    std::string text() const {
        std::string_view t = raw;
        if (!t.empty() && t.back() == '\r')
            t.remove_suffix(1);
        // The limit is one above kDataLineMax, so a line of the longest written length comes back
        // uncut.
        return std::string(t.substr(0, kReadLineMax));
    }
};

// The line at pos, ending at a line feed or at end.
Line lineAt(std::string_view bytes, std::size_t pos, std::size_t end) {
    Line l;
    l.start = pos;
    // Only the end is cut off, not the front, so the position found is still an offset into bytes.
    // pos must not exceed end.
    std::size_t feed = bytes.substr(0, end).find('\n', pos);
    if (feed == npos) {
        l.raw = bytes.substr(pos, end - pos);
        // Without a feed the next line begins at end, which is what stops the callers' loops.
        l.next = end;
    } else {
        l.raw = bytes.substr(pos, feed - pos);
        l.next = feed + 1;
        l.feed = true;
    }
    return l;
}

// What makes a line one the writer never writes, or the empty text.
std::string lineProblem(const Line& l) {
    if (l.binary())
        return "a NUL byte in a text line";
    if (l.raw.find('\r') != npos)
        return "a carriage return in a text line";
    if (l.raw.size() > kDataLineMax)
        return "a line of " + std::to_string(l.raw.size()) + " characters (at most " +
               std::to_string(kDataLineMax) + ")";
    return {};
}

// A line's text for a report: at most 40 characters, other than printable ASCII as '?'.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative; the cast keeps the range
        // test below meaningful.
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > 40)
        out += "...";
    return out + "\"";
}

// Also true at the very end of the bytes. A carriage return counts only together with the line
// feed after it.
bool onlyLineEndsFrom(std::string_view bytes, std::size_t pos) {
    while (pos < bytes.size()) {
        if (bytes[pos] == '\n')
            ++pos;
        else if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
            pos += 2;
        else
            return false;
    }
    return true;
}

// The first block at or after from whose lines begin with "playerName", or npos.
std::size_t nextBlockFrom(std::string_view bytes, std::size_t from) {
    // The search skips a whole block, since a name line can only follow one. From offset 100 it
    // starts at 3080, and a name line found there means a block at 100; the result is thus never
    // before from.
    std::size_t at = bytes.find(kNameAnchor, from + kPlayerBlockSize);
    return at == npos ? npos : at - kPlayerBlockSize;
}

// An offset of npos means that nothing departs from the format.
struct Departure {
    std::size_t offset = npos;
    std::string what;
};

const char kEndsInLines[] = "the file ends inside a player's lines (PLAYER_END is missing)";
const char kEndsBeforeGlobalEnd[] = "the file ends before GLOBAL_END";
const char kNoFinalFeed[] = "the last line has no line feed";

// Reads the file as the writer writes it, up to its first departure. globalEnd: after the
// GLOBAL_END line when the global section is whole, else npos.
Departure firstDeparture(std::string_view bytes, std::size_t& globalEnd) {
    globalEnd = npos;
    const std::size_t size = bytes.size();
    if (size == 0)
        return {0, "the file is empty"};
    std::size_t pos = 0;
    // Kept to recognise a section with an odd number of lines. After a, 1, b, GLOBAL_END the last
    // line is paired with b as its value, and the mistake only shows when the next name turns out
    // to be binary.
    Line lastValue; // the global section's last value line so far
    bool haveValue = false;
    for (;;) {
        if (pos >= size)
            return {pos, kEndsBeforeGlobalEnd};
        Line name = lineAt(bytes, pos, size);
        // Tested before lineProblem, which would report just a NUL byte and not the missing end
        // line.
        if (name.binary()) {
            if (haveValue && lastValue.raw == kGlobalEnd)
                return {lastValue.start, "GLOBAL_END stands where a value belongs: the global "
                                         "section has an odd number of lines"};
            return {name.start, "GLOBAL_END is missing before the players' data"};
        }
        if (std::string p = lineProblem(name); !p.empty())
            return {name.start, p};
        if (name.raw == kGlobalEnd) {
            if (!name.feed)
                return {name.start, kNoFinalFeed};
            // Set as soon as the section proves whole, so a departure found later among the
            // players does not take it back.
            globalEnd = name.next;
            pos = name.next;
            break;
        }
        if (name.raw == kPlayerEnd)
            return {name.start, "PLAYER_END in the global section"};
        if (!name.feed || name.next >= size)
            return {name.start, kEndsBeforeGlobalEnd};
        Line value = lineAt(bytes, name.next, size);
        // Block bytes in the place of a value mean that the name before them stands where the end
        // line belongs, so the name's offset is reported.
        if (value.binary())
            return {name.start, "GLOBAL_END expected, found " + quoted(name.raw)};
        if (std::string p = lineProblem(value); !p.empty())
            return {value.start, p};
        if (!value.feed)
            return {value.start, kEndsBeforeGlobalEnd};
        lastValue = value;
        haveValue = true;
        pos = value.next;
    }

    // These are views into bytes, which avoids copying and holds while the scan runs.
    std::unordered_set<std::string_view> names;
    for (;;) {
        if (onlyLineEndsFrom(bytes, pos))
            return {};
        if (size - pos < kPlayerBlockSize)
            return {pos, std::to_string(size - pos) + " bytes that are no whole player (a "
                                                      "player's data is cut short, or stray "
                                                      "bytes)"};
        std::size_t at = pos + kPlayerBlockSize;
        // Without a name line after the block, either stray bytes shifted it or its lines are
        // wrong. Five stray bytes at 100 put the name line at 3085 and the next block at 105, so 5
        // is reported. When no further block is found, the line checks below name the problem.
        if (bytes.compare(at, kNameAnchor.size(), kNameAnchor) != 0) {
            std::size_t next = nextBlockFrom(bytes, pos + 1);
            if (next != npos)
                return {pos, std::to_string(next - pos) + " stray bytes before a player's data"};
        }
        std::string_view playerName;
        std::size_t nameAt = at;
        for (bool first = true;; first = false) {
            if (at >= size)
                return {at, kEndsInLines};
            Line name = lineAt(bytes, at, size);
            if (name.binary())
                return {name.start, "PLAYER_END is missing before the next player's data"};
            if (std::string p = lineProblem(name); !p.empty())
                return {name.start, p};
            // Comes before the test of the first line, so a player whose lines are nothing but
            // PLAYER_END leaves the loop and is reported as nameless.
            if (name.raw == kPlayerEnd) {
                if (!name.feed)
                    return {name.start, kNoFinalFeed};
                at = name.next;
                break;
            }
            if (!name.feed)
                return {name.start, kEndsInLines};
            if (first && name.raw != kNameLine)
                return {name.start,
                        "a player's lines begin with " + quoted(name.raw) + ", not playerName"};
            if (name.next >= size)
                return {name.start, kEndsInLines};
            Line v = lineAt(bytes, name.next, size);
            if (v.binary())
                return {name.start, "PLAYER_END expected, found " + quoted(name.raw)};
            if (std::string p = lineProblem(v); !p.empty())
                return {v.start, p};
            if (!v.feed)
                return {v.start, kEndsInLines};
            // A later playerName line replaces an earlier one, as in readPlayers, so both passes
            // judge a player by the same name.
            if (name.raw == kNameLine) {
                playerName = v.raw;
                nameAt = v.start;
            }
            at = v.next;
        }
        if (playerName.empty())
            return {nameAt, "a player without a name"};
        if (!names.insert(playerName).second)
            return {nameAt, "a second player named " + quoted(playerName)};
        pos = at;
    }
}

// Where the players begin in a file that is not whole: after the first line GLOBAL_END,
// else at the first block followed by a "playerName" line; npos when neither is there.
std::size_t playersStart(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        Line l = lineAt(bytes, pos, bytes.size());
        // Compared through text, so a line end with a carriage return matches too, and without
        // regard to whether the line stands as a name or as a value.
        if (l.text() == kGlobalEnd)
            return l.next;
        pos = l.next;
    }
    return nextBlockFrom(bytes, 0);
}

void readGlobals(std::string_view bytes, std::size_t end, DataPairs& globals) {
    for (std::size_t pos = 0; pos < end;) {
        Line name = lineAt(bytes, pos, end);
        std::string text = name.text();
        // Besides the end line, a name with nothing after it before end stops the reading, since
        // it has no value to pair with.
        if (text == kGlobalEnd || name.next >= end)
            break;
        Line value = lineAt(bytes, name.next, end);
        globals.emplace_back(std::move(text), value.text());
        pos = value.next;
    }
}

void readPlayers(std::string_view bytes, std::size_t pos, DataFileScan& scan) {
    const std::size_t size = bytes.size();
    // Holds copies and not views, because the names come from text, which builds new strings.
    std::unordered_set<std::string> names;
    while (pos < size && !onlyLineEndsFrom(bytes, pos)) {
        if (size - pos < kPlayerBlockSize)
            break; // a block cut short, or stray bytes: no player
        DataFileScan::Player player;
        player.block = pos;
        // Cut is the starting value, so each way of running out of bytes below leaves it in place
        // without setting it.
        enum { Ended, Cut, Binary } outcome = Cut;
        std::size_t at = pos + kPlayerBlockSize;
        while (at < size) {
            Line name = lineAt(bytes, at, size);
            if (name.binary()) {
                outcome = Binary;
                break;
            }
            std::string text = name.text();
            if (text == kPlayerEnd) {
                outcome = Ended;
                at = name.next;
                break;
            }
            if (name.next >= size)
                break; // a name on the last line has no value
            Line value = lineAt(bytes, name.next, size);
            if (value.binary()) {
                // Moves past the name line, so that the search for the next block starts at the
                // binary data.
                at = value.start;
                outcome = Binary;
                break;
            }
            if (text == kNameLine)
                player.name = value.text();
            player.lines.emplace_back(std::move(text), value.text());
            at = value.next;
        }
        // The bytes ran out inside this player's lines, so nothing is left to search.
        if (outcome == Cut)
            break;
        if (outcome == Ended) {
            // insert copies the name before the player is moved away. A nameless or repeated
            // player is dropped, yet reading goes on after its PLAYER_END.
            if (!player.name.empty() && names.insert(player.name).second)
                scan.players.push_back(std::move(player));
            pos = at;
            continue;
        }
        // The lines ran into another block: go on at the next block with its name line,
        // whose lines begin after the binary data.
        std::size_t anchor = bytes.find(kNameAnchor, at + 1);
        if (anchor == npos)
            break;
        // The anchor lies beyond at, which is at least pos + kPlayerBlockSize, so the new pos is
        // always greater than the old one: the subtraction cannot wrap and the loop moves on.
        pos = anchor - kPlayerBlockSize;
    }
}

std::size_t lineNumberAt(std::string_view bytes, std::size_t offset) {
    offset = std::min(offset, bytes.size());
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

} // namespace

DataFileScan scanDataFile(std::string_view bytes) {
    DataFileScan scan;
    std::size_t globalEnd = npos;
    Departure d = firstDeparture(bytes, globalEnd);
    scan.whole = d.offset == npos;
    if (!scan.whole) {
        scan.badOffset = d.offset;
        scan.badLine = lineNumberAt(bytes, d.offset);
        scan.problem = std::move(d.what);
    }
    // The strict result is preferred because it knows names from values: in a, GLOBAL_END,
    // GLOBAL_END the first is a's value and only the second ends the section, while playersStart
    // would stop at the first.
    std::size_t start = globalEnd != npos ? globalEnd : playersStart(bytes);
    // When no players are found, everything is read as global pairs.
    readGlobals(bytes, start == npos ? bytes.size() : start, scan.globals);
    if (start != npos)
        readPlayers(bytes, start, scan);
    return scan;
}

void appendDataLine(std::string& out, std::string_view text) {
    // Each character is replaced by exactly one, so cutting first gives the final length. "a\r\nb"
    // becomes a, two blanks and b.
    std::size_t length = std::min(text.size(), kDataLineMax);
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    out += '\n';
}

std::string asDataLine(std::string_view text) {
    std::string line;
    appendDataLine(line, text);
    // appendDataLine always ends with a line feed, so there is one to remove even for an empty
    // text. Going through it keeps the two functions in agreement on cutting and replacing.
    line.pop_back();
    return line;
}
