#include "movetool.h"

MoveTool::MoveTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void MoveTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}
