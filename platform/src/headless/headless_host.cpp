// The headless host.
#include "win/headless.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <poll.h>

#include "../backend.h"
#include "win/msgbox.h"

namespace win {

// Plays display, input, clock and message boxes without showing anything, so that a program can be
// driven by tests. The input methods build events and push them onto a queue, from which pollEvent
// hands them out in order. Presenting only takes the dirty state and counts, while dumpPng writes
// the screen's pixels to a file on request. Time is either a value that stands still until it is
// changed or, with realTime set, the system's monotonic clock. useHeadlessHost installs the host
// and opens it on the current screen.
bool HeadlessHost::open(Screen& s, bool fs) {
    open_ = true;
    fullscreen = fs;
    if (const char* env = std::getenv("BRIVAL_HEADLESS_DISPLAYS")) {
        moreDisplays.clear();
        // Further displays are placed side by side from the right edge of the main screen. With a
        // screen 640 wide, "800x600,1024x768" gives columns 640 to 1440 and 1440 to 2464.
        int x = s.width;
        for (const char* p = env; *p;) {
            char* end = nullptr;
            const long w = std::strtol(p, &end, 10);
            // A malformed or out-of-range entry ends the parsing; the displays read before it are
            // kept.
            if (end == p || (*end != 'x' && *end != 'X'))
                break;
            const char* q = end + 1;
            const long h = std::strtol(q, &end, 10);
            if (end == q || w < 1 || h < 1 || w > 16384 || h > 16384)
                break;
            moreDisplays.push_back(RECT{x, 0, x + static_cast<LONG>(w), static_cast<LONG>(h)});
            x += static_cast<int>(w);
            p = *end == ',' ? end + 1 : end;
            if (*end != ',')
                break;
        }
    }
    s.markAllDirty();
    return true;
}

std::vector<RECT> HeadlessHost::displays() {
    // An empty list when nothing was added to the main screen; otherwise the main screen comes
    // first.
    if (moreDisplays.empty())
        return {};
    std::vector<RECT> out{screen().bounds()};
    out.insert(out.end(), moreDisplays.begin(), moreDisplays.end());
    return out;
}

void HeadlessHost::present(Screen& s) {
    // An unchanged screen does not count as a presentation.
    if (!open_ || !s.isDirty())
        return;
    s.takeDirty();
    ++presents;
}

bool HeadlessHost::pollEvent(HostEvent& e) {
    if (events.empty())
        return false;
    e = events.front();
    events.pop_front();
    return true;
}

namespace {

DWORD monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened to 64 bits before multiplying, then cut to 32, so the value wraps after about 49.7
    // days. 2 seconds and 500000000 nanoseconds give 2500.
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

} // namespace

DWORD HeadlessHost::ticks() {
    if (realTime)
        now = monotonicMs();
    return now;
}

void HeadlessHost::idleWait(DWORD timeoutMs, pollfd* fds, int count) {
    if (!realTime || !events.empty()) {
        Host::idleWait(timeoutMs, fds, count);
        return;
    }
    // After a timeout or an error the results are cleared, so the caller does not act on stale
    // ones. A timeout of 0xFFFFFFFF becomes -1, which poll takes as no limit.
    if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(timeoutMs)) <= 0)
        for (int i = 0; i < count; ++i)
            fds[i].revents = 0;
}

// The order matters: queued events or a tiny timeout return at once, then the test's hook gets its
// chance, and only then does a finite real-time wait sleep. Anything left could block forever, so
// it aborts with a message.
void HeadlessHost::waitEvent(DWORD timeoutMs) {
    if (!events.empty() || timeoutMs <= 1)
        return;
    if (onBlock) {
        onBlock();
        return;
    }
    if (realTime && timeoutMs != 0xFFFFFFFFu) {
        poll(nullptr, 0, static_cast<int>(timeoutMs));
        return;
    }
    std::fprintf(stderr, "headless host: the program waits for input that no test provides\n");
    std::abort();
}

int HeadlessHost::messageBox(const char* text, const char* caption, UINT type) {
    // Recorded before answering, with null texts stored as empty strings. Prepared answers are
    // used up in order, then the default for the box type applies.
    boxes.push_back(Box{text ? text : "", caption ? caption : "", type});
    std::fprintf(stderr, "[%s]\n%s\n", caption ? caption : "", text ? text : "");
    if (answers.empty())
        return defaultMessageBoxAnswer(type);
    int a = answers.front();
    answers.pop_front();
    return a;
}

void HeadlessHost::mouseMove(int x, int y) {
    HostEvent e;
    e.type = HostEvent::MouseMove;
    e.x = x;
    e.y = y;
    push(e);
}

void HeadlessHost::mouseButton(int x, int y, bool down, int button) {
    HostEvent e;
    e.type = HostEvent::MouseButton;
    e.x = x;
    e.y = y;
    e.down = down;
    e.button = button;
    push(e);
}

void HeadlessHost::click(int x, int y, int button) {
    mouseButton(x, y, true, button);
    mouseButton(x, y, false, button);
}

void HeadlessHost::key(UINT vk, bool down, bool repeat) {
    HostEvent e;
    e.type = HostEvent::Key;
    e.vk = vk;
    e.scan = detail::scanCodeForVk(vk);
    e.down = down;
    e.repeat = repeat;
    push(e);
}

// Queues no Text event; a typed character has to be sent through text as well.
void HeadlessHost::keyPress(UINT vk) {
    key(vk, true);
    key(vk, false);
}

void HeadlessHost::text(unsigned char ch) {
    HostEvent e;
    e.type = HostEvent::Text;
    e.ch = ch;
    push(e);
}

void HeadlessHost::activate(bool on) {
    HostEvent e;
    e.type = HostEvent::Activate;
    // The down field carries the on or off state for this event type.
    e.down = on;
    push(e);
}

void HeadlessHost::closeButton() {
    HostEvent e;
    e.type = HostEvent::Close;
    push(e);
}

void HeadlessHost::endSession() {
    HostEvent e;
    e.type = HostEvent::EndSession;
    push(e);
}

bool HeadlessHost::dumpPng(const Screen& s, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    // Created before setjmp, so that a jump back from libpng does not skip its construction or
    // destruction.
    std::vector<png_byte> row(static_cast<std::size_t>(s.width) * 3);
    // libpng reports errors by jumping back here, so a failure in any later call cleans up and
    // returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y) {
        const BYTE* src = s.row(y);
        for (int x = 0; x < s.width; ++x) {
            // Each pixel is a palette index and is written as three colour bytes.
            const PALETTEENTRY& p = s.palette[src[x]];
            row[static_cast<std::size_t>(x) * 3] = p.peRed;
            row[static_cast<std::size_t>(x) * 3 + 1] = p.peGreen;
            row[static_cast<std::size_t>(x) * 3 + 2] = p.peBlue;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so its result counts towards success.
    return std::fclose(f) == 0;
}

HeadlessHost& useHeadlessHost() {
    auto h = std::make_unique<HeadlessHost>();
    // Taken before the move, after which h is empty; the object itself stays at its address.
    HeadlessHost& ref = *h;
    setHost(std::move(h));
    detail::resetInputState();
    ref.open(screen(), false);
    return ref;
}

} // namespace win
