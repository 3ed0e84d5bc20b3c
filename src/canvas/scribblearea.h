#ifndef SCRIBBLEAREA_H
#define SCRIBBLEAREA_H

#include <QBrush>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <QWidget>

#include <memory>

#include "tooltype.h"
#include "vectorselection.h"
#include "vertexref.h"

class BaseTool;
class BitmapImage;
class Editor;
class Layer;
class LayerVector;
class QGradient;
class QKeyEvent;
class QMouseEvent;
class QPainterPath;
class QPen;
class QTabletEvent;
class QWheelEvent;
class StrokeManager;
class VectorImage;

// The drawing canvas. It owns the eleven tools, the pointer sampler and the
// stroke buffer, keeps the selection and the view matrices, and holds the
// display switches. The Editor creates it as its child and lives as long.
//
// Coordinates: a document point p is shown at the pixel p * tempView, where
// tempView = getView() * centralView.
class ScribbleArea : public QWidget
{
    Q_OBJECT

public:
    enum MoveMode { WHOLE = 0, TOP_LEFT = 1, TOP_RIGHT = 2, BOTTOM_LEFT = 3, BOTTOM_RIGHT = 4 };

    ScribbleArea(QWidget* parent, Editor* editor);
    ~ScribbleArea() override;

    // --- Tools -----------------------------------------------------------
    BaseTool* currentTool() const { return activeTool; }
    // Null for a value outside the eleven kinds.
    BaseTool* getTool(ToolType type) const { return toolHash.value(type, nullptr); }
    QList<BaseTool*> getTools() const { return toolHash.values(); }
    void setCurrentTool(ToolType type);
    // Asks the tool dock (through the tool's signal) to select the tool; the
    // canvas itself changes nothing here.
    void switchTool(ToolType type);
    void setPrevTool();

    // --- Accessors -------------------------------------------------------
    QRectF getSelection() const { return selectionRect; }
    bool shouldUpdateAll() const { return updateAllPending; }
    StrokeManager* getStrokeManager() const { return strokeManager; }
    double getCurveSmoothing() const { return curveSmoothing; }
    bool usePressure() const { return pressureEnabled; }
    bool makeInvisible() const { return invisibleEnabled; }
    bool showThinLines() const { return thinLinesEnabled; }
    int showAllLayers() const { return showAllLayersMode; }
    MoveMode getMoveMode() const { return moveMode; }
    void setMoveMode(MoveMode mode) { moveMode = mode; }
    // Screen lengths per document unit of the user view and of the full view:
    // divide pick radii, tolerances and widths by these. Positive and bounded
    // for rotated and mirrored views (1 for a degenerate one).
    qreal getViewScale() const;
    qreal getTempViewScale() const;
    bool isFollowContourEnabled() const { return followContourEnabled; }
    bool isOutlinesEnabled() const { return outlinesEnabled; }
    bool isOnionPrevEnabled() const { return onionPrevEnabled; }
    bool isOnionNextEnabled() const { return onionNextEnabled; }
    bool isAntialiasingEnabled() const { return antialiasingEnabled; }
    bool isShadowsEnabled() const { return shadowsEnabled; }
    int getGradientsMode() const { return gradientsMode; }
    double getCurveOpacity() const { return curveOpacity; }
    QBrush getBackground() const { return backgroundBrush; }

    // --- View ------------------------------------------------------------
    // The view used for painting and exports: the camera's at the current
    // frame on a camera layer, the identity without a current layer, else
    // the user view.
    QTransform getView() const;
    QRectF getViewRect() const;
    QPointF getCentralPoint() const;
    QPointF pixelToPoint(QPointF pixel) const;
    void setView();
    void setView(QTransform view);
    QTransform getTempView() const { return tempView; }
    QTransform getCentralView() const { return centralView; }
    void recentre();

    // A current layer exists and, for a drawing layer, shows a frame here.
    bool areLayersSane() const;
    bool isLayerPaintable() const;

    // The hand tool's pending view change during a drag, shown about the
    // widget centre on top of the view; applyTransformationMatrix() folds it
    // into the camera key or the user view.
    void setTransformationMatrix(QTransform matrix);
    void applyTransformationMatrix();
    QTransform getTransformationMatrix() const { return transformationMatrix; }

