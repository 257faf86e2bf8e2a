// Helpers of the animation player tests: resources written by the ASEQ writer, handed over as
// whole memory streams, and a window with an image background.
#pragma once

#include <deque>
#include <memory>

#include "anim_support.h"
#include "aseqfix.h"
#include "qzanim.h"
#include "qzistream.h"
#include "trinketfix.h"

namespace animtest {

// Keeps the bytes of every stream made alive for the test program's life.
inline QZIStream* streamOf(const fixtures::AseqAnimation& a) {
    static std::deque<fixtures::Bytes> kept;
    kept.push_back(fixtures::buildAseq(a));
    return new QZIStreamMem(kept.back().data(), static_cast<std::int32_t>(kept.back().size()));
}

// Frames 0..n-1 of w x h pixels in index 10 + i, one sequence of the given entries.
inline fixtures::AseqAnimation animation(std::vector<fixtures::AseqEntry> seq, int frames = 8,
                                         int fps = 10, int w = 4, int h = 3) {
    fixtures::AseqAnimation a;
    a.framesPerSecond = static_cast<std::uint8_t>(fps);
    for (int i = 0; i < frames; ++i)
        a.frames.push_back(
            fixtures::aseqSolidFrame(w + i % 2, h, static_cast<std::uint8_t>(10 + i)));
    a.sequences.push_back(std::move(seq));
    return a;
}

inline fixtures::AseqEntry F(int frame, int dx = 0, int dy = 0, int delay = 0) {
    return fixtures::aseqShow(std::int16_t(frame), std::int16_t(dx), std::int16_t(dy),
                              std::int16_t(delay));
}
inline fixtures::AseqEntry C(int command, int value = 0) {
    return fixtures::aseqCommand(std::int16_t(command), std::int16_t(value));
}

// The frame number an animation shows, -1 for none.
inline int shownFrame(QZAnimation& a) {
    const std::uint8_t* f = a.getCurrentFrameData();
    if (!f)
        return -1;
    return f[7] - 10; // solid frames are one run: {FF index width}
}

// Steps the animation with the window clock at t.
inline void stepAt(QZTrinketWindow& w, QZAnimation& a, std::int32_t t) {
    w.clock = t;
    a.step();
}

} // namespace animtest
