// Writes a test sound: makesound riff|snd1|snd2 [-x] [-r rate] [-s kind:n[:a[:b]]] out
//   -x  extended 'snd ' header
//   -r  rate in Hz (22050)
//   -s  samples: ramp:n, const:n:level, square:n:period (levels 64 and 192) or
//       tune:hz/ms,hz/ms,... (square notes one after the other, each fading out; hz 0 rests)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "manifest.h"
#include "wavefix.h"

using namespace fixtures;

namespace {
// Builds 8-bit samples from a short text description, wraps them as a WAVE file or a sound
// resource and writes the result to the last argument. The arguments are read first, then the
// samples are made, and only then is the kind looked at, so bad samples are reported before an
// unknown kind. Tunes have a parser of their own; the other shapes share one pattern of a word and
// up to two numbers.
const char kUsage[] =
    "usage: makesound riff|snd1|snd2 [-x] [-r RATE] [-s SAMPLES] OUTPUT\n"
    "  riff      a RIFF WAVE file; snd1, snd2: a sound resource of format 1 or 2\n"
    "  -x        extended sound header\n"
    "  -r RATE   samples a second, 1 to 65535 (22050)\n"
    "  -s SAMPLES  ramp:N, const:N:LEVEL, square:N:PERIOD (ramp:1024) or\n"
    "              tune:HZ/MS,HZ/MS,... (notes one after the other; HZ 0 rests)\n";

// Square notes of the given pitches and lengths, each fading towards its end so that notes in
// a row are heard apart; empty when the text is not a tune.
Bytes tune(const std::string& notes, unsigned long rate) {
    Bytes out;
    std::size_t at = 0;
    while (at < notes.size()) {
        unsigned long hz = 0, ms = 0;
        int used = 0;
        // %n does not count in the result, so 2 means both numbers were read. A pitch of at most
        // half the rate keeps the period at 2 samples or more, which leaves room for a high and a
        // low half.
        if (std::sscanf(notes.c_str() + at, "%lu/%lu%n", &hz, &ms, &used) != 2 || ms == 0 ||
            ms > 10000 || hz > rate / 2)
            return {};
        const std::size_t n = rate * ms / 1000;
        // Whole samples only: 440 Hz at 22050 gives 50, so the note sounds at 441 Hz. A rest has
        // period 0.
        const std::size_t period = hz ? rate / hz : 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The fade runs from 1.0 to just above 0.2, so the swing shrinks from 60 to 12 and the
            // bytes stay within 68 to 188. A rest is a flat 128.
            const double fade = 1.0 - 0.8 * double(i) / double(n);
            const int swing = period ? static_cast<int>(60 * fade) : 0;
            const bool high = period && (i % period) < period / 2;
            out.push_back(static_cast<std::uint8_t>(128 + (high ? swing : -swing)));
        }
        at += static_cast<std::size_t>(used);
        // Only a comma or the end may follow a note; a comma at the very end is accepted.
        if (at < notes.size() && notes[at] != ',')
            return {};
        if (at < notes.size())
            ++at;
    }
    return out;
}
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string kind = argv[1];
    bool extended = false;
    unsigned long rate = 22050;
    std::string shape = "ramp:1024";
    int i = 2;
    // Stopping before the last argument keeps the output name from being taken as an option or as
    // an option's value.
    for (; i < argc - 1; ++i) {
        if (!std::strcmp(argv[i], "-x"))
            extended = true;
        else if (!std::strcmp(argv[i], "-r") && i + 1 < argc - 1)
            rate = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "-s") && i + 1 < argc - 1)
            shape = argv[++i];
        else
            break;
    }
    if (i != argc - 1 || rate == 0 || rate > 65535) {
        std::fprintf(stderr, "makesound: bad arguments\n");
        return 2;
    }
    unsigned long n = 0, a = 0;
    char what[16] = {};
    // The number of fields read tells the shapes apart: "ramp:1024" gives 2, "const:100:128" gives
    // 3. The width 15 leaves room in the buffer for the terminator.
    const int got = std::sscanf(shape.c_str(), "%15[a-z]:%lu:%lu", what, &n, &a);
    Bytes samples;
    bool known = true;
    if (shape.rfind("tune:", 0) == 0) {
        samples = tune(shape.substr(5), rate);
        // An empty result stands for a syntax error, but also for notes too short to hold one
        // sample.
        known = !samples.empty();
    } else if (got >= 2 && !std::strcmp(what, "ramp")) {
        samples = rampSamples(n);
    } else if (got == 3 && !std::strcmp(what, "const")) {
        samples = constantSamples(n, static_cast<std::uint8_t>(a));
    } else if (got == 3 && !std::strcmp(what, "square") && a > 1) {
        samples = squareSamples(n, a, 64, 192);
    } else {
        known = false;
    }
    if (!known) {
        std::fprintf(stderr, "makesound: bad samples '%s'\n", shape.c_str());
        return 2;
    }
    Bytes out;
    // The WAVE writer takes the rate in Hz, the resource writer takes it through sndRate; -x
    // matters only to the latter.
    if (kind == "riff")
        out = makeRiffWave(samples, static_cast<std::uint32_t>(rate));
    else if (kind == "snd1" || kind == "snd2")
        out = makeSndResource(kind == "snd1" ? 1 : 2, samples,
                              sndRate(static_cast<std::uint32_t>(rate)), extended);
    else {
        std::fprintf(stderr, "makesound: unknown kind '%s'\n", kind.c_str());
        return 2;
    }
    if (!writeBytes(argv[argc - 1], out)) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    return 0;
}
