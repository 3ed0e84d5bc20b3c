#ifndef PARALLEL_H
#define PARALLEL_H

#include <functional>

// Runs job(0) ... job(count - 1) on the shared worker threads and the calling
// thread together, and returns when every one has finished. The jobs must not
// touch widgets or pixmaps (QImage and QPainter on images are fine). Jobs that
// the workers have not started yet when the caller runs out of work are done
// by the caller, so a busy pool never delays it beyond doing them all itself.
void runParallel(int count, const std::function<void(int)>& job);

// The number of threads runParallel can keep busy (at least 1).
int parallelThreads();

#endif
