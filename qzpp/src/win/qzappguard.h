// The check that framework objects are made only while the application object exists.
#pragma once

#include "qzapp.h"
#include "qzdebug.h"

#define QZ_REQUIRE_APP(noInitMessage, noAppMessage)                                                \
    do {                                                                                           \
        QZ_FATAL_IF(!QZApp::isInitialized(), noInitMessage);                                       \
        QZ_FATAL_IF(QZApp::getApp() == NULL, noAppMessage);                                        \
    } while (0)
