// The simple sound call: one RIFF WAVE at a time on an audio stream of its own.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/host_audio.h"
#include "win/waveout.h"

namespace win {
namespace {

DWORD le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}
// The fields of a WAVE file are little-endian and may lie at odd addresses, so they are read by
// bytes.
WORD le16(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Holds one whole sound as unsigned 8-bit mono. load converts it while no stream is open;
// afterwards the stream takes it through pull, and the lock guards the position against idle being
// asked at the same time.
class SimpleSound final : public AudioSource {
public:
    std::size_t pull(BYTE* out, std::size_t n) override {
        std::lock_guard g(lock_);
        std::size_t done = 0;
        // A short loop may go round several times in one call: 100 samples asked for 250 give 100,
        // 100 and 50, and leave pos_ at 50. The test for empty samples keeps this from spinning
        // without end.
        while (done < n && !samples_.empty()) {
            if (pos_ >= samples_.size()) {
                if (!loop_)
                    break;
                pos_ = 0;
            }
            const std::size_t take = std::min(n - done, samples_.size() - pos_);
            std::memcpy(out + done, samples_.data() + pos_, take);
            pos_ += take;
            done += take;
        }
        if (done < n)
            std::memset(out + done, 128, n - done);
        return done;
    }
    bool idle() override {
        std::lock_guard g(lock_);
        // A looping sound is never idle, so with SND_NOSTOP it keeps its place until it is
        // stopped.
        return !loop_ && pos_ >= samples_.size();
    }
    // Only while no stream pulls.
    void load(const WavePcm& w, bool loop) {
        // parsePcmWave lets through one or two channels of 8 or 16 bits, so a frame is 1, 2 or 4
        // bytes and never 0.
        const std::size_t frame = static_cast<std::size_t>(w.channels) * (w.bits / 8);
        // An incomplete frame at the end is dropped: 10 bytes of 16-bit stereo give 2 frames.
        const std::size_t frames = w.bytes / frame;
        samples_.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const BYTE* p = w.samples + i * frame;
            int sum = 0;
            // 16-bit samples are signed and keep their high byte, moved up by 128: -32768 becomes
            // 0, 0 becomes 128 and 32767 becomes 255. The channels are then averaged into one.
            for (int c = 0; c < w.channels; ++c)
                sum += w.bits == 8 ? p[c] : (static_cast<std::int16_t>(le16(p + 2 * c)) >> 8) + 128;
            samples_[i] = static_cast<BYTE>(sum / w.channels);
        }
        pos_ = 0;
        loop_ = loop && frames > 0;
    }

private:
    std::mutex lock_;
    std::vector<BYTE> samples_;
    std::size_t pos_ = 0;
    bool loop_ = false;
};

struct Player {
    SimpleSound sound;
    // Declared after sound, so it is destroyed before the sound it pulls from.
    std::unique_ptr<AudioStream> stream;
    // The stream stays open after an asynchronous sound has run out, so its presence alone doesn't
    // mean that something plays.
    bool playing() { return stream && !sound.idle(); }
};

Player& player() {
    static Player p;
    return p;
}

} // namespace

// On success out.samples points into data, so data has to outlive it; on failure out is all zeros.
bool parsePcmWave(const BYTE* data, std::size_t size, WavePcm& out) {
    out = WavePcm{};
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    bool haveFmt = false;
    WORD tag = 0;
    // 64 bits wide, so adding a chunk's 32-bit length can't wrap round and send the walk
    // backwards.
    std::uint64_t at = 12;
    while (at + 8 <= size) {
        const BYTE* c = data + at;
        const std::uint64_t len = le32(c + 4);
        const std::uint64_t body = at + 8;
        if (std::memcmp(c, "fmt ", 4) == 0 && body + 16 <= size && len >= 16) {
            tag = le16(data + body);
            out.channels = le16(data + body + 2);
            out.rate = le32(data + body + 4);
            out.bits = le16(data + body + 14);
            haveFmt = true;
        } else if (std::memcmp(c, "data", 4) == 0 && haveFmt) {
            out.samples = data + body;
            // A length that runs past the end of the image is cut to what is there.
            out.bytes = static_cast<DWORD>(std::min<std::uint64_t>(len, size - body));
            break;
        }
        // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next chunk at
        // 26.
        at = body + len + (len & 1);
    }
    if (!haveFmt || !out.samples || tag != WAVE_FORMAT_PCM || out.rate == 0 ||
        out.rate > 0x7FFFFFFF || (out.channels != 1 && out.channels != 2) ||
        (out.bits != 8 && out.bits != 16)) {
        out = WavePcm{};
        return false;
    }
    return true;
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
    Player& p = player();
    if (!sound) {
        p.stream.reset();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && p.playing())
        return FALSE;
    // Closed before load, which changes the samples without the lock. The old sound therefore
    // stops even if the new one turns out to be unusable.
    p.stream.reset();

    std::vector<BYTE> file;
    const BYTE* image = reinterpret_cast<const BYTE*>(sound);
    std::size_t size = 0;
    if (flags & SND_MEMORY) {
        // Memory images are as long as their RIFF header says.
        if (std::memcmp(image, "RIFF", 4) != 0)
            return FALSE;
        // The length in the header leaves out the tag and itself, 8 bytes: 36 means an image of
        // 44.
        size = static_cast<std::size_t>(le32(image + 4)) + 8;
    } else {
        // File names are Windows paths, like every other file the program opens.
        std::string path;
        if (!toHostPath(sound, path))
            return FALSE;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return FALSE;
        BYTE chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            file.insert(file.end(), chunk, chunk + got);
        std::fclose(f);
        image = file.data();
        size = file.size();
    }
    WavePcm w;
    if (!parsePcmWave(image, size, w))
        return FALSE;
    const bool async = (flags & SND_ASYNC) != 0;
    // load makes its own copy, so the image may go while the sound plays on. Looping is limited to
    // asynchronous calls, as a blocking one would have no end to wait for.
    p.sound.load(w, async && (flags & SND_LOOP));
    p.stream = audioHost().open(static_cast<int>(w.rate), p.sound);
    if (!p.stream)
        return FALSE;
    // A synchronous call drains and closes its stream before it returns.
    if (!async) {
        p.stream->drain();
        p.stream.reset();
    }
    return TRUE;
}

} // namespace win
