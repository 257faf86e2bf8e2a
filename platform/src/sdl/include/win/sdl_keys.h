// SDL keyboard and text events turned into the host's key and text events as
// Windows reports them. A character typed with AltGr (Right Alt on European
// layouts) comes as Ctrl+Alt down, the key's down and the character, so the layer
// makes WM_KEYDOWN and WM_CHAR; Alt with a key that gives no character stays a
// system key. Characters outside Windows-1252 are dropped.
#pragma once

#include <deque>

#include "win/host.h"

union SDL_Event;

namespace win::sdl {

class KeyTranslator {
public:
    // Takes one SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT event (others are ignored)
    // and appends what it makes to out. A key-down with Right Alt held waits for
    // the text that may follow it.
    void event(const SDL_Event& e, std::deque<HostEvent>& out);
    // No more events for now: a waiting key-down goes out as it is.
    void flush(std::deque<HostEvent>& out);
    // The window lost the keyboard: lets go of what was pressed for AltGr.
    void reset(std::deque<HostEvent>& out);

private:
    void text(const char* utf8, std::deque<HostEvent>& out);

    HostEvent held_;
    unsigned heldChar_ = 0; // the held key's character without modifiers
    bool holding_ = false;
    bool leftAlt_ = false, rightAlt_ = false, ctrl_ = false;
    bool altGr_ = false; // the Ctrl of AltGr was sent down
};

// The Windows-1252 code of a Unicode code point; -1 when it has none.
int toCp1252(unsigned cp);
// The Unicode code point of a Windows-1252 character (its own code when unassigned).
unsigned fromCp1252(unsigned char c);

} // namespace win::sdl
