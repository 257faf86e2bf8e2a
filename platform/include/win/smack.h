// Smacker movies: open a file, wait for each frame's time, decode it into an 8-bit buffer,
// hand out the rectangles that changed, and play its sound on a stream of its own.
#pragma once

#include "win/types.h"

namespace win {

namespace detail {
struct SmackState;
}

// Flags of SmackOpen: the whole file is read into memory first.
inline constexpr DWORD SMACKPRELOAD = 0x00200;
// Flag of SmackToBuffer: the destination's rows run bottom-up.
inline constexpr DWORD SMACKBUFFERREVERSED = 0x00000001;

struct Smack {
    DWORD Width = 0;
    DWORD Height = 0;
    DWORD Frames = 0;
    DWORD MSPerFrame = 0; // time per frame in 1/100 ms
    DWORD FrameNum = 0;   // the current frame, 0-based
    // Set when the current frame brings a palette the program has not applied; the program
    // clears it.
    DWORD NewPalette = 0;
    BYTE Palette[768] = {}; // 8-bit red, green, blue of the current frame's palette
    DWORD PalType = 0;      // the layout of Palette: always 0 (3 bytes an entry)
    // The rectangle SmackToBufferRect handed out last, in destination coordinates.
    DWORD LastRectx = 0;
    DWORD LastRecty = 0;
    DWORD LastRectw = 0;
    DWORD LastRecth = 0;
    detail::SmackState* state = nullptr;
};

// What SmackSummary measures; the values it cannot know are 0.
struct SmackSum {
    DWORD TotalTime;         // 0: ms of playing, open time excluded
    DWORD MS100PerFrame;     // 1
    DWORD TotalOpenTime;     // 2
    DWORD TotalFrames;       // 3: frames decoded and shown
    DWORD SkippedFrames;     // 4
    DWORD SoundSkips;        // 5
    DWORD TotalBlitTime;     // 6: ms copying into the destination
    DWORD TotalReadTime;     // 7
    DWORD TotalDecompTime;   // 8: ms decoding
    DWORD TotalBackReadTime; // 9
    DWORD TotalReadSpeed;    // 10
    DWORD SlowestFrameTime;  // 11
    DWORD Slowest2FrameTime; // 12
    DWORD SlowestFrameNum;   // 13
    DWORD Slowest2FrameNum;  // 14
    DWORD AverageFrameSize;  // 15: bytes
    DWORD HighestMemAmount;  // 16
    DWORD TotalExtraMemory;  // 17
    DWORD HighestExtraUsed;  // 18
};

// Null on any failure: no such file, not a Smacker file, a damaged header or first frame,
// or frames too large. On success frame 0 is decoded and its palette is in the handle.
Smack* SmackOpen(const char* path, DWORD flags, DWORD extraBuffer);
void SmackClose(Smack* smk);
// Non-zero while the current frame is not yet due by the layer's clock. The timing starts
// again after SmackGoto and after a gap of more than a quarter second.
DWORD SmackWait(Smack* smk);
// The destination of SmackDoFrame: 8-bit pixels, pitch bytes a row, destHeight rows; the
// frame's top-left corner goes to (left, top). Parts outside the destination are clipped.
void SmackToBuffer(Smack* smk, LONG left, LONG top, DWORD pitch, DWORD destHeight, void* buf,
                   DWORD flags);
// Puts the current frame into the destination and plays its sound. Answers 0, or 1 when the
// frame could not be decoded (the destination then keeps the last good picture).
DWORD SmackDoFrame(Smack* smk);
// Non-zero while another changed rectangle of the last SmackDoFrame is left; it is put in
// LastRect*. The whole frame counts as changed on frame 0, after a palette change and after
// SmackGoto.
DWORD SmackToBufferRect(Smack* smk, DWORD flags);
// Decodes the next frame (after the last: frame 0 again).
void SmackNextFrame(Smack* smk);
// Makes the frame current (clamped to the frame range), decoding the frames before it
// silently.
void SmackGoto(Smack* smk, DWORD frame);
void SmackSummary(Smack* smk, SmackSum* sum);

} // namespace win
