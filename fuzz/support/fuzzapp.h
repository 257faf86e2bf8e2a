// The set-up of fuzz targets that need the framework: one application object on the headless
// host, made at the first call and kept for the whole run.
#pragma once

#include "qzapp.h"
#include "win/headless.h"
#include "win/host_audio.h"
#include "win/msgbox.h"

enum class FuzzAudio { Untouched, Quiet };

// Makes the application once; Quiet stops the virtual device keeping what it plays.
inline QZApp& fuzzApp(FuzzAudio audio = FuzzAudio::Untouched) {
    static QZApp* app = [] {
        QZApp::setInitialized(true);
        return new QZApp(kQZDisplayPopup, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }();
    if (audio == FuzzAudio::Quiet)
        win::headless::virtualAudio().setKeepSamples(false);
    return *app;
}

// Alerts are answered at once and kept nowhere.
inline int fuzzSilentAlert(win::HWND, win::LPCSTR, win::LPCSTR, win::UINT type) {
    return win::defaultMessageBoxAnswer(type);
}

// The headless host with silent alerts, then the application: for targets that run scripts.
inline win::HeadlessHost& fuzzHeadlessApp() {
    win::HeadlessHost& host = win::useHeadlessHost();
    win::setMessageBoxHandler(fuzzSilentAlert);
    fuzzApp();
    return host;
}
