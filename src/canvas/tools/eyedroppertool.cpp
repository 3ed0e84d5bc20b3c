#include "eyedroppertool.h"

EyedropperTool::EyedropperTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void EyedropperTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor EyedropperTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/eyedropper.png"), 0, 15);
    return QCursor(Qt::CrossCursor);
}
