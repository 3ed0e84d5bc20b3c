#include "pentool.h"

PenTool::PenTool(QObject* parent) : StrokeTool(parent)
{
}

void PenTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("penWidth"), 1.5, true);
    properties.feather = 0;
    properties.opacity = -1;
    properties.colourNumber = 0;
    properties.pressure = 1;
    properties.invisibility = 0;
    properties.preserveAlpha = 0;
}

QCursor PenTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/pen.png"), 7, 0);
    return QCursor(Qt::CrossCursor);
}
