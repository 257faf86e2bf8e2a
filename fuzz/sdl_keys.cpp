// The sdl backend's key translation: any run of key and text events (text as
// arbitrary bytes) makes only well-formed host events and lets go of all it held.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "win/sdl_keys.h"

// Decodes the input into key events, text events, flushes and resets for one translator, which
// puts its host events in a single queue. The queue is checked only after a closing reset, so the
// events that reset adds are checked as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::sdl::KeyTranslator keys;
    std::deque<win::HostEvent> out;
    static const SDL_Scancode kCodes[8] = {
        SDL_SCANCODE_RALT, SDL_SCANCODE_LALT, SDL_SCANCODE_LCTRL,  SDL_SCANCODE_RCTRL,
        SDL_SCANCODE_A,    SDL_SCANCODE_2,    SDL_SCANCODE_RETURN, SDL_SCANCODE_F10};
    std::size_t i = 0;
    while (i < size) {
        std::uint8_t op = data[i++];
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        switch (op & 3) {
        case 0:
        case 1:
            e.type = (op & 3) == 0 ? SDL_KEYDOWN : SDL_KEYUP;
            // With the top bit set, op >> 2 is a raw scancode from 32 to 63; otherwise bits 2 to 4
            // index the table, so 0x10 gives entry 4, SDL_SCANCODE_A.
            e.key.keysym.scancode =
                (op & 0x80) ? static_cast<SDL_Scancode>(op >> 2) : kCodes[(op >> 2) & 7];
            e.key.keysym.sym = (op & 0x40) ? 'a' : 0xE7;
            e.key.repeat = (op & 0x20) != 0;
            keys.event(e, out);
            break;
        case 2: {
            std::size_t n = op >> 2;
            // Stopping one byte short of the array keeps a zero from the memset as the text's
            // terminator.
            if (n > sizeof e.text.text - 1)
                n = sizeof e.text.text - 1;
            if (n > size - i)
                n = size - i;
            e.type = SDL_TEXTINPUT;
            std::memcpy(e.text.text, data + i, n);
            i += n;
            keys.event(e, out);
            break;
        }
        default:
            if (op & 4)
                keys.reset(out);
            else
                keys.flush(out);
            break;
        }
    }
    keys.reset(out);
    for (const win::HostEvent& h : out)
        if ((h.type != win::HostEvent::Key && h.type != win::HostEvent::Text) ||
            (h.type == win::HostEvent::Text && h.ch == 0))
            std::abort();
    return 0;
}
