#pragma once

// The lines of a stroke's arcs joined into one new line.

#include <ArcCalc/TopoHelper.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>
#include <SpatialCalc/GeoSpatialEdit.h>

namespace Vel {
namespace ArcCalc {

// Joins in stroke order; the caller owns the result, null when no arc of
// the stroke has a line.
inline Geometries::LineString* joinStroke(const TopoHelper::ArcVector& stroke)
{
    Geometries::LineString* joined = nullptr;
    for (const Algorithm::TopoArc* arc : stroke)
        if (arc->getLineString() != nullptr)
            SpatialCalc::GeoSpatialEdit::LineLink2First(joined, arc->getLineString());
    return joined;
}

} // namespace ArcCalc
} // namespace Vel