    // --- Rendering -------------------------------------------------------
    // Composes `frame` (background, layers, onion skins, pending bitmap move)
    // into the picture within `rect` (widget pixels). The caller drops the
    // cached picture of the key first when the result is to be kept.
    void updateCanvas(int frame, QRect rect);
    // The composed picture, widget pixels.
    QPixmap getCanvas() const { return canvas; }
    // The stroke buffer's gradient for dabs and the edge shadows.
    void setGaussianGradient(QGradient& gradient, QColor colour, double opacity, double offset);
    void clearBitmapBuffer();
    BitmapImage* getBufferImage() const { return bufferImage; }

    // --- Stroke buffer ---------------------------------------------------
    // Draws into the stroke buffer: canvas units on bitmap layers, widget
    // pixels on vector layers. Antialiased when antialiasing is on.
    void drawPath(QPainterPath path, QPen pen, QBrush brush, QPainter::CompositionMode mode);
    // One soft round dab (canvas units); with follow contour only where the
    // current layer's key is like the pixel under the centre.
    void drawBrush(QPointF centre, double width, double offset, QColor colour, double opacity);
    // Commits the buffer into the key the current tool paints on, empties
    // it, marks that key modified and recomposes only the changed area.
    void paintBitmapBuffer();
    // Repaints a rectangle grown by the margin: given in canvas units
    // (mapped through tempView) or in widget pixels.
    void refreshBitmap(QRect rect, int margin);
    void refreshVector(QRect rect, int margin);
    // The layer a bitmap stroke of the current tool ends in: the bitmap
    // layer below for the brush with follow contour (when it shows a key
    // here), else the current layer. Tools record their undo step for it.
    int strokeTargetLayer() const;
    // A freehand stroke starts: the buffer is emptied, and until it is
    // emptied again it grows in large steps (the whole view at once), so
    // that a move only draws.
    void beginStrokeBuffer();
    // What has been drawn into the buffer since it was last emptied (buffer
    // units; during a stroke the buffer itself is larger).
    QRect getBufferDamage() const;

    // --- Input -----------------------------------------------------------
    bool isMouseInUse() const { return mouseInUse; }
    bool isPropertyDragActive() const { return propertyDragActive; }
    bool isQuickEraserActive() const { return quickEraserActive; }
    // Puts `tool` in the place of the canvas's tool of its kind, which is
    // deleted, and initialises it; the canvas owns it and a current tool of
    // that kind is replaced too. Tests record the routing through it.
    void installTool(BaseTool* tool);

    // --- Vector area fill ------------------------------------------------
    // Adds to `vectorImage` the area enclosed by its strokes around `point`
    // (widget pixels) with the brush's colour number, drawing the strokes at
    // the widget's size through the view (pixels within `tolerance` of
    // `targetColour` are gaps; `replacementColour` marks the flooded ones).
    // True when an area was added; a failure is reported in a message box, a
    // click on a stroke does nothing.
    bool floodFill(VectorImage* vectorImage, QPoint point, unsigned int targetColour,
                   unsigned int replacementColour, int tolerance);
    // The warning of a failed fill (1 out of bound, 2 no closed path, 3 no
    // root index); then the stroke buffer and the selection are cleared.
    void floodFillError(int errorType);

    // --- Refresh ---------------------------------------------------------
    void updateFrame();
    void updateFrame(int frame);
    void updateAllFrames();
    void updateAllVectorLayersAtCurrentFrame();
    void updateAllVectorLayersAt(int frame);
    void updateAllVectorLayers();
    void setAllDirty() { updateAllPending = true; }

    // --- Selection -------------------------------------------------------
    void setSelection(QRectF rect, bool active);
    void displaySelectionProperties();
    // A press at `point` (document units) on a corner of the selection grabs
    // that corner (moveMode); anywhere else the whole selection (WHOLE).
    void grabSelectionCorner(QPointF point);
    // The selection covers pixels (bitmap) or has strokes, points or areas
    // selected in the shown frame (vector): one that holds nothing is ended
    // rather than left active to take the arrow keys and Return.
    bool selectionHoldsAnything() const;

    // --- Polyline --------------------------------------------------------
    // The line through `points` and on to `pointer` (document units), drawn
    // into the stroke buffer as a preview.
    void drawPolyline(QList<QPointF> points, QPointF pointer);
    // The line through `points` into the current key.
    void endPolyline(QList<QPointF> points);
    // Drops the pictures a drag of a vector selection is shown with; the
    // move tool calls it as a drag begins and ends.
    void endSelectionDrag();

    static QBrush getBackgroundBrush(QString name);
    // The plan of one composition, made on the GUI thread and painted in
    // bands on worker threads.
    struct Composition;
    // The frame picture cache's key for the key frame shown at `keyFrame`.
    static QString frameCacheKey(int keyFrame);

