// Shared set-up of the control tests: a visible pop-up parent window of the test's own class on
// a fresh headless host, active, whose window procedure hears what the controls tell it.
#pragma once

#include <gtest/gtest.h>

#include "win/headless.h"
#include "win/screen.h"
#include "win/user.h"

class ControlTest : public ::testing::Test {
protected:
    ControlTest(const char* className, win::WNDPROC proc) : className(className), proc(proc) {}

    void SetUp() override {
        host = &win::useHeadlessHost();
        host->open(win::screen(), false);
        win::WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        win::RegisterClassA(&wc);
        parent = win::CreateWindowExA(0, className, "parent", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                      640, 480, nullptr, nullptr, nullptr, nullptr);
        host->activate(true);
        pump();
    }
    void TearDown() override { win::DestroyWindow(parent); }
    // Delivers every queued message.
    void pump() {
        win::MSG msg;
        while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE | win::PM_NOYIELD)) {
            win::TranslateMessage(&msg);
            win::DispatchMessageA(&msg);
        }
    }
    static win::LRESULT send(win::HWND h, win::UINT m, win::WPARAM w = 0, win::LPARAM l = 0) {
        return win::SendMessageA(h, m, w, l);
    }

    win::HeadlessHost* host = nullptr;
    win::HWND parent = nullptr;

private:
    const char* className;
    win::WNDPROC proc;
};
