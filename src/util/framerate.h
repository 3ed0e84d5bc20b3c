#ifndef FRAMERATE_H
#define FRAMERATE_H

// The playback rates the program offers; every rate that comes in (settings,
// documents, the frame-rate box) is held to this range once, where it enters.
constexpr int minimumFps = 1;
constexpr int maximumFps = 50;

int clampFps(int fps);

#endif
