#include "defaultshortcuts.h"

#include <QSettings>
#include <QString>

#include "tarviksettings.h"

void restoreShortcutsToDefault()
{
    const QSettings defaults(QStringLiteral(":resources/kb.ini"), QSettings::IniFormat);
    QSettings* settings = tarvikSettings();
    settings->beginGroup(QStringLiteral("shortcuts"));
    // The empty key name stands for the whole current group.
    settings->remove(QString());
    for (const QString& key : defaults.allKeys())
        settings->setValue(key, defaults.value(key).toString());
    settings->endGroup();
}
