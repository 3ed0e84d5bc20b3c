#include "polylinetool.h"

PolylineTool::PolylineTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void PolylineTool::loadSettings()
{
    properties.width = 1;
    properties.feather = -1;
}

QCursor PolylineTool::cursor()
{
    return QCursor(Qt::CrossCursor);
}
