#ifndef OBJECT_H
#define OBJECT_H

#include <QList>
#include <QObject>
#include <QString>

#include "colourref.h"

class Layer;

// The document: the ordered layer stack (index 0 is the bottom) and the palette.
class Object : public QObject
{
    Q_OBJECT

public:
    Object();
    ~Object() override;

    ColourRef getColour(int index) const;
    int getColourCount() const { return palette.size(); }

    QString filePath;
    bool modified = false;
    bool mirror = false;
    QList<Layer*> layers;
    QList<ColourRef> palette;

public slots:
    void modification();
    void toggleMirror();
    void resetMirror();
};

#endif
