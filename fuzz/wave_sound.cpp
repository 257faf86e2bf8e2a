// A wave sound made from arbitrary bytes, played through the mixer on the
// virtual device: the header reader, the chunk reading and the mixing.
#include <cstddef>
#include <cstdint>

#include "fuzzapp.h"
#include "qzistream.h"
#include "qzsound.h"
#include "win/headless.h"
#include "win/host_audio.h"

namespace {

// Plays one sound per input: the first byte sets the stream's mode, the play count, the volume and
// a pause midway, and the rest is the stream's data. The application and the device probe are made
// once and shared by later inputs.
void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    fuzzApp(FuzzAudio::Quiet);
    QZWaveSound::probeDevice(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    if (size < 1 || size > (1 << 20))
        return 0;
    const bool chunked = data[0] & 1;
    // Bits 1 and 2 give 1 to 4 plays: 0x06 shifts to 3, so count is 4.
    const std::int32_t count = (data[0] >> 1 & 3) + 1;
    QZIStreamMem stream(data + 1, static_cast<std::int32_t>(size - 1),
                        chunked ? kQZIStreamDefaultChunk : kQZIStreamCache);
    {
        QZWaveSound s(&stream, data[0] & 0x10 ? 0 : 1);
        s.setPlayCount(count);
        s.setVolume(data[0] & 0x20 ? 100 : 37);
        if (s.play()) {
            auto* host = dynamic_cast<win::HeadlessHost*>(&win::host());
            // The limit of 64 passes ends the loop even if a sound is still playing or finishing.
            for (int i = 0; i < 64 && QZWaveSound::countPlaying() + QZWaveSound::countFinishing();
                 ++i) {
                if (host)
                    host->advance(50);
                QZWaveSound::serviceQueue();
                if (i == 3 && (data[0] & 0x40)) {
                    s.pause();
                    s.resume();
                }
            }
        }
    }
    win::headless::virtualAudio().clear();
    return 0;
}
