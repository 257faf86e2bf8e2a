// An edit field and a list box driven by arbitrary messages: typing, keys, selections, lines,
// clipboard operations, strings, clicks and painting. Selections stay inside the text, reads
// stay inside their buffers, and nothing a message asks for is out of reach.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/clipboard.h"
#include "win/edit.h"
#include "win/headless.h"
#include "win/listbox.h"
#include "win/screen.h"
#include "win/user.h"

using namespace win;

namespace {

// Drives one edit field and one list box per input, both children of a parent window that is made
// once and kept. The first byte sets the styles; after that, one byte picks each operation and
// further bytes give its arguments. Reader returns 0 when the bytes run out, so an operation cut
// short still completes. After each operation check asks both controls for their state and aborts
// if it is out of range.
HWND parentWindow() {
    static HWND parent = [] {
        // The host is opened first, then the class is registered, because creating the window
        // needs its class name.
        HeadlessHost& host = useHeadlessHost();
        host.open(screen(), false);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "FuzzControlsParent";
        RegisterClassA(&wc);
        HWND h = CreateWindowExA(0, "FuzzControlsParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        host.activate(true);
        return h;
    }();
    return parent;
}

// Reads forward only and stops at end. small() gives -128 to 127, so byte 255 is -1; text() gives
// at most 23 characters, which may include zeros that end the string early for a receiver of
// c_str().
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool more() const { return p < end; }
    unsigned byte() { return p < end ? *p++ : 0; }
    int small() { return static_cast<int>(static_cast<std::int8_t>(byte())); }
    std::string text() {
        std::string s;
        for (unsigned n = byte() % 24; n > 0 && p < end; --n)
            s.push_back(static_cast<char>(*p++));
        return s;
    }
};

// The selection is fetched through the two pointers because the message's return value packs both
// ends into 16 bits each. The ends must be in order and within the text length, and the list's
// count must not be an error value.
void check(HWND edit, HWND list) {
    DWORD a = 0, b = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    const auto length = static_cast<DWORD>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    if (a > b || b > length)
        std::abort();
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HWND parent = parentWindow();
    Reader r{data, data + size};
    const unsigned kinds = r.byte();
    // Bits 16 and 32 are shared: they set the edit's alignment and also the list's sorting and
    // multiple selection. For example, 0x11 gives a centred multiline edit and a sorted list.
    const DWORD editStyle = (kinds & 1 ? ES_MULTILINE : 0) | (kinds & 2 ? ES_WANTRETURN : 0) |
                            (kinds & 4 ? WS_BORDER : 0) | (kinds & 8 ? ES_PASSWORD : 0) |
                            ((kinds >> 4) & (ES_CENTER | ES_RIGHT));
    const DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | (kinds & 16 ? LBS_SORT : 0) |
                            (kinds & 32 ? LBS_MULTIPLESEL : 0) |
                            (kinds & 64 ? LBS_EXTENDEDSEL : 0) |
                            (kinds & 128 ? LBS_MULTICOLUMN | LBS_WANTKEYBOARDINPUT : 0);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | editStyle, 10, 10, 200, 60,
                                parent, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | listStyle, 10, 100, 200,
                                80, parent, nullptr, nullptr, nullptr);
    if (!edit || !list)
        std::abort();
    // The cap of 400 operations bounds the time a long input can take.
    for (int steps = 0; r.more() && steps < 400; ++steps) {
        const unsigned op = r.byte() % 18;
        HWND target = op >= 7 && op <= 13 ? list : edit;
        switch (op) {
        case 0:
            SendMessageA(edit, WM_CHAR, r.byte(), 0);
            break;
        case 1:
            SendMessageA(edit, WM_KEYDOWN, r.byte(), 0);
            break;
        case 2: {
            // Named variables fix the order in which the bytes are read; the order of evaluation
            // of call arguments is not fixed. The ends may be negative or reversed.
            const int a = r.small(), b = r.small();
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
            break;
        }
        case 3: {
            const std::string s = r.text();
            SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
            break;
        }
        case 4: {
            // EM_GETLINE reads the room from the buffer's first two bytes, low byte first, so the
            // buffer has at least 2 bytes and at most 41.
            std::vector<char> buffer(2 + r.byte() % 40, 0);
            const auto room = static_cast<WORD>(buffer.size());
            buffer[0] = static_cast<char>(room & 0xFF);
            buffer[1] = static_cast<char>(room >> 8);
            const LRESULT n = SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(r.small()),
                                           reinterpret_cast<LPARAM>(buffer.data()));
            // The count may equal the room, since the copied line need not end in a zero.
            if (n < 0 || static_cast<std::size_t>(n) > buffer.size())
                std::abort();
            break;
        }
        case 5:
            // Cut, copy, paste and clear have consecutive message numbers, so an offset of 0 to 3
            // picks one.
            SendMessageA(edit, WM_CUT + r.byte() % 4, 0, 0);
            break;
        case 6: {
            const int a = r.small(), b = r.small();
            SendMessageA(edit, EM_LINESCROLL, static_cast<WPARAM>(a), static_cast<LPARAM>(b));
            break;
        }
        case 7: {
            const std::string s = r.text();
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
            break;
        }
        case 8: {
            // The place may be -1, which appends, or lie past the last item.
            const int at = r.small();
            const std::string s = r.text();
            SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(at),
                         reinterpret_cast<LPARAM>(s.c_str()));
            break;
        }
        case 9:
            SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(r.small()), 0);
            break;
        case 10: {
            const UINT which[] = {LB_SETSEL, LB_SETCURSEL, LB_SETCARETINDEX, LB_SETTOPINDEX,
                                  LB_SETCOLUMNWIDTH};
            const UINT m = which[r.byte() % 5];
            const int v = r.small();
            // LB_SETSEL takes the on/off flag first and the item second; the other messages take
            // their value first.
            if (m == LB_SETSEL)
                SendMessageA(list, m, r.byte() & 1, static_cast<LPARAM>(v));
            else
                SendMessageA(list, m, static_cast<WPARAM>(v), 0);
            break;
        }
        case 11: {
            const auto at = static_cast<WPARAM>(r.small());
            const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, at, 0);
            // A bad index gives a negative length and no text is asked for. Otherwise one byte
            // more is kept for the ending zero.
            if (n >= 0) {
                std::vector<char> buffer(static_cast<std::size_t>(n) + 1, 0);
                SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(buffer.data()));
            }
            break;
        }
        case 12:
        case 13: {
            const UINT mouse[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
            const UINT m = mouse[r.byte() % 4];
            // x runs from -20 to 235 and y from -20 to 99, so clicks also land outside either
            // control. The WORD casts keep the sign bits: -20 travels as 0xFFEC.
            const int x = static_cast<int>(r.byte()) - 20,
                      y = static_cast<int>(r.byte() % 120) - 20;
            const WPARAM keys = r.byte() & (MK_SHIFT | MK_CONTROL);
            SendMessageA(op == 12 ? list : edit, m, keys,
                         MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
            // Operation 13 sends the mouse message to the edit and then a key to the list.
            if (op == 13)
                SendMessageA(list, WM_KEYDOWN, r.byte(), 0);
            break;
        }
        case 14: {
            const std::string s = r.text();
            SetWindowTextA(edit, s.c_str());
            break;
        }
        case 15:
            InvalidateRect(target, nullptr, TRUE);
            UpdateWindow(edit);
            UpdateWindow(list);
            break;
        case 16:
            // The limit is 1 to 64; 0 is left out because it asks for the default maximum.
            SendMessageA(edit, EM_LIMITTEXT, 1 + r.byte() % 64, 0);
            break;
        default:
            SendMessageA(list, WM_CHAR, r.byte(), 0);
            break;
        }
        check(edit, list);
    }
    // A button press with no release may leave the mouse captured, so it is let go before the
    // windows are destroyed.
    ReleaseCapture();
    DestroyWindow(edit);
    DestroyWindow(list);
    return 0;
}
