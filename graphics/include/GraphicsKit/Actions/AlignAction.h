#pragma once

// Lines selected objects up on the first of them or on the middle of the
// view, and lays them out along a direction or evenly between the first and
// the last. The first object never moves. Every object moved is one change
// command in the history of its layer's graphics list.

#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Enums/DrawEnums.h>

namespace Vel {
namespace GraphicsKit {

class DrawObject;

class AlignAction {
public:
    using AlignStyle = GraphicsKit::AlignStyle;
    using ArrayDiretionStyle = GraphicsKit::ArrayDiretionStyle;
    using ArrayDistanceStyle = GraphicsKit::ArrayDistanceStyle;

    static void alignLeft(GraphicsKitVector<DrawObject*>& objects);
    static void alignRight(GraphicsKitVector<DrawObject*>& objects);
    static void alignUp(GraphicsKitVector<DrawObject*>& objects);
    static void alignDown(GraphicsKitVector<DrawObject*>& objects);
    static void alignHorizonMidlle(GraphicsKitVector<DrawObject*>& objects);
    static void alignVerticalMidlle(GraphicsKitVector<DrawObject*>& objects);
    static void alignPanelMidlle(GraphicsKitVector<DrawObject*>& objects);
    static void alignPanelHorizonMidlle(GraphicsKitVector<DrawObject*>& objects);
    static void alignPanelVerticalMidlle(GraphicsKitVector<DrawObject*>& objects);
    static void arrayHorizon(GraphicsKitVector<DrawObject*>& objects);
    static void arrayVertical(GraphicsKitVector<DrawObject*>& objects);
    static void arrayNorthWest2SouthEast(GraphicsKitVector<DrawObject*>& objects);
    static void arrayNorthEest2SouthWast(GraphicsKitVector<DrawObject*>& objects);
    static void arrayObjectByDistanceStyle(GraphicsKitVector<DrawObject*>& objects, ArrayDistanceStyle style);

private:
    static void moveObject(DrawObject*& object, double dx, double dy);
    static void alignObject(GraphicsKitVector<DrawObject*>& objects, AlignStyle style);
    static void arrayObject(GraphicsKitVector<DrawObject*>& objects, ArrayDiretionStyle style);
    static void arrayObjectByAngle(GraphicsKitVector<DrawObject*>& objects, double degrees);
};

} // namespace GraphicsKit
} // namespace Vel
