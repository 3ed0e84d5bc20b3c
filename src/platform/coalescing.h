#ifndef COALESCING_H
#define COALESCING_H

// Platform hooks around a stroke: platforms that merge pointer moves stop
// doing so from a press to its release. X11 and Wayland deliver every move,
// so both are empty here.
void disableCoalescing();
void enableCoalescing();

#endif
