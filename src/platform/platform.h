#ifndef PLATFORM_H
#define PLATFORM_H

// Makes every XML file the program writes (documents, vector frames, palettes)
// byte-identical for identical content: Qt 5 writes a DOM element's attributes
// in the order of a hash that is seeded at random in each process. Call it
// first thing in main, before any document exists; every test program calls it
// before its main. initialise() calls it as well.
void fixXmlAttributeOrder();

// Start-up hook, called once by main before the main window exists: writes
// what this machine can play and which image formats Qt reads and writes.
void initialise();

#endif
