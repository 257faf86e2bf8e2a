// The application object that canvases, fonts and bitmaps need, made once for a test program:
// include this header in the test file and it registers the environment.
#pragma once

#include <gtest/gtest.h>

#include "qzapp.h"

class DrawingAppEnvironment : public testing::Environment {
public:
    void SetUp() override {
        QZApp::setInitialized(true);
        app = new QZApp(kQZDisplayPopup, QZRect(0, 0, 640, 480), QZColor(), 8, 0);
    }
    void TearDown() override {
        delete app;
        app = nullptr;
        QZApp::setInitialized(false);
    }

private:
    QZApp* app = nullptr;
};

inline testing::Environment* const kDrawingAppEnvironment =
    testing::AddGlobalTestEnvironment(new DrawingAppEnvironment);
