/*
 * Turns the text of the two index files into records, working on a buffer that need not end in a
 * null character. Lines cuts the buffer into lines, and small readers then move a pointer through
 * one line, stopping at its end. In the resource map a block pointer carries the state from line
 * to line: null between blocks, set while entries are gathered. Numbers are read in 64 bits and
 * narrowed when they are stored.
 */
#include "resmap.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Splits a text into lines, each with its line end.
class Lines {
public:
    Lines(const char* text, std::size_t length) : p_(text), end_(text + length) {}
    // A last line without a line end is still returned. The ranges point into the caller's text,
    // which must stay in place while they are used.
    bool next(const char*& begin, const char*& end) {
        if (p_ >= end_)
            return false;
        begin = p_;
        const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
        end = nl ? static_cast<const char*>(nl) + 1 : end_;
        p_ = end;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

const char* skipSpace(const char* p, const char* end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// A decimal number with an optional sign, saturating in 64 bits; false without digits.
bool readNumber(const char*& p, const char* end, std::int64_t& value) {
    // Works on a copy, so p stays where it was when no digits follow.
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    if (q >= end || !std::isdigit(static_cast<unsigned char>(*q)))
        return false;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t v = 0;
    for (; q < end && std::isdigit(static_cast<unsigned char>(*q)); ++q) {
        const int d = *q - '0';
        // Tests before multiplying, so v * 10 + d cannot overflow; once v is the maximum it stays
        // there. A negative number stops at -kMax, so the negation below cannot overflow either.
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    value = negative ? -v : v;
    p = q;
    return true;
}

// Keeps the low 16 bits: 65537 gives 1 and 40000 gives -25536.
std::int16_t low16(std::int64_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}

bool contains(const char* begin, const char* end, const char* word) {
    const std::size_t n = std::strlen(word);
    for (const char* p = begin; p + n <= end; ++p)
        if (std::memcmp(p, word, n) == 0)
            return true;
    return false;
}

bool literal(const char*& p, const char* end, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
        return false;
    p += n;
    return true;
}

} // namespace

bool parseResourceMap(const char* text, std::size_t length, ResourceMap& out) {
    out = ResourceMap{};
    if (!text || length == 0)
        return false;
    Lines lines(text, length);
    const char *b = nullptr, *e = nullptr;
    if (!lines.next(b, e))
        return false;
    out.name.assign(b, e);
    if (lines.next(b, e)) {
        const char* p = skipSpace(b, e);
        std::int64_t n = 0;
        if (readNumber(p, e, n))
            out.declared = n;
    }
    // Points into out.blocks. A block is appended only while this is null, so growth of the vector
    // never leaves it dangling.
    ResourceMapBlock* block = nullptr;
    while (lines.next(b, e)) {
        const char* p = skipSpace(b, e);
        if (!block) {
            if (p == e)
                continue; // a blank line between blocks
            const char* nameEnd = p;
            while (nameEnd < e && !isSpace(*nameEnd))
                ++nameEnd;
            out.blocks.emplace_back();
            block = &out.blocks.back();
            block->library.assign(p, nameEnd);
            for (char& c : block->library)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        // Tested before the entry form, so the word anywhere in the line closes the block.
        if (contains(b, e, "ENDFILE")) {
            block->ended = true;
            block = nullptr;
            continue;
        }
        // Four type characters and one more must exist, or *typeEnd would be read past the line.
        if (e - p < 5)
            continue;
        const char* typeEnd = p + 4;
        bool typeOk = true;
        for (const char* q = p; q < typeEnd; ++q)
            typeOk = typeOk && !isSpace(*q);
        if (!typeOk || !isSpace(*typeEnd))
            continue;
        const char* q = skipSpace(typeEnd, e);
        std::int64_t id = 0;
        if (!readNumber(q, e, id))
            continue;
        // "WAVE 40000" is stored as type WAVE with id -25536; text after the number is ignored.
        block->entries.push_back({std::string(p, typeEnd), low16(id)});
    }
    return true;
}

void parseAudioMap(const char* text, std::size_t length, std::vector<SpeechRecord>& out) {
    if (!text)
        return;
    // Records are added behind what out already holds.
    Lines lines(text, length);
    const char *b = nullptr, *e = nullptr;
    while (lines.next(b, e)) {
        const char* p = skipSpace(b, e);
        std::int64_t ao = 0, sequence = 0, sound = 0;
        // The parts must come in this order; a line that fails at one of them adds nothing, as the
        // record is made after the third.
        if (!literal(p, e, "AO:") || !readNumber(p = skipSpace(p, e), e, ao))
            continue;
        p = skipSpace(p, e);
        if (!literal(p, e, "Sequence:") || !readNumber(p = skipSpace(p, e), e, sequence))
            continue;
        p = skipSpace(p, e);
        if (!literal(p, e, "Sound:") || !readNumber(p = skipSpace(p, e), e, sound))
            continue;
        out.push_back({low16(ao), static_cast<std::int32_t>(static_cast<std::uint64_t>(sequence)),
                       low16(sound)});
    }
}
