#ifndef DEFAULTSHORTCUTS_H
#define DEFAULTSHORTCUTS_H

// Replaces the settings group "shortcuts" (one key sequence in portable text
// per command key, "CmdNewFile" ...) with the compiled-in defaults of
// ":resources/kb.ini": every key the defaults lack goes. The store writes
// it back in its own time.
void restoreShortcutsToDefault();

#endif
