#include "smudgetool.h"

#include "plaindebug.h"

SmudgeTool::SmudgeTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void SmudgeTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor SmudgeTool::cursor()
{
    plainDebug() << "smudge tool";
    return pixmapCursor(QStringLiteral(":icons/smudge.png"), 3, 16);
}
