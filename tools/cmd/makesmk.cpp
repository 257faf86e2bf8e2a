// Writes a test movie: a square moving over stripes, with an optional new palette halfway
// and optional 8-bit mono audio (a ramp per frame).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "smkfix.h"
#include "wavefix.h"

using namespace fixtures;

namespace {

// Turns the command line into a movie description, draws its frames one by one, encodes the whole,
// optionally damages the encoded bytes and writes them to the last argument. The encoder judges
// the frame size: an empty result is reported as a size that is not a multiple of 4. Damage works
// on the finished bytes, so it has to come after the encoding. Exit status 2 stands for bad
// arguments or an unknown damage name, 1 for a failed write.
void usage(std::FILE* to) {
    std::fprintf(to, "usage: makesmk [options] out.smk\n"
                     "  -w WIDTH     frame width, a multiple of 4 (64)\n"
                     "  -h HEIGHT    frame height, a multiple of 4 (48)\n"
                     "  -n FRAMES    frame count (10)\n"
                     "  -r RATE      header rate: ms per frame, or negative 1/100 ms (100)\n"
                     "  -a HZ        add 8-bit mono audio at HZ, one frame's time per frame\n"
                     "  -p           a second palette from the middle frame on\n"
                     "  -m KIND      damage the file: truncated, header, signature, sizes,\n"
                     "               huge, zero, trees\n"
                     "  --help       this text\n");
}

} // namespace

int main(int argc, char** argv) {
    SmkMovie m;
    m.width = 64;
    m.height = 48;
    long frames = 10;
    bool palette2 = false;
    std::string mutation;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "-w" && more)
            m.width = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "-h" && more)
            m.height = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "-n" && more)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (a == "-r" && more)
            m.rate = std::int32_t(std::strtol(argv[++i], nullptr, 10));
        else if (a == "-a" && more)
            m.audioRate = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "-p")
            palette2 = true;
        else if (a == "-m" && more)
            mutation = argv[++i];
        else
            break;
    }
    // The loop stops at the first word it does not know, and that word has to be the last one:
    // "out.smk -p" stops at i = 1 with argc 3 and prints the usage.
    if (i != argc - 1 || frames < 1 || frames > 100000 || m.width > 4096 || m.height > 4096) {
        usage(stderr);
        return 2;
    }
    // A rate of 40 is 40 ms a frame, -4000 is also 40 ms, and 0 counts as 100 ms. Only the audio
    // length below depends on this.
    const double msPerFrame = m.rate > 0 ? m.rate : m.rate < 0 ? -m.rate / 100.0 : 100.0;
    for (long f = 0; f < frames; ++f) {
        SmkFrame fr;
        fr.pixels.assign(std::size_t(m.width) * m.height, 0);
        // Stripes eight rows tall cycle through the indices 16 to 19: row 17 gets 16 + 2 = 18.
        for (std::uint32_t y = 0; y < m.height; ++y)
            for (std::uint32_t x = 0; x < m.width; ++x)
                fr.pixels[y * m.width + x] = std::uint8_t(16 + (y / 8) % 4);
        // The square moves 4 pixels a frame and wraps at width - 16: at width 64 frame 12 is back
        // at 0. Widths up to 16 take modulo 1, which keeps it at 0 and avoids a division by zero.
        const std::uint32_t sx = std::uint32_t(f * 4) % (m.width > 16 ? m.width - 16 : 1);
        for (std::uint32_t y = 8; y < 24 && y < m.height; ++y)
            for (std::uint32_t x = sx; x < sx + 16 && x < m.width; ++x)
                fr.pixels[y * m.width + x] = std::uint8_t(100 + (x + y) % 8);
        // With 10 frames the second palette comes at frame 5. A single frame has its middle at 0
        // as well, where the first palette wins.
        if (f == 0)
            fr.palette = smkTestPalette(0);
        else if (palette2 && f == frames / 2)
            fr.palette = smkTestPalette(1);
        // The fraction of a sample is dropped in each frame: 11025 Hz at 66 ms gives 727, not
        // 727.65.
        if (m.audioRate)
            fr.audio = rampSamples(std::size_t(m.audioRate * msPerFrame / 1000.0));
        m.frames.push_back(std::move(fr));
    }
    Bytes out = makeSmacker(m);
    if (out.empty()) {
        std::fprintf(stderr, "makesmk: the frame size must be a multiple of 4\n");
        return 2;
    }
    static const struct {
        const char* name;
        SmkMutation m;
    } kinds[] = {{"truncated", SmkMutation::Truncated},    {"header", SmkMutation::HeaderOnly},
                 {"signature", SmkMutation::BadSignature}, {"sizes", SmkMutation::FrameSizesPast},
                 {"huge", SmkMutation::HugeDimensions},    {"zero", SmkMutation::ZeroFrames},
                 {"trees", SmkMutation::BadTrees}};
    if (!mutation.empty()) {
        bool found = false;
        for (const auto& k : kinds)
            if (mutation == k.name) {
                out = mutateSmacker(out, k.m);
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "makesmk: unknown damage '%s'\n", mutation.c_str());
            return 2;
        }
    }
    if (!writeBytes(argv[argc - 1], out)) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    return 0;
}
