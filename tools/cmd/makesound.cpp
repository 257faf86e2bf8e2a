// Writes a test sound: makesound riff|snd1|snd2 [-x] [-r rate] [-s kind:n[:a[:b]]] out
//   -x  extended 'snd ' header
//   -r  rate in Hz (22050)
//   -s  samples: ramp:n, const:n:level or square:n:period (levels 64 and 192)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "manifest.h"
#include "wavefix.h"

using namespace fixtures;

namespace {
const char kUsage[] =
    "usage: makesound riff|snd1|snd2 [-x] [-r RATE] [-s SAMPLES] OUTPUT\n"
    "  riff      a RIFF WAVE file; snd1, snd2: a sound resource of format 1 or 2\n"
    "  -x        extended sound header\n"
    "  -r RATE   samples a second, 1 to 65535 (22050)\n"
    "  -s SAMPLES  ramp:N, const:N:LEVEL or square:N:PERIOD (ramp:1024)\n";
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
    const int got = std::sscanf(shape.c_str(), "%15[a-z]:%lu:%lu", what, &n, &a);
    Bytes samples;
    if (got >= 2 && !std::strcmp(what, "ramp"))
        samples = rampSamples(n);
    else if (got == 3 && !std::strcmp(what, "const"))
        samples = constantSamples(n, static_cast<std::uint8_t>(a));
    else if (got == 3 && !std::strcmp(what, "square") && a > 1)
        samples = squareSamples(n, a, 64, 192);
    else {
        std::fprintf(stderr, "makesound: bad samples '%s'\n", shape.c_str());
        return 2;
    }
    Bytes out;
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
