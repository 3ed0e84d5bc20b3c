#ifndef TARVIKSETTINGS_H
#define TARVIKSETTINGS_H

class QSettings;

// The shared handle on the settings store (organisation and application
// "Tarvik", native format). Its first call in a process writes the first-run
// defaults when the store has never been set up. Never delete it.
// Components that touch a key for one operation open their own local
// QSettings("Tarvik", "Tarvik"); both address the same store.
QSettings* tarvikSettings();

// Writes the first-run defaults through the shared handle.
void restoreToDefaultSetting();

#endif