    // Members the Editor, the undo records and the tools read and write.
    bool selectionActive = false;
    bool useFrameCache = true;
    QRectF selectionRect;
    QRectF transformedSelectionRect;
    QRectF tempTransformedSelectionRect;
    double pickTolerance = 7.0;
    QList<int> closestCurves;
    QList<VertexRef> closestVertices;
    QPointF dragOffset;
    VectorSelection vectorSelection;
    QTransform selectionTransformation;

signals:
    void modification();
    void modification(int layer);
    void thinLinesChanged(bool enabled);
    void outlinesChanged(bool enabled);
    void onionPrevChanged(bool enabled);
    void onionNextChanged(bool enabled);

    void pencilOn();
    void eraserOn();
    void selectOn();
    void moveOn();
    void penOn();
    void handOn();
    void polylineOn();
    void bucketOn();
    void eyedropperOn();
    void brushOn();
    void smudgeOn();

public slots:
    // Tool properties, stored in the tool the current tool implies.
    void setWidth(qreal width);
    void setFeather(qreal feather);
    void setInvisibility(bool invisible);
    void setPressure(bool pressure);
    void setPreserveAlpha(bool preserveAlpha);
    void setFollowContour(bool followContour);
    void setColour(int colourNumber);
    void setColour(QColor colour);
    void resetColours();
    void resetTools();

    // Display switches, each stored in the settings.
    void setCurveOpacity(int percent);
    void setCurveSmoothing(int value);
    void setHighResPosition(int on);
    void setAntialiasing(int on);
    void setGradients(int mode);
    void setShadows(int on);
    void setToolCursors(int on);
    void setStyle(int style);
    void setBackground(int number);
    void setBackgroundBrush(QString name);

    void setModified(int layerNumber, int frameNumber);

    void escape();
    void deleteSelection();
    void clearImage();
    void toggleThinLines();
    void toggleOutlines();
    void toggleMirror();
    void toggleMirrorV();
    void toggleShowAllLayers();
    void toggleOnionPrev(bool enabled);
    void toggleOnionNext(bool enabled);

    void zoom();
    void zoom1();
    void rotatecw();
    void rotateacw();
    void resetView();
    void setMyView(QTransform view) { myView = view; }
    QTransform getMyView() const { return myView; }

    void calculateSelectionRect();
    void calculateSelectionTransformation();
    void paintTransformedSelection();
    void selectAll();
    void deselectAll();

    // The grid picture over the canvas, at the next paint.
    void grid();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // --- Rendering ----------------------------------------------------------
    // What the vector rasters and the pictures depend on besides the view,
    // the size and the frames themselves.
    struct RenderSettings
    {
        bool outlines = false;
        bool thinLines = false;
        double curveOpacity = 1.0;
        bool antialiasing = true;
        int gradients = 2;
        bool operator==(const RenderSettings& o) const
        {
            return outlines == o.outlines && thinLines == o.thinLines && curveOpacity == o.curveOpacity
                   && antialiasing == o.antialiasing && gradients == o.gradients;
        }
        bool operator!=(const RenderSettings& o) const { return !(*this == o); }
    };
    RenderSettings renderSettings() const;
    // Plans the composition of `frame` and draws the vector rasters it needs.
    void planComposition(int frame, Composition& plan);
    // Draws the rasters of (layer, key index) pairs for the canvas, together.
    void drawRasters(const QVector<QPair<LayerVector*, int>>& stale);
    // The key indices of `layer` whose rasters are kept at `frame`: those shown
    // and one more on each side. False when no key is shown there.
    bool keptRasters(LayerVector* layer, int frame, int& first, int& last) const;
    // Frees the vector rasters of keys too far from `frame` to be shown soon.
    void releaseFarRasters(int frame);
    // Frees the rasters far from `frame` and, once idle, draws the kept ones
    // not drawn yet (drawRastersAhead).
    void keepRastersNear(int frame);
    void drawRastersAhead();
    // Paint step 3: the picture from the cache, or composed and cached.
    void showFramePicture();
    void paintVertexMarkers(QPainter& painter, VectorImage* image);
    void paintHoveredCurves(VectorImage* image);
    void paintSelectionFrame(QPainter& painter, const Layer* layer);
    void paintCameraFrame(QPainter& painter, const Layer* layer);
    void paintBorderAndShadows(QPainter& painter);

