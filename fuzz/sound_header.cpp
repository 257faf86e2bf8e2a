// The wave-sound header reader over arbitrary bytes, as RIFF WAVE or 'snd ',
// and the RIFF WAVE reader of the simple sound call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qzsndhdr.h"
#include "win/waveout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto n = static_cast<std::int32_t>(size < 4096 ? size : 4096);
    const QZWaveSoundHeader h = QZParseWaveSoundHeader(data, n, static_cast<std::int64_t>(size));
    if (h.size < 0 || h.rate < 0 || h.dataOffset < 0)
        std::abort();
    if (h.size > 0 && static_cast<std::uint64_t>(h.dataOffset) + h.size > size)
        std::abort();
    if (h.format == kQZWaveFormatUnknown && (h.size != 0 || h.rate != 0))
        std::abort();
    win::WavePcm w;
    if (win::parsePcmWave(data, size, w)) {
        if (w.samples < data || w.samples + w.bytes > data + size)
            std::abort();
        volatile std::uint8_t sink = w.bytes ? w.samples[w.bytes - 1] : 0;
        (void)sink;
    }
    return 0;
}
