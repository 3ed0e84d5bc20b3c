#ifndef PLAINDEBUG_H
#define PLAINDEBUG_H

#include <QDebug>

// Diagnostics are exact English texts; Qt 5's qDebug() would put quotes around
// strings. Use plainDebug() << "text" wherever a message must read as written.
#define plainDebug() qDebug().noquote()

#endif
