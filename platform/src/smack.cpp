// The movie calls: header checks, the current frame and the one last shown, the changed
// rectangles, pacing on the layer's clock and the movie's own sound stream.
#include "win/smack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "video.h"
#include "win/copy.h"
#include "win/files.h"
#include "win/host_audio.h"
#include "win/mmsystem.h"
#include "win/user.h"

namespace win {
namespace {

// Bounds a picture to 4096 * 4096 = 16,777,216 bytes, so its sizes and offsets also fit in an int.
constexpr DWORD kMaxSide = 4096;
constexpr DWORD kMaxFrames = 0xFFFFFF;
constexpr int kBlock = 8; // changed rectangles are found in blocks of this size (one word a row)
constexpr DWORD kGapMs = 250; // a longer delay restarts the timing instead of catching up
// Bytes of queued sound, one a sample; past this push drops the oldest.
constexpr std::size_t kMaxQueuedAudio = std::size_t{1} << 22;

// Owns the open file and closes it when destroyed, so the early returns of SmackOpen need no
// clean-up of their own.
class FileSource final : public video::Source {
public:
    explicit FileSource(std::FILE* f) : f_(f) {}
    ~FileSource() override { std::fclose(f_); }
    int read(std::uint8_t* out, int n) override {
        const std::size_t got = std::fread(out, 1, std::size_t(n), f_);
        // Bytes read before an error are handed out first. With nothing read, -1 tells an error
        // from the 0 of the end of the file.
        return got > 0 ? int(got) : std::ferror(f_) ? -1 : 0;
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        if (std::fseek(f_, long(offset), whence) != 0)
            return -1;
        return std::ftell(f_);
    }
    std::int64_t size() override {
        // The position is put back afterwards, so asking for the size doesn't disturb a reader in
        // mid-file.
        const long at = std::ftell(f_);
        std::fseek(f_, 0, SEEK_END);
        const long n = std::ftell(f_);
        std::fseek(f_, at, SEEK_SET);
        return n;
    }

private:
    std::FILE* f_;
};

// The preloaded movie: it owns the bytes and answers reads and seeks like a file.
class MemorySource final : public video::Source {
public:
    explicit MemorySource(std::vector<std::uint8_t> b) : bytes_(std::move(b)) {}
    int read(std::uint8_t* out, int n) override {
        // seek keeps pos_ within the size, so this can't wrap. At the end k is 0, which reads as
        // the end of the data.
        const std::size_t k = std::min(std::size_t(n), bytes_.size() - pos_);
        std::memcpy(out, bytes_.data() + pos_, k);
        pos_ += k;
        return int(k);
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        const std::int64_t base = whence == SEEK_CUR   ? std::int64_t(pos_)
                                  : whence == SEEK_END ? std::int64_t(bytes_.size())
                                                       : 0;
        const std::int64_t to = base + offset;
        // The position just past the last byte is allowed; there read returns 0.
        if (to < 0 || to > std::int64_t(bytes_.size()))
            return -1;
        pos_ = std::size_t(to);
        return to;
    }
    std::int64_t size() override { return std::int64_t(bytes_.size()); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
DWORD le32(const std::uint8_t* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

struct Header {
    // timePerFrame is in hundredths of a millisecond; frames counts the ring frame as well when
    // there is one.
    DWORD width, height, frames, timePerFrame;
};

// Reads and checks the header and the frame tables against the file's size.
bool readHeader(video::Source& s, Header& h) {
    std::uint8_t b[104];
    const std::int64_t fileSize = s.size();
    if (fileSize < 104 || s.seek(0, SEEK_SET) != 0 || s.read(b, 104) != 104)
        return false;
    if (std::memcmp(b, "SMK2", 4) != 0 && std::memcmp(b, "SMK4", 4) != 0)
        return false;
    h.width = le32(b + 4);
    h.height = le32(b + 8);
    h.frames = le32(b + 12);
    const auto rate = static_cast<std::int32_t>(le32(b + 16));
    const DWORD flags = le32(b + 20);
    const DWORD trees = le32(b + 52);
    if (h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide ||
        h.frames == 0 || h.frames > kMaxFrames)
        return false;
    // A positive rate is in milliseconds, a negative one in hundredths of them, and 0 means 100
    // ms. So 66 gives 6600 and -6667 gives 6667. Widening before the negation keeps the lowest
    // 32-bit value from overflowing.
    const std::int64_t perFrame = rate > 0   ? std::int64_t(rate) * 100
                                  : rate < 0 ? -std::int64_t(rate)
                                             : 10000;
    if (perFrame > 100000 * 60) // a minute a frame
        return false;
    h.timePerFrame = DWORD(perFrame);
    // The header, five bytes a frame (four of them its size) and the trees. The sum is 64-bit, so
    // large fields can't wrap past the check.
    const std::int64_t tables = 104 + std::int64_t(h.frames) * 5 + trees;
    if (tables > fileSize)
        return false;
    // Allocated only after the check above, so a false frame count can't ask for more memory than
    // the file's size.
    std::vector<std::uint8_t> sizes(std::size_t(h.frames) * 4);
    for (std::size_t done = 0; done < sizes.size();) {
        const int n =
            s.read(sizes.data() + done, int(std::min<std::size_t>(sizes.size() - done, 1 << 20)));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    std::int64_t total = 0;
    // The low two bits of an entry aren't part of the length: 0x1003 counts as 0x1000 bytes.
    for (DWORD i = 0; i < h.frames; ++i)
        total += le32(&sizes[4 * i]) & ~3u;
    if (total > fileSize - tables)
        return false;
    if (flags & 1) // a ring frame follows the last
        ++h.frames;
    return true;
}

// In the frame's coordinates within SmackState::changed, in the destination's within
// SmackState::rects.
struct Rect {
    int x, y, w, h;
};

} // namespace

namespace detail {

// The movie's sound: frames' samples queued by the GUI thread, pulled by the audio host.
class SmackAudio final : public AudioSource {
public:
    std::size_t pull(BYTE* out, std::size_t n) override {
        std::lock_guard<std::mutex> lock(m_);
        const std::size_t k = std::min(n, queue_.size());
        std::copy_n(queue_.begin(), k, out);
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(k));
        // 128 is silence for unsigned 8-bit samples. The whole of out is filled, but the result
        // counts only the samples that came from the queue.
        std::fill(out + k, out + n, BYTE(128));
        return k;
    }
    bool idle() override {
        std::lock_guard<std::mutex> lock(m_);
        return queue_.empty();
    }
    void push(const std::vector<std::uint8_t>& samples) {
        std::lock_guard<std::mutex> lock(m_);
        queue_.insert(queue_.end(), samples.begin(), samples.end());
        // When the queue is over its limit the oldest samples go, so the sound skips ahead instead
        // of taking ever more memory.
        if (queue_.size() > kMaxQueuedAudio)
            queue_.erase(queue_.begin(),
                         queue_.begin() + std::ptrdiff_t(queue_.size() - kMaxQueuedAudio));
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_);
        queue_.clear();
    }

private:
    std::mutex m_;
    std::deque<BYTE> queue_;
};

// What lies behind a Smack handle. One frame is kept decoded ahead: SmackOpen, SmackNextFrame and
// SmackGoto fill current, SmackWait tells when it is due, and SmackDoFrame copies its changes to
// the destination, brings shown up to date and queues its sound. Both pictures hold one palette
// index a pixel in rows of w bytes, without padding.
struct SmackState {
    std::unique_ptr<video::Decoder> decoder;
    int w = 0, h = 0;
    std::vector<std::uint8_t> current; // the current frame as decoded
    std::vector<std::uint8_t> shown;   // the frame SmackDoFrame gave out last
    std::vector<std::uint8_t> audio;   // the current frame's samples
    std::uint8_t palette[768] = {};
    // False after a failed decode and after a rewind, until a frame decodes again; SmackDoFrame
    // gives nothing out while it is false.
    bool currentOk = false;
    bool wholeChanged = true; // the next SmackDoFrame counts the whole frame as changed
    // Destination.
    std::uint8_t* buf = nullptr;
    LONG left = 0, top = 0;
    DWORD pitch = 0, destHeight = 0, flags = 0;
    // Filled by SmackDoFrame in destination coordinates; SmackToBufferRect hands them out one by
    // one, with nextRect as its place.
    std::vector<Rect> rects;
    std::size_t nextRect = 0;
    std::vector<Rect> changed;               // the frame's changed rectangles
    std::vector<std::uint8_t> changedBlocks; // per block of one row of blocks
    // Timing.
    bool anchored = false;
    // The frame anchorFrame was due at anchorTime. Later frames are counted from this pair rather
    // than from the frame before, so rounding to milliseconds doesn't add up.
    DWORD anchorTime = 0;
    DWORD anchorFrame = 0;
    DWORD firstTime = 0;
    // Sound.
    std::unique_ptr<SmackAudio> sound;
    // Declared after sound and therefore destroyed before it, as the stream holds a reference to
    // it.
    std::unique_ptr<AudioStream> stream;
    // Measures.
    DWORD openTime = 0, framesShown = 0, blitTime = 0, decodeTime = 0;
    std::uint64_t bytesDecoded = 0;
    // Index 0 is the slowest decode, index 1 the second slowest.
    DWORD slowest[2] = {0, 0}, slowestFrame[2] = {0, 0};
};

} // namespace detail

namespace {

using detail::SmackState;

// Decodes the next frame into current; a damaged frame keeps the last good picture.
bool decodeNext(Smack* smk, bool withSound) {
    SmackState& s = *smk->state;
    const DWORD t0 = timeGetTime();
    // Decoded beside the palette in use, so the two can be compared.
    std::uint8_t palette[768];
    s.audio.clear();
    const bool ok = s.decoder->next(s.current.data(), palette, s.audio);
    if (ok) {
        // With new colours the picture changes even where the indexes stay the same, which
        // findChanges can't see, so the whole frame is marked. currentOk still speaks of the frame
        // before here; if that one failed, or the decoder was rewound, the palette is announced
        // again.
        if (std::memcmp(palette, s.palette, 768) != 0 || !s.currentOk) {
            std::memcpy(s.palette, palette, 768);
            std::memcpy(smk->Palette, palette, 768);
            smk->NewPalette = 1;
            s.wholeChanged = true;
        }
        s.bytesDecoded += s.current.size();
    }
    if (!withSound)
        s.audio.clear();
    s.currentOk = ok;
    // Unsigned subtraction stays right when the millisecond clock wraps round to 0.
    const DWORD spent = timeGetTime() - t0;
    s.decodeTime += spent;
    // A new slowest time pushes the old one to second place: decodes of 5, 9 and 7 ms leave 9 and
    // 7.
    if (spent > s.slowest[0]) {
        s.slowest[1] = s.slowest[0];
        s.slowestFrame[1] = s.slowestFrame[0];
        s.slowest[0] = spent;
        s.slowestFrame[0] = smk->FrameNum;
    } else if (spent > s.slowest[1]) {
        s.slowest[1] = spent;
        s.slowestFrame[1] = smk->FrameNum;
    }
    return ok;
}

// Rectangles of the blocks where current differs from shown; a run of changed blocks in a
// row of blocks joins the same run of the row above.
void findChanges(SmackState& s, std::vector<Rect>& out) {
    out.clear();
    if (s.wholeChanged) {
        out.push_back({0, 0, s.w, s.h});
        return;
    }
    // Rounded up, so a partial block at the edge counts: a width of 20 gives 3 blocks, the last 4
    // pixels wide.
    const int bw = (s.w + kBlock - 1) / kBlock, bh = (s.h + kBlock - 1) / kBlock;
    std::vector<std::uint8_t>& changed = s.changedBlocks;
    changed.assign(std::size_t(bw), 0);
    for (int by = 0; by < bh; ++by) {
        const int y0 = by * kBlock, y1 = std::min(s.h, y0 + kBlock);
        std::fill(changed.begin(), changed.end(), std::uint8_t(0));
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* a = &s.current[std::size_t(y) * s.w];
            const std::uint8_t* b = &s.shown[std::size_t(y) * s.w];
            // Equal rows are passed over in one comparison, before the work by blocks.
            if (std::memcmp(a, b, std::size_t(s.w)) == 0)
                continue;
            int bx = 0;
            // A full block is compared as one 64-bit word, so kBlock has to stay 8. memcpy is used
            // because a row may start at any address.
            for (; (bx + 1) * kBlock <= s.w; ++bx) {
                std::uint64_t u, v;
                std::memcpy(&u, a + bx * kBlock, 8);
                std::memcpy(&v, b + bx * kBlock, 8);
                changed[std::size_t(bx)] |= u != v;
            }
            // The last, narrower block is compared by its real width, so nothing past the end of
            // the row is read.
            if (bx < bw)
                changed[std::size_t(bx)] |= std::memcmp(a + bx * kBlock, b + bx * kBlock,
                                                        std::size_t(s.w - bx * kBlock)) != 0;
        }
        // Only rectangles from earlier rows of blocks may grow; those added for this row lie
        // beyond this index.
        const std::size_t above = out.size();
        for (int bx = 0; bx < bw;) {
            if (!changed[std::size_t(bx)]) {
                ++bx;
                continue;
            }
            const int start = bx;
            while (bx < bw && changed[std::size_t(bx)])
                ++bx;
            // The right edge is cut to the picture: at a width of 20, changed blocks 1 and 2 give
            // x0 = 8 and x1 = 20.
            const int x0 = start * kBlock, x1 = std::min(s.w, bx * kBlock);
            bool joined = false;
            // A join needs the same left edge and width, and a bottom that touches this row. The
            // same run in two full rows thus gives one rectangle 16 high, while a run of another
            // width starts its own.
            for (std::size_t i = 0; i < above && !joined; ++i)
                if (out[i].x == x0 && out[i].w == x1 - x0 && out[i].y + out[i].h == y0) {
                    out[i].h += y1 - y0;
                    joined = true;
                }
            if (!joined)
                out.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
}

// The rectangle moved into the destination and clipped to it; false when nothing is left.
bool clipToDest(const SmackState& s, const Rect& r, Rect& out) {
    // Computed in 64 bits, as left or top near the ends of their range would overflow an int. With
    // left = -10, a rectangle at x = 0 and 32 wide becomes x = 0 and 22 wide.
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t(s.left) + r.x);
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t(s.top) + r.y);
    // The destination has no width of its own; at one byte a pixel the pitch is the limit on the
    // right.
    const std::int64_t x1 = std::min<std::int64_t>(s.pitch, std::int64_t(s.left) + r.x + r.w);
    const std::int64_t y1 = std::min<std::int64_t>(s.destHeight, std::int64_t(s.top) + r.y + r.h);
    if (x0 >= x1 || y0 >= y1)
        return false;
    out = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    return true;
}

// The next SmackWait then takes its own time and frame as the new anchor and lets that frame
// through at once.
void restartTiming(SmackState& s) {
    s.anchored = false;
}

} // namespace

// Returns the movie with frame 0 already decoded, so SmackDoFrame can follow directly, or null on
// failure. The caller ends it with SmackClose.
Smack* SmackOpen(const char* path, DWORD flags, DWORD /*extraBuffer*/) {
    if (!path || !*path)
        return nullptr;
    const DWORD t0 = timeGetTime();
    std::string host;
    if (!toHostPath(path, host))
        return nullptr;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f)
        return nullptr;
    // The source owns the file from here on, so the returns below close it.
    std::unique_ptr<video::Source> source = std::make_unique<FileSource>(f);
    Header h{};
    if (!readHeader(*source, h))
        return nullptr;
    if (flags & SMACKPRELOAD) {
        const std::int64_t n = source->size();
        std::vector<std::uint8_t> bytes(std::size_t(n > 0 ? n : 0));
        if (source->seek(0, SEEK_SET) != 0)
            return nullptr;
        // Read in pieces of at most 1 MiB, since read takes and returns an int. A file that ends
        // early fails the open.
        for (std::size_t done = 0; done < bytes.size();) {
            const int k = source->read(bytes.data() + done,
                                       int(std::min<std::size_t>(bytes.size() - done, 1 << 20)));
            if (k <= 0)
                return nullptr;
            done += std::size_t(k);
        }
        // Replacing the source also closes the file.
        source = std::make_unique<MemorySource>(std::move(bytes));
    }
    auto state = std::make_unique<SmackState>();
    state->decoder = video::openSmacker(std::move(source));
    // The picture buffers are sized from the header but written by the decoder, so both must agree
    // on the size.
    if (!state->decoder || DWORD(state->decoder->width) != h.width ||
        DWORD(state->decoder->height) != h.height)
        return nullptr;
    state->w = int(h.width);
    state->h = int(h.height);
    state->current.assign(std::size_t(h.width) * h.height, 0);
    state->shown = state->current;
    auto* smk = new Smack;
    smk->Width = h.width;
    smk->Height = h.height;
    smk->Frames = h.frames;
    smk->MSPerFrame = h.timePerFrame;
    smk->state = state.release();
    // The state now belongs to smk, so a failure from here on goes through SmackClose.
    if (!decodeNext(smk, true)) {
        SmackClose(smk);
        return nullptr;
    }
    SmackState& s = *smk->state;
    if (s.decoder->audioRate > 0) {
        s.sound = std::make_unique<detail::SmackAudio>();
        s.stream = audioHost().open(s.decoder->audioRate, *s.sound);
        // Without a stream the movie still plays, silently: SmackDoFrame queues samples only when
        // sound is set.
        if (!s.stream)
            s.sound.reset();
    }
    s.openTime = timeGetTime() - t0;
    return smk;
}

void SmackClose(Smack* smk) {
    if (!smk)
        return;
    if (smk->state) {
        smk->state->stream.reset(); // before the source it pulls from
        delete smk->state;
    }
    delete smk;
}

// Returns 1 while the current frame isn't due yet and 0 once it may be shown. The first call after
// opening or after SmackGoto sets the anchor and returns 0.
DWORD SmackWait(Smack* smk) {
    if (!smk || !smk->state)
        return 0;
    SmackState& s = *smk->state;
    audioHost().pump();
    const DWORD now = timeGetTime();
    if (!s.anchored) {
        s.anchored = true;
        s.anchorTime = now;
        s.anchorFrame = smk->FrameNum;
        if (!s.framesShown)
            s.firstTime = now;
        return 0;
    }
    // After the movie goes round, FrameNum can be below the anchor frame; 0 is used then instead
    // of an unsigned difference that wraps.
    const std::uint64_t elapsedFrames =
        smk->FrameNum >= s.anchorFrame ? smk->FrameNum - s.anchorFrame : 0;
    // Counted in hundredths of a millisecond. With an anchor at 1000 ms and 6667 a frame, the
    // third frame after it is due at 100000 + 20001 = 120001.
    const std::uint64_t dueAt = std::uint64_t(s.anchorTime) * 100 + elapsedFrames * smk->MSPerFrame;
    const std::uint64_t nowAt = std::uint64_t(now) * 100;
    if (nowAt < dueAt) {
        // Rounded up to a full millisecond: 120001 gives 1201. Rounding down would wake the loop
        // at 1200, just before the frame is due.
        yieldUntil(static_cast<DWORD>((dueAt + 99) / 100)); // the loop wakes for the frame
        return 1;
    }
    // Smaller delays keep the anchor, so the following frames come sooner until the movie is back
    // on time. At 6667 a frame the limit is 31667, about 317 ms.
    if (nowAt - dueAt > std::uint64_t(kGapMs) * 100 + smk->MSPerFrame) {
        // Long overdue (the program was held up): no racing to catch up.
        s.anchorTime = now;
        s.anchorFrame = smk->FrameNum;
    }
    return 0;
}

// Only notes the destination; SmackDoFrame writes to it, so buf has to stay valid for those calls.
// left and top may be negative.
void SmackToBuffer(Smack* smk, LONG left, LONG top, DWORD pitch, DWORD destHeight, void* buf,
                   DWORD flags) {
    if (!smk || !smk->state)
        return;
    SmackState& s = *smk->state;
    s.buf = static_cast<std::uint8_t*>(buf);
    s.left = left;
    s.top = top;
    s.pitch = pitch;
    s.destHeight = destHeight;
    s.flags = flags;
}

// Returns 0 when the frame was given out and 1 when there is no good frame.
DWORD SmackDoFrame(Smack* smk) {
    if (!smk || !smk->state)
        return 1;
    SmackState& s = *smk->state;
    s.rects.clear();
    s.nextRect = 0;
    // The list of rectangles was emptied first, so after a failed frame SmackToBufferRect reports
    // none.
    if (!s.currentOk)
        return 1;
    findChanges(s, s.changed);
    const DWORD t0 = timeGetTime();
    for (const Rect& r : s.changed) {
        Rect d;
        if (!clipToDest(s, r, d))
            continue;
        if (s.buf) {
            for (int y = 0; y < d.h; ++y) {
                const int dy = d.y + y;
                // d is already clipped, so the source row is found by taking the offset off again:
                // with top = -10, destination row 0 shows frame row 10.
                const int sy = dy - int(s.top);
                // A reversed buffer has its bottom row first: at a height of 480, row 0 is written
                // to row 479. The rectangles reported stay counted from the top.
                const std::size_t row =
                    (s.flags & SMACKBUFFERREVERSED) ? s.destHeight - 1 - DWORD(dy) : DWORD(dy);
                CopyMemory(s.buf + row * s.pitch + d.x,
                           &s.current[std::size_t(sy) * s.w + (d.x - s.left)], std::size_t(d.w));
            }
        }
        // Listed even without a buffer, so a caller still learns which parts changed.
        s.rects.push_back(d);
    }
    s.blitTime += timeGetTime() - t0;
    // The last frame given out differs from this one only inside the changed rectangles.
    for (const Rect& r : s.changed)
        for (int y = r.y; y < r.y + r.h; ++y)
            CopyMemory(&s.shown[std::size_t(y) * s.w + r.x], &s.current[std::size_t(y) * s.w + r.x],
                       std::size_t(r.w));
    s.wholeChanged = false;
    if (s.sound && !s.audio.empty())
        s.sound->push(s.audio);
    // A second call for the same frame then queues no sound again, and as shown equals current it
    // finds no changes either.
    s.audio.clear();
    ++s.framesShown;
    return 0;
}

// Each call puts one rectangle of the last SmackDoFrame into the LastRect fields and returns 1; 0
// means there are no more.
DWORD SmackToBufferRect(Smack* smk, DWORD /*flags*/) {
    if (!smk || !smk->state)
        return 0;
    SmackState& s = *smk->state;
    if (s.nextRect >= s.rects.size())
        return 0;
    const Rect& r = s.rects[s.nextRect++];
    smk->LastRectx = DWORD(r.x);
    smk->LastRecty = DWORD(r.y);
    smk->LastRectw = DWORD(r.w);
    smk->LastRecth = DWORD(r.h);
    return 1;
}

void SmackNextFrame(Smack* smk) {
    if (!smk || !smk->state)
        return;
    SmackState& s = *smk->state;
    if (smk->FrameNum + 1 >= smk->Frames) {
        // Round to the first frame, its sound queued after what is still playing.
        s.decoder->rewind();
        // Makes decodeNext announce the palette again and mark the whole picture for the first
        // frame.
        s.currentOk = false;
        smk->FrameNum = 0;
    } else {
        ++smk->FrameNum;
    }
    // A failure isn't returned here; it shows in currentOk, and so in the result of the next
    // SmackDoFrame.
    decodeNext(smk, true);
}

// The decoder is taken forward from the start through each frame up to the wanted one, so the time
// needed grows with the frame's number.
void SmackGoto(Smack* smk, DWORD frame) {
    if (!smk || !smk->state)
        return;
    SmackState& s = *smk->state;
    // Frames is at least 1 after readHeader, so the subtraction can't wrap.
    frame = std::min(frame, smk->Frames - 1);
    s.decoder->rewind();
    s.currentOk = false;
    smk->FrameNum = 0;
    bool ok = decodeNext(smk, false);
    while (ok && smk->FrameNum < frame) {
        ++smk->FrameNum;
        ok = decodeNext(smk, false);
    }
    // When decoding stopped early the number is still the one asked for, and currentOk is false.
    smk->FrameNum = frame;
    s.audio.clear();
    // Sound queued from the old position must not play on at the new one.
    if (s.sound)
        s.sound->clear();
    s.wholeChanged = true;
    smk->NewPalette = 1;
    // The old anchor belongs to the position before the jump and would make the new frame seem
    // early or late.
    restartTiming(s);
}

void SmackSummary(Smack* smk, SmackSum* sum) {
    if (!sum)
        return;
    // Cleared first, so a null movie gives a summary of zeros.
    std::memset(sum, 0, sizeof *sum);
    if (!smk || !smk->state)
        return;
    const SmackState& s = *smk->state;
    sum->TotalTime = s.framesShown ? timeGetTime() - s.firstTime : 0;
    sum->MS100PerFrame = smk->MSPerFrame;
    sum->TotalOpenTime = s.openTime;
    sum->TotalFrames = s.framesShown;
    sum->TotalBlitTime = s.blitTime;
    sum->TotalDecompTime = s.decodeTime;
    sum->SlowestFrameTime = s.slowest[0];
    sum->Slowest2FrameTime = s.slowest[1];
    sum->SlowestFrameNum = s.slowestFrame[0];
    sum->Slowest2FrameNum = s.slowestFrame[1];
    sum->AverageFrameSize = s.framesShown ? DWORD(s.bytesDecoded / s.framesShown) : 0;
}

} // namespace win
