/*
 * Moves an outside rate to the nearer bound: 0 becomes 1, 60 becomes 50.
 */
#include "framerate.h"

#include <QtGlobal>

int clampFps(int fps)
{
    return qBound(minimumFps, fps, maximumFps);
}
