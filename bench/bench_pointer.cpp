// One mouse move with a button held, from the event to the current tool:
// Qt's delivery to the canvas, the sampler, the mapping into document units
// and the tool's call; for the freehand tools also the stroke record and the
// segment they draw. The rest of a 60 Hz frame belongs to the drawing itself.

#include "benchdocument.h"
#include "benchmain.h"

#include <QMouseEvent>

#include "basetool.h"
#include "editor.h"
#include "object.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "stroketool.h"

namespace {

QMouseEvent mouseEvent(QEvent::Type type, QPointF position)
{
    return QMouseEvent(type, position, position, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

void BM_PointerMove(benchmark::State& state)
{
    Editor editor(nullptr);
    bindNewDocument(editor);
    editor.resize(1280, 720);
    editor.show();
    QCoreApplication::processEvents();

    ScribbleArea* canvas = editor.getScribbleArea();
    const auto type = ToolType(state.range(0));
    canvas->setCurrentTool(type);
    BaseTool* tool = canvas->currentTool();
    auto* stroke = qobject_cast<StrokeTool*>(tool);
    StrokeManager* sampler = canvas->getStrokeManager();
    // A freehand tool draws only the stroke its own press began; the other
    // tools see moves with the button held, as in a drag started elsewhere.
    auto beginStroke = [&] {
        QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(100, 100));
        if (stroke)
            QCoreApplication::sendEvent(canvas, &press);
        else
            sampler->mousePressEvent(&press);
    };
    beginStroke();

    Percentiles percentiles;
    int step = 0;
    for (auto _ : state) {
        const QPointF position(100 + step % 900, 100 + (step / 900) % 500);
        ++step;
        QMouseEvent move = mouseEvent(QEvent::MouseMove, position);
        percentiles.start();
        // The canvas feeds the sampler, maps the point and calls the tool,
        // which records the point and draws the segment into the buffer.
        QCoreApplication::sendEvent(canvas, &move);
        percentiles.stop();
        if (stroke && stroke->strokePoints.size() > 100000) {
            QMouseEvent release(QEvent::MouseButtonRelease, position, position, position, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &release);
            beginStroke();
        }
    }
    percentiles.report(state);
    state.SetLabel(BaseTool::TypeName(type).toStdString());
}
BENCHMARK(BM_PointerMove)->Arg(PENCIL)->Arg(PEN)->Arg(BRUSH)->Arg(ERASER)->Arg(MOVE)->Arg(HAND);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
