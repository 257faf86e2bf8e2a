// The keyboard layout (US): scan codes, characters of keys and VkKeyScanA.
#include "user_internal.h"

namespace win {

using namespace detail;

namespace detail {

namespace {

// Translates between virtual-key codes, scan codes and characters, keeping no state between calls.
// One table serves the scan code lookups in both directions, by linear search. A second path turns
// a key and a Shift state into a character, which TranslateMessage uses for key-down messages.
// VkKeyScanA runs that path backwards: it tries candidate keys, plain and shifted, until one
// yields the wanted character, so a change to the character rules also changes its answers.
struct KeyScan {
    BYTE vk;
    WORD scan;
};

// Order matters, because a search stops at the first match. Scan codes 0x1D, 0x2A and 0x38 stand
// twice, and the earlier row wins: 0x2A gives 0x10, not 0xA0 from the end of the table. Moving the
// last rows up would change what vkForScanCode answers.
constexpr KeyScan kScans[] = {
    {0x1B, 0x01},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {'0', 0x0B},
    {0xBD, 0x0C},
    {0xBB, 0x0D},
    {0x08, 0x0E},
    {0x09, 0x0F},
    {'Q', 0x10},
    {'W', 0x11},
    {'E', 0x12},
    {'R', 0x13},
    {'T', 0x14},
    {'Y', 0x15},
    {'U', 0x16},
    {'I', 0x17},
    {'O', 0x18},
    {'P', 0x19},
    {0xDB, 0x1A},
    {0xDD, 0x1B},
    {0x0D, 0x1C},
    {0x11, 0x1D},
    {'A', 0x1E},
    {'S', 0x1F},
    {'D', 0x20},
    {'F', 0x21},
    {'G', 0x22},
    {'H', 0x23},
    {'J', 0x24},
    {'K', 0x25},
    {'L', 0x26},
    {0xBA, 0x27},
    {0xDE, 0x28},
    {0xC0, 0x29},
    {0x10, 0x2A},
    {0xDC, 0x2B},
    {'Z', 0x2C},
    {'X', 0x2D},
    {'C', 0x2E},
    {'V', 0x2F},
    {'B', 0x30},
    {'N', 0x31},
    {'M', 0x32},
    {0xBC, 0x33},
    {0xBE, 0x34},
    {0xBF, 0x35},
    {0x6A, 0x37},
    {0x12, 0x38},
    {0x20, 0x39},
    {0x14, 0x3A},
    {0x70, 0x3B},
    {0x71, 0x3C},
    {0x72, 0x3D},
    {0x73, 0x3E},
    {0x74, 0x3F},
    {0x75, 0x40},
    {0x76, 0x41},
    {0x77, 0x42},
    {0x78, 0x43},
    {0x79, 0x44},
    {0x13, 0x45},
    {0x91, 0x46},
    {0x67, 0x47},
    {0x68, 0x48},
    {0x69, 0x49},
    {0x6D, 0x4A},
    {0x64, 0x4B},
    {0x65, 0x4C},
    {0x66, 0x4D},
    {0x6B, 0x4E},
    {0x61, 0x4F},
    {0x62, 0x50},
    {0x63, 0x51},
    {0x60, 0x52},
    {0x6E, 0x53},
    {0xE2, 0x56},
    {0x7A, 0x57},
    {0x7B, 0x58},
    // Extended keys.
    {0x24, 0xE047},
    {0x26, 0xE048},
    {0x21, 0xE049},
    {0x25, 0xE04B},
    {0x27, 0xE04D},
    {0x23, 0xE04F},
    {0x28, 0xE050},
    {0x22, 0xE051},
    {0x2D, 0xE052},
    {0x2E, 0xE053},
    {0x5B, 0xE05B},
    {0x5C, 0xE05C},
    {0x5D, 0xE05D},
    {0x6F, 0xE035},
    {0x90, 0xE045},
    {0x2C, 0xE037},
    {0xA3, 0xE01D},
    {0xA5, 0xE038},
    {0xA1, 0x36},
    {0xA0, 0x2A},
    {0xA2, 0x1D},
    {0xA4, 0x38},
};

} // namespace

// The result may be wider than a byte: 0x26 gives 0xE048, prefix included, while 0x68 gives plain
// 0x48.
UINT scanCodeForVk(UINT vk) {
    for (const KeyScan& k : kScans)
        if (k.vk == vk)
            return k.scan;
    // 0 means that the table has no such key.
    return 0;
}

// The scan code must carry its 0xE0 prefix if the key has one: 0xE048 finds 0x26, but 0x48 finds
// 0x68.
UINT vkForScanCode(UINT scan) {
    for (const KeyScan& k : kScans)
        if (k.scan == scan)
            return k.vk;
    return 0;
}

// Shift is the one modifier considered; Ctrl and Alt are left to the caller. 0 means that the key
// makes no character.
unsigned char charForKey(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<unsigned char>(shift ? vk : vk + 32);
    // The string is indexed by the digit, so it starts with the shifted 0: for '2' the index is 2
    // and the result '@'.
    if (vk >= '0' && vk <= '9')
        return static_cast<unsigned char>(shift ? ")!@#$%^&*("[vk - '0'] : vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return static_cast<unsigned char>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
    // Both keys give the same characters, but VkKeyScanA lists only VK_OEM_5, so a backslash maps
    // back to that one.
    case VK_OEM_102:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

} // namespace detail

// The low byte of the result is the key, the high byte the modifiers: 0x100 for Shift, 0x200 for
// Ctrl.
SHORT VkKeyScanA(CHAR ch) {
    auto c = static_cast<unsigned char>(ch);
    // These come before the control range because 8, 9 and 13 also lie within 1 to 26; 8 would
    // otherwise come out as Ctrl+H.
    switch (c) {
    case 8:
        return static_cast<SHORT>(VK_BACK);
    case 9:
        return static_cast<SHORT>(VK_TAB);
    case 13:
        return static_cast<SHORT>(VK_RETURN);
    case 27:
        return static_cast<SHORT>(VK_ESCAPE);
    default:
        break;
    }
    // Character 3 gives 0x200 | 'C', which is 0x243.
    if (c >= 1 && c <= 26)
        return static_cast<SHORT>(0x200 | ('A' + c - 1));
    // The numeric keypad is absent, so '5' maps to the main row and '*' to Shift+8 (0x138).
    static constexpr UINT kVks[] = {
        '0',      '1',      '2',      '3',         '4',          '5',          '6',
        '7',      '8',      '9',      'A',         'B',          'C',          'D',
        'E',      'F',      'G',      'H',         'I',          'J',          'K',
        'L',      'M',      'N',      'O',         'P',          'Q',          'R',
        'S',      'T',      'U',      'V',         'W',          'X',          'Y',
        'Z',      VK_SPACE, VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD,
        VK_OEM_2, VK_OEM_3, VK_OEM_4, VK_OEM_5,    VK_OEM_6,     VK_OEM_7};
    for (UINT vk : kVks) {
        // Plain is tried before shifted: 'a' gives 0x41, 'A' gives 0x141.
        if (charForKey(vk, false) == c)
            return static_cast<SHORT>(vk);
        if (charForKey(vk, true) == c)
            return static_cast<SHORT>(0x100 | vk);
    }
    // Reached by 0, by 28 to 31 and by characters above '~', which no listed key produces.
    return -1;
}

} // namespace win
