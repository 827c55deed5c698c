#pragma once
// Draws map figures in a projection, in list order (the last on top).
//
// Polylines and arrows are culled by their bounding box and simplified once per scale: the
// vertices within a pixel of the last kept one are dropped, then those within half a pixel
// of the line through their neighbours. On screen a solid route goes as separate segments,
// elsewhere in short overlapping pieces. Texts far outside the window are skipped. A marks
// figure keeps what it drew until the view or the figure changes (see MapFigure::addMarkRgb).
// A painter that enlarges or turns (a printer page) gets every figure drawn as itself.
#include <memory>
#include <vector>

class QPainter;
class MapFigure;
class MapProjection;

void PaintMapFigures(QPainter& p, const MapProjection& proj, const std::vector<std::shared_ptr<MapFigure>>& figures);
