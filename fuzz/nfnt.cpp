// The NFNT font reader over arbitrary bytes, then measuring and drawing every character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzzapp.h"
#include "qzcanvas.h"
#include "qzistream.h"
#include "qznfont.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The limit of 1 MiB also keeps the size within the 32-bit cast below.
    if (size > (1u << 20)) {
        return 0;
    }
    QZIStreamMem stream(data, static_cast<std::int32_t>(size));
    QZNFNTFont font(&stream);
    static char text[256];
    // Codes 1 to 255 fill text[0] to text[254]; text[255] keeps the zero of static storage and
    // ends the string.
    for (int i = 1; i < 256; ++i) {
        text[i - 1] = static_cast<char>(i);
    }
    const std::int32_t width = font.getWidth(text);
    if (width < 0 || (!font.isValid() && width != 0)) {
        std::abort();
    }
    font.getTextBounds(text);
    // The canvases are kept across inputs while the font is local, so the loop takes the font off
    // again before it is destroyed.
    static QZMemCanvas* eight = new QZMemCanvas(64, 32, 8, 0);
    static QZMemCanvas* deep = new QZMemCanvas(64, 32, 24, 0);
    for (QZMemCanvas* c : {eight, deep}) {
        c->setFont(&font);
        c->drawText(0, 20, text);
        c->drawText(-30, 5, "Ab~");
        c->setFont(nullptr);
    }
    return 0;
}
