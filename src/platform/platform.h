#ifndef PLATFORM_H
#define PLATFORM_H

// Start-up hook, called once by main before the main window exists: writes
// what this machine can play and which image formats Qt reads and writes.
void initialise();

#endif
