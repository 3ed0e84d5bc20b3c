#include "penciltool.h"

PencilTool::PencilTool(QObject* parent) : StrokeTool(parent)
{
}

void PencilTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("pencilWidth"), 1);
    properties.feather = -1;
    properties.opacity = 0.8;
    properties.colourNumber = 0;
    properties.pressure = 1;
    properties.invisibility = 1;
    properties.preserveAlpha = 0;
}

QCursor PencilTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/pencil2.png"), 0, 16);
    return QCursor(Qt::CrossCursor);
}
