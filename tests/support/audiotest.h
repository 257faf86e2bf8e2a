// Shared set-up of the tests that play sounds on the headless audio device.
#pragma once

#include <gtest/gtest.h>

#include "qzsound.h"
#include "win/host_audio.h"

namespace audiotest {

// The virtual device healthy and on its own clock, opened and emptied; audio is set either way.
inline ::testing::AssertionResult openDevice(win::headless::VirtualAudio*& audio) {
    audio = &win::headless::virtualAudio();
    audio->setClock(nullptr);
    audio->setFailOpen(false);
    audio->setFailRate(0);
    if (!QZWaveSound::probeDevice(1))
        return ::testing::AssertionFailure() << "the audio device did not open";
    audio->clear();
    return ::testing::AssertionSuccess();
}

} // namespace audiotest
