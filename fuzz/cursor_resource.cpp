// Cursor resources over arbitrary bytes: decoded whole or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "win/cursor.h"

// A refused resource ends the run; a decoded image must have sides of 1 to 256, one entry per
// pixel in both argb and inverted, and a hot spot inside it, or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::HostCursorImage image;
    if (!win::decodeCursorResource(data, size, image)) {
        return 0;
    }
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256 ||
        image.argb.size() != pixels || image.inverted.size() != pixels || image.hotX < 0 ||
        image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height) {
        std::abort();
    }
    return 0;
}
