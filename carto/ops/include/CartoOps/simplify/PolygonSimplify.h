#pragma once

// Store-to-store work on polygon layers: outline simplification for a target
// scale, and selection of polygons (or of the members of multipolygons) by
// area and exterior perimeter.
//
// The layers are borrowed. Failures return false (or an empty list) and
// leave their reason in StoreCore::LastError. An empty FID list stands for
// every feature of the source and comes back holding all their FIDs.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class PolygonSimplify {
public:
    // A polygon simplification: a new geometry for the ring, polygon or
    // multipolygon at the tolerance (ground units), or null.
    using Simplifier = Geometries::Geometry* (*)(const Geometries::Geometry* geometry, double tolerance);

    // Simplifies every listed polygon by the bend simplification and writes
    // the results with their attributes and FID. In scale mode (both scales
    // non-zero) the tolerance is (1 - sourceScale / targetScale) x
    // (targetScale x sov), sov taken in metres on a geographic layer;
    // otherwise sov is the tolerance. False without both layers, for a layer
    // of other than polygon or multipolygon geometry, without features, when
    // the result layer refused a feature, and, before anything is written,
    // while the bend simplification is not available.
    static bool simplifyPolygon(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov);
    // The same run with the given simplification.
    static bool simplifyPolygon(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double sourceScale, double targetScale, double sov, Simplifier simplifier);

    // Copies the polygons whose area A and exterior perimeter P compare with
    // the limits as the type says: 0 A < area and P < perimeter, 1 both
    // equal, 2 both greater, 3 both at most, 4 and every negative type both
    // at least, 5 and above never. For types 0 and 3 a negative limit beside
    // a positive one switches its test off. A polygon keeps its FID; each
    // passing member of a multipolygon becomes a new feature. False without
    // both layers, for a layer of other than polygon or multipolygon
    // geometry, without features, or when the result layer refused one.
    static bool simplifyMultiPolygon(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids,
        StoreCore::DataStore* result, double area, int type, double perimeter);

    // The FIDs of the polygons with A >= minimumArea and P >= minimumPerimeter
    // (a multipolygon when one member passes), in reading order; empty
    // without a source or for a layer of other geometry. Attributes are not
    // read.
    static StoreCore::StoreCoreVectorT<int> simplifyPolygon(StoreCore::DataStore* source,
        StoreCore::StoreCoreVectorT<int>& fids, double minimumArea, double minimumPerimeter);
    // The same selection over the shapefile at the path (layer named after
    // its stem, data code page), opened for the call and released on every
    // return; empty when it does not open. An empty list stays empty.
    static StoreCore::StoreCoreVectorT<int> simplifyPolygon(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
        double minimumArea, double minimumPerimeter);

    PolygonSimplify() = delete;
};

} // namespace CartoKernel
} // namespace Vel
