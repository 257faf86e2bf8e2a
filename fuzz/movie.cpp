// The movie calls on arbitrary bytes: opening, decoding every frame into a small buffer at an
// offset, the changed rectangles and a jump; never a crash, an overrun or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "win/smack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string name = "/tmp/brival_fuzz_movie_" + std::to_string(getpid()) + ".smk";
    static const std::string winName = "C:" + name;
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const win::DWORD flags = size > 0 && (data[size - 1] & 1) ? win::SMACKPRELOAD : 0;
    win::Smack* smk = win::SmackOpen(winName.c_str(), flags, 0);
    if (smk) {
        std::vector<std::uint8_t> dest(48 * 40);
        win::SmackToBuffer(smk, -5, 7, 48, 40, dest.data(), smk->Frames & 1);
        const win::DWORD frames = smk->Frames < 24 ? smk->Frames : 24;
        for (win::DWORD i = 0; i < frames; ++i) {
            win::SmackDoFrame(smk);
            while (win::SmackToBufferRect(smk, 0)) {
                if (smk->LastRectx + smk->LastRectw > 48 || smk->LastRecty + smk->LastRecth > 40)
                    __builtin_trap();
            }
            win::SmackNextFrame(smk);
        }
        win::SmackGoto(smk, 2);
        win::SmackDoFrame(smk);
        win::SmackSum sum;
        win::SmackSummary(smk, &sum);
        win::SmackClose(smk);
    }
    std::remove(name.c_str());
    return 0;
}