    // --- Stroke buffer ------------------------------------------------------
    // Before a drawing: records `area` (buffer units) as drawn and, during
    // a freehand stroke, makes the buffer cover it with room to spare.
    void prepareBuffer(const QRect& area);
    // The view's area in buffer units (canvas units on a bitmap layer).
    QRect visibleBufferArea() const;
    // Before the commit writes into a key: its pixels of its own, from the
    // copy made during the stroke when there is one.
    void takeOwnPixels(BitmapImage* key);

    // --- Input --------------------------------------------------------------
    // The tool that gets a pointer event: the hand for the right button.
    BaseTool* pointerTool(bool rightButton) const;
    // Drawing on a hidden layer is refused with a warning; true when refused.
    bool refuseHiddenLayer(Qt::MouseButton button, bool warn);
    void endQuickEraser();

    // The widget area with a margin of 2 pixels, in document units: what the
    // background covers.
    QRectF visibleArea() const;
    // The document's vector layers, bottom first (none without a document).
    QList<LayerVector*> vectorLayers() const;
    void readDisplaySettings();
    int readGradientsSetting() const;

    MoveMode moveMode = WHOLE;
    ToolType prevToolType = PENCIL;
    StrokeManager* strokeManager = nullptr;
    BaseTool* activeTool = nullptr;
    QHash<ToolType, BaseTool*> toolHash;
    Editor* editor = nullptr;
    int tabletEraserPrevTool = -1;
    bool outlinesEnabled = false;
    bool thinLinesEnabled = false;
    int showAllLayersMode = 1;
    bool pressureEnabled = true;
    bool invisibleEnabled = false;
    bool antialiasingEnabled = true;
    bool shadowsEnabled = false;
    int gradientsMode = 2;
    double curveOpacity = 1.0;
    double curveSmoothing = 1.0;
    bool onionPrevEnabled = true;
    bool onionNextEnabled = false;
    bool updateAllPending = false;
    bool followContourEnabled = false;
    QBrush backgroundBrush;
    BitmapImage* bufferImage = nullptr;
    bool mouseInUse = false;
    QPointF lastPressPixel;
    QPointF currentPixel;
    QPointF lastPressPoint;
    QPointF currentPoint;
    bool propertyDragActive = false;
    int propertyDragKind = 0;
    double propertyDragStart = 0;
    bool quickEraserActive = false;
    ToolType quickEraserPrevTool = PENCIL;
    QTransform myView;
    QTransform tempView;
    QTransform centralView;
    QTransform transformationMatrix;
    QPixmap canvas;

    // The settings the vector rasters were last drawn with.
    RenderSettings composedSettings;
    // The full view each cached picture was composed through, by key frame:
    // a camera moves the view between frames that share a key frame.
    QHash<int, QTransform> cachedViews;
    // A press refused on a hidden layer: its moves and release are dropped.
    bool pressRefused = false;
    // The eraser's width before the quick eraser raised it.
    double quickEraserPrevWidth = 0;
    // grid() asked for the grid picture at the next paint.
    bool gridPending = false;
    bool rastersAheadPending = false;

    // --- Polyline -----------------------------------------------------------
    // The widget area of the preview on screen, repainted with the next one.
    QRect polylineArea;

    // --- Stroke buffer ------------------------------------------------------
    // The stroke buffer's drawn area since it was last emptied, and whether
    // a freehand stroke lets it grow ahead.
    QRect bufferDamage;
    bool bufferGrowsAhead = false;
    // The pixels of the key a bitmap stroke will change, copied on a worker
    // thread while it is drawn: the key shares them with the stroke's undo
    // record, and the commit's first write would copy them all at once.
    struct KeyCopy;
    std::unique_ptr<KeyCopy> keyCopy;

    // --- Selection drag -------------------------------------------------------
    // A drag of a vector selection shows the key as two pictures drawn once,
    // what stays and what moves, so that a step of the drag only composes.
    struct SelectionDrag;
    std::unique_ptr<SelectionDrag> selectionDrag;
    // The pictures for `key` as the canvas shows it now, drawn when missing
    // (and the moving part drawn again for a step that scales); null when
    // the selection does not move as a whole.
    SelectionDrag* selectionDragPictures(VectorImage* key);
    // Draws `frame` through the view into `raster` (the canvas's size), in
    // bands on the worker threads.
    void drawInBands(const VectorImage& frame, QImage& raster);
    // How many bands each of `count` rasters is drawn in.
    int rasterBands(int count) const;
};

#endif
