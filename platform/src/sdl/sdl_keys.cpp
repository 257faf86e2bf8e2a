// SDL keyboard events to host key and text events.
#include "win/sdl_keys.h"

#include <SDL.h>

#include <cstdint>

#include "../backend.h"
#include "win/user.h"

namespace win::sdl {

namespace {

// Keys are matched by scancode, the physical position, so the host's keyboard layout does not
// change which vk a key gives.
struct KeyMap {
    SDL_Scancode sc;
    UINT vk;
    UINT scan; // 0: from the layer's table for vk
};

// Holds the keys that mapKey cannot compute from a run of scancodes. The rows with a scan of their
// own share a vk with another key: both Ctrl keys give VK_CONTROL, and only 0x1D against 0xE01D
// tells left from right. Keypad Enter is told from Return in the same way.
const KeyMap kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0},
    {SDL_SCANCODE_TAB, VK_TAB, 0},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0},
    {SDL_SCANCODE_HOME, VK_HOME, 0},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0},
    {SDL_SCANCODE_END, VK_END, 0},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0},
    {SDL_SCANCODE_UP, VK_UP, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0xE01C},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0xE01D},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38},
    {SDL_SCANCODE_RALT, VK_MENU, 0xE038},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0},
};

// Returns false for a key with no mapping and leaves vk and scan unwritten, so the caller must not
// read them then.
bool mapKey(SDL_Scancode sc, UINT* vk, UINT* scan) {
    UINT v = 0, s = 0;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        v = 'A' + (sc - SDL_SCANCODE_A);
    } else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        // SDL puts 0 after 9 in its digit run, so 0 needs a case of its own; SDL_SCANCODE_3 gives
        // '1' + 2 = '3'.
        v = '1' + (sc - SDL_SCANCODE_1);
    } else if (sc == SDL_SCANCODE_0) {
        v = '0';
    } else if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        v = VK_F1 + (sc - SDL_SCANCODE_F1);
    } else if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        v = VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    } else {
        for (const KeyMap& k : kKeys)
            if (k.sc == sc) {
                v = k.vk;
                s = k.scan;
                break;
            }
    }
    if (!v)
        return false;
    *vk = v;
    *scan = s ? s : detail::scanCodeForVk(v);
    return true;
}

// Windows-1252 for the code points 0x80-0x9F it places elsewhere.
const std::uint16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The upper case of a Latin-1 letter (the base characters keys report).
unsigned upperLatin(unsigned c) {
    // 0xF7 is the division sign, not a letter. 0xFF stays as it is because its upper case lies
    // outside Latin-1. Example: 0xE9 becomes 0xC9.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    return c;
}

// The Ctrl that Windows reports with AltGr: the left one.
HostEvent altGrCtrl(bool down) {
    HostEvent h;
    h.type = HostEvent::Key;
    h.vk = VK_CONTROL;
    h.scan = 0x1D;
    h.down = down;
    return h;
}

} // namespace

// Gives the byte for a code point, or -1 when the code page has none, which includes the control
// codes 0x80-0x9F. Example: 0x2019 is entry 18 of k1252, so it gives 0x92.
int toCp1252(unsigned cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (k1252[i] && k1252[i] == cp)
            return 0x80 + i;
    return -1;
}

// A byte with a zero entry in k1252 comes back unchanged: 0x81 gives 0x81, which toCp1252 would
// refuse.
unsigned fromCp1252(unsigned char c) {
    return c >= 0x80 && c < 0xA0 && k1252[c - 0x80] ? k1252[c - 0x80] : c;
}

