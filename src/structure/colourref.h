#ifndef COLOURREF_H
#define COLOURREF_H

#include <QColor>
#include <QString>

// One palette entry. Vector strokes and areas refer to entries by index.
class ColourRef
{
public:
    ColourRef() = default;
    ColourRef(QColor colour, QString name);

    bool operator==(const ColourRef& other) const;
    bool operator!=(const ColourRef& other) const { return !(*this == other); }

    QColor colour;
    QString name;
};

#endif
