#pragma once

// Shared by the skeleton extraction sources: the one line that a set of
// skeleton lines makes (OwnedGeometry comes with it).

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/noding/LineStringsMerger.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <cstdint>

namespace Vel {
namespace Algorithm {

// A copy of the only line, or the lines merged end to end (exact joins)
// into their longest path; null for no line.
inline Geometries::LineString* joinSkeletonLines(const Geometries::MultiLineString& lines)
{
    if (lines.getCount() >= 2) {
        Geometries::GeoVectorT<Geometries::LineString*> pieces;
        for (std::uint64_t i = 0; i < lines.getCount(); ++i)
            pieces.push_back(const_cast<Geometries::LineString*>(lines.getLineString(i)));
        return LineStringsMerger::mergeLineStrings(pieces, 0.0);
    }
    if (lines.getCount() == 1 && lines.getLineString(0) != nullptr)
        return lines.getLineString(0)->clone();
    return nullptr;
}

} // namespace Algorithm
} // namespace Vel
