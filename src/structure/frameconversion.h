#ifndef FRAMECONVERSION_H
#define FRAMECONVERSION_H

// The four numbers of a frame-rate conversion from `fps` to `exportFps`
// (each rate taken as at least 1): every frame is written frameRepeat times,
// and frameReminder frames of every fps get one copy more, placed by
// framePutEvery or, when those frames are the majority, by frameSkipEvery.
void convertNFrames(int fps, int exportFps, int* frameRepeat, int* frameReminder,
                    int* framePutEvery, int* frameSkipEvery);

// Counts the files of each frame of a sequence converted from `fps` to
// `exportFps` frames per second, for a movie that plays at `exportFps` beside
// sound at the animation's real speed. Each frame gives at least one file, and
// when `exportFps` is not below `fps` every `fps` frames give exactly
// `exportFps` files, so picture and sound stay in step.
class FrameConversion
{
public:
    FrameConversion(int fps, int exportFps);

    // The number of files for the next frame.
    int next();

    int frameRepeat() const { return repeat; }
    int frameReminder() const { return reminder; }
    int framePutEvery() const { return putEvery; }
    int frameSkipEvery() const { return skipEvery; }

private:
    void startCycle();

    int fps;
    int exportFps;
    int repeat = 0;
    int reminder = 0;
    int putEvery = 0;
    int skipEvery = 0;

    int cycleCount = 0; // files written in the current second of the movie
    int budget = 0;     // extra copies still to place in this cycle
    int putCountdown = 0;
    int skipCountdown = 0;
    int skipsLeft = 0;  // frames that may still go without the extra copy
};

#endif
