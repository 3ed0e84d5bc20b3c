#ifndef TOOLTYPE_H
#define TOOLTYPE_H

#include <QMetaType>

// The kinds of canvas tools; the numbers are stored nowhere but are the
// order of the Tools menu and of the tool dock's slots.
enum ToolType {
    PENCIL = 0,
    ERASER = 1,
    SELECT = 2,
    MOVE = 3,
    HAND = 4,
    SMUDGE = 5,
    PEN = 6,
    POLYLINE = 7,
    BUCKET = 8,
    EYEDROPPER = 9,
    BRUSH = 10
};

// A tool's adjustable properties; -1 in any field means the tool has no such
// property, which disables the matching control of the tool-options dock.
struct Properties
{
    double width = -1;
    double feather = -1;
    double opacity = -1;
    int colourNumber = -1;
    int pressure = -1;
    int invisibility = -1;
    int preserveAlpha = -1;
};

Q_DECLARE_METATYPE(ToolType)
Q_DECLARE_METATYPE(Properties)

#endif
