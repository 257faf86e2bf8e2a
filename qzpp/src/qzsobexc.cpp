// Posted messages: the global record slot and its handler.
#include "qzsobexc.h"

#include <cstring>

QZSobException* gQZSobException = nullptr;
QZLink* gQZSobExceptionHandler = nullptr;

void QZSobException::set(const char* newText, void* newSource) {
    source = newSource;
    if (newText == nullptr) {
        text.reset();
        return;
    }
    const std::size_t size = std::strlen(newText) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), newText, size);
    text = std::move(copy); // the old text goes after the copy, in case it is the same text
}

namespace {
bool gHandling = false;
}

void QZSobExceptionPost(const QZSobException& record) {
    // Clone first: the record posted may be the one in the slot.
    QZSobException* posted = record.clone();
    delete gQZSobException;
    gQZSobException = posted;
    // A post from inside the handler only replaces the record.
    if (gQZSobExceptionHandler && !gHandling) {
        gHandling = true;
        gQZSobExceptionHandler->call();
        gHandling = false;
    }
}

void QZSobExceptionPostMessage(const char* text, void* source) {
    QZSobExceptionMessage record;
    record.set(text, source);
    QZSobExceptionPost(record);
}

void QZSobExceptionPostWarning(const char* text, void* source) {
    QZSobExceptionWarning record;
    record.set(text, source);
    QZSobExceptionPost(record);
}

void QZSobExceptionSetHandler(const QZLink* handler) {
    QZLink* copy = handler ? handler->clone() : nullptr;
    delete gQZSobExceptionHandler;
    gQZSobExceptionHandler = copy;
}

void QZSobExceptionReset() {
    delete gQZSobExceptionHandler;
    gQZSobExceptionHandler = nullptr;
    delete gQZSobException;
    gQZSobException = nullptr;
}
