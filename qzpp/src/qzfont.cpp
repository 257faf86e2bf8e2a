// The font base: metrics, size, style and the measuring of texts.
#include "qzfont.h"

#include <cstring>

QZFont::~QZFont() {
    delete[] name;
}

void QZFont::setName(const char* text) {
    delete[] name;
    name = nullptr;
    if (text != nullptr) {
        name = new char[std::strlen(text) + 1];
        std::strcpy(name, text);
    }
}
