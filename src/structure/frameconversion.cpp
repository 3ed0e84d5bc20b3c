#include "frameconversion.h"

#include <QtGlobal>

void convertNFrames(int fps, int exportFps, int* frameRepeat, int* frameReminder,
                    int* framePutEvery, int* frameSkipEvery)
{
    fps = qMax(fps, 1);
    exportFps = qMax(exportFps, 1);
    *frameRepeat = exportFps / fps;
    *frameReminder = exportFps % fps;
    *framePutEvery = 0;
    *frameSkipEvery = 0;
    if (*frameReminder == 0)
        return;
    if (*frameReminder > fps - *frameReminder)
        *frameSkipEvery = fps / (fps - *frameReminder);
    else
        *framePutEvery = fps / *frameReminder;
}

FrameConversion::FrameConversion(int fps, int exportFps)
    : fps(qMax(fps, 1))
    , exportFps(qMax(exportFps, 1))
{
    convertNFrames(this->fps, this->exportFps, &repeat, &reminder, &putEvery, &skipEvery);
    startCycle();
}

void FrameConversion::startCycle()
{
    cycleCount = 0;
    budget = reminder;
    putCountdown = putEvery;
    skipCountdown = skipEvery;
    skipsLeft = fps - reminder;
}

int FrameConversion::next()
{
    int extra = 0;
    if (putEvery != 0) {
        if (--putCountdown != 0)
            extra = 1;
        else
            putCountdown = putEvery;
    } else if (skipEvery != 0) {
        // Most frames get the extra copy: leave it out at every skipEvery-th
        // frame, but for no more frames than the cycle can spare, or the cycle
        // would end short and the picture drift from the sound.
        extra = 1;
        if (--skipCountdown == 0) {
            skipCountdown = skipEvery;
            if (skipsLeft > 0) {
                --skipsLeft;
                extra = 0;
            }
        }
    }
    if (budget != 0)
        budget -= extra;
    else
        extra = 0;

    // The frame itself, then its copies while the second of the movie has room.
    int files = 1;
    ++cycleCount;
    for (int copies = repeat - 1 + extra; copies > 0 && cycleCount < exportFps; --copies) {
        ++files;
        ++cycleCount;
    }
    if (cycleCount >= exportFps)
        startCycle();
    return files;
}
