// The bitmap reader over arbitrary bytes, then its mask and drawing on 8- and 24-bit canvases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzzapp.h"
#include "qzbitmap.h"
#include "qzcanvas.h"
#include "qzistream.h"

// Sets the app up once, then reads each input as a bitmap and draws it opaque and transparent on
// an 8-bit and a 24-bit canvas that are kept across inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    QZIStreamMem stream(data, static_cast<std::int32_t>(size));
    QZBitmap bitmap(&stream);
    if (bitmap.isEmpty()) {
        if (bitmap.getWidth() != 0 || bitmap.getImage() != nullptr) {
            std::abort();
        }
        return 0;
    }
    QZColor table[256];
    bitmap.getPalette(table);
    static QZMemCanvas* eight = new QZMemCanvas(32, 32, 8, 0);
    static QZMemCanvas* deep = new QZMemCanvas(32, 32, 24, 0);
    for (QZMemCanvas* c : {eight, deep}) {
        c->setTransparent(false);
        // At -3, -2 the first three columns and two rows fall off the canvas; at 5, 7 a large
        // bitmap runs past its right and bottom edges.
        c->draw(-3, -2, bitmap);
        c->setTransparent(true);
        c->draw(5, 7, bitmap);
    }
    return 0;
}
