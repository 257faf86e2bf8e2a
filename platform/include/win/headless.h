// The headless host: the screen in memory, input injected by tests, a virtual
// clock that tests advance, message boxes answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "win/host.h"

namespace win {

class HeadlessHost : public Host {
public:
    const char* name() const override { return "headless"; }
    bool open(Screen& s, bool fullscreen) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void setFullscreen(bool on) override { fullscreen = on; }
    void setTitle(const char* text) override { title = text ? text : ""; }
    void raise() override { ++raises; }
    void setAlwaysOnTop(bool on) override { alwaysOnTop = on; }
    void present(Screen& s) override;
    bool pollEvent(HostEvent& e) override;
    void waitEvent(DWORD timeoutMs) override;
    void idleWait(DWORD timeoutMs, pollfd* fds, int count) override;
    DWORD ticks() override;
    bool followsRealTime() const override { return realTime; }
    void showCursor(bool visible) override { cursorVisible = visible; }
    void setCursor(HostCursor shape) override { cursor = shape; }
    // The screen, then the further displays when there are any.
    std::vector<RECT> displays() override;
    void setCursorImage(const HostCursorImage& image) override {
        cursor = HostCursor::Image;
        cursorImage = image;
    }
    int messageBox(const char* text, const char* caption, UINT type) override;

    // ---- test side ----
    void push(const HostEvent& e) { events.push_back(e); }
    void mouseMove(int x, int y);
    void mouseButton(int x, int y, bool down, int button = 0);
    void click(int x, int y, int button = 0);
    // A key by virtual key; the scan code comes from the layer's layout.
    void key(UINT vk, bool down, bool repeat = false);
    void keyPress(UINT vk);
    void text(unsigned char ch);
    void activate(bool on);
    void closeButton();
    void endSession();
    void advance(DWORD ms) { now += ms; }

    // Writes the screen as an RGB PNG; false on failure.
    static bool dumpPng(const Screen& s, const char* path);

    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Box> boxes;  // every message box shown
    std::deque<int> answers; // scripted answers; the box's first button when empty
    std::deque<HostEvent> events;
    // Called when the program would block waiting for input (GetMessageA with an
    // empty queue). It should inject events; with none set the wait is a fatal
    // mistake of the test and the process aborts with a message.
    std::function<void()> onBlock;

    DWORD now = 0;
    // The program run on this backend by hand (BRIVAL_BACKEND=headless): the clock follows
    // real time and the loop's waits sleep, as on a display. Tests keep the virtual clock.
    bool realTime = false;
    bool open_ = false;
    bool fullscreen = false;
    std::string title;
    int raises = 0;
    bool alwaysOnTop = false;
    int presents = 0;
    bool cursorVisible = true;
    HostCursor cursor = HostCursor::Arrow;
    HostCursorImage cursorImage; // the last picture shown
    // Displays besides the screen's, in desktop pixels (the screen's at 0, 0); open() adds
    // those of BRIVAL_HEADLESS_DISPLAYS ("WIDTHxHEIGHT,..."), placed left to right after it.
    std::vector<RECT> moreDisplays;
};

// Installs a fresh headless host and clears the layer's input state (queues,
// keys, focus, capture, activation); answers the host.
HeadlessHost& useHeadlessHost();

// The milliseconds the main loop's next empty turn would wait now (kIdleYieldMs when nothing
// said it is due), using up, as that turn would, what the work in the loop's turns said: for
// tests of the work that tells the loop when it is due.
DWORD takeYieldWait();

} // namespace win
