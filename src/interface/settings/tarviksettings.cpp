/*
 * Creates one QSettings object on first use and keeps it for all later callers; a store without
 * the first-run marker gets the default tool settings first.
 */
#include "tarviksettings.h"

#include <QSettings>

#include "plaindebug.h"

namespace {

QSettings* g_pSettings = nullptr;

const QString firstRunMarker = QStringLiteral("InitTarvikSetting");

}

QSettings* tarvikSettings()
{
    if (g_pSettings)
        return g_pSettings;
    g_pSettings = new QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    if (!g_pSettings->contains(firstRunMarker)) {
        // The pointer is already set here, so the tarvikSettings() call inside
        // restoreToDefaultSetting() returns at once instead of recursing.
        restoreToDefaultSetting();
        g_pSettings->setValue(firstRunMarker, true);
    }
    return g_pSettings;
}

// Overwrites just the keys below; others, such as "length" or the shortcuts, keep their values.
void restoreToDefaultSetting()
{
    QSettings* settings = tarvikSettings();
    settings->setValue(QStringLiteral("penWidth"), 2.0);
    settings->setValue(QStringLiteral("pencilWidth"), 1.0);
    settings->setValue(QStringLiteral("eraserWidth"), 10.0);
    settings->setValue(QStringLiteral("brushWidth"), 15.0);
    settings->setValue(QStringLiteral("brushFeather"), 15.0);
    settings->setValue(QStringLiteral("autosaveNumber"), 15);
    settings->setValue(QStringLiteral("toolCursors"), true);
    settings->sync();
    plainDebug() << "restored default tools";
}