// Text goes to text() without a flush first, because text() needs the held key press to decide
// whether Right Alt acts as AltGr.
void KeyTranslator::event(const SDL_Event& e, std::deque<HostEvent>& out) {
    if (e.type == SDL_TEXTINPUT) {
        text(e.text.text, out);
        return;
    }
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
        return;
    // A press still held here got no text, so it goes out as a plain Alt combination, ahead of
    // this newer key event.
    flush(out);
    bool down = e.type == SDL_KEYDOWN;
    SDL_Scancode sc = e.key.keysym.scancode;
    bool modifier = true;
    switch (sc) {
    case SDL_SCANCODE_LALT:
        leftAlt_ = down;
        break;
    case SDL_SCANCODE_RALT:
        rightAlt_ = down;
        break;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        ctrl_ = down;
        break;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        break;
    default:
        modifier = false;
        break;
    }
    UINT vk, scan;
    // The modifier flags are already updated and the held press is already out by now; an unmapped
    // key only adds no event of its own.
    if (!mapKey(sc, &vk, &scan))
        return;
    HostEvent h;
    h.type = HostEvent::Key;
    h.vk = vk;
    h.scan = scan;
    h.down = down;
    h.repeat = e.key.repeat != 0;
    if (sc == SDL_SCANCODE_RALT && !down && altGr_) {
        // AltGr goes up as one key: Alt and its Ctrl, both typing keys.
        out.push_back(h);
        out.push_back(altGrCtrl(false));
        altGr_ = false;
        return;
    }
    // Whether this is AltGr or Alt is known only once the text arrives, so the press waits. Right
    // Alt with Q on a German layout: Q is held, text() gets "@", which is not 'q', and the output
    // is Ctrl down, Q down, then the character '@'.
    if (down && !modifier && rightAlt_ && !leftAlt_ && !ctrl_) {
        held_ = h;
        heldChar_ = static_cast<unsigned>(e.key.keysym.sym);
        holding_ = true;
        return;
    }
    out.push_back(h);
}

void KeyTranslator::text(const char* utf8, std::deque<HostEvent>& out) {
    // Right Alt alone held: AltGr, unless the layout gave the key's own character
    // (a layout without AltGr, where Right Alt is Alt).
    bool altGr = rightAlt_ && !leftAlt_ && !ctrl_;
    bool first = true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        std::uint32_t cp = *p++;
        // The lead byte tells how many bytes follow and which of its bits count. For E2 82 AC,
        // extra is 2 and the mask 0x0F, giving 0x20AC.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra)
            cp &= 0x3Fu >> extra;
        // Stops at a byte that is not a continuation, the closing NUL included, so a cut-off
        // sequence does not read past the string.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            cp = (cp << 6) | (*p++ & 0x3Fu);
        // The upper case is compared too, since Shift may be down while heldChar_ is the key's
        // unshifted character. A match makes it Alt with a key, and the character is dropped
        // below.
        if (first && altGr && holding_ && (cp == heldChar_ || cp == upperLatin(heldChar_)))
            altGr = false;
        if (first && altGr) {
            // Ctrl goes down once and stays down until Right Alt is released or reset() runs,
            // however many characters are typed meanwhile.
            if (!altGr_)
                out.push_back(altGrCtrl(true));
            altGr_ = true;
        }
        // Comes after the Ctrl press, so that the held key is seen with Ctrl already down.
        if (first)
            flush(out);
        first = false;
        // Alt or Ctrl with a key is not typing (SDL still reports the character
        // of Alt with a key).
        if (!altGr && (leftAlt_ || rightAlt_ || ctrl_))
            continue;
        int ch = toCp1252(cp);
        // Drops characters that have no byte in the code page, and a decoded zero.
        if (ch <= 0)
            continue;
        HostEvent h;
        h.type = HostEvent::Text;
        h.ch = static_cast<unsigned char>(ch);
        out.push_back(h);
    }
}

void KeyTranslator::flush(std::deque<HostEvent>& out) {
    if (!holding_)
        return;
    out.push_back(held_);
    holding_ = false;
}

// Ends a pending state in order: the held press goes out, then the added Ctrl is released if it is
// down. The flags are cleared without release events for the Alt or Ctrl keys they track.
void KeyTranslator::reset(std::deque<HostEvent>& out) {
    flush(out);
    if (altGr_)
        out.push_back(altGrCtrl(false));
    altGr_ = false;
    leftAlt_ = rightAlt_ = ctrl_ = false;
}

} // namespace win::sdl
