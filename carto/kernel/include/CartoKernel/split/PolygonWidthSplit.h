#pragma once

// Splits one polygon into a wide part and a thin part with respect to a
// width w. The wide part is what survives an opening of the polygon
// (shrunk by w/2, then grown by w/2); the thin part is the rest. Small thin
// slivers, thin pieces with a short skeleton and wide pieces with a short
// skeleton are handed to the other side; both sides are then rebuilt as the
// faces of one planar topology whose sharp corners along the common
// boundary are smoothed, and each side is dissolved into one geometry.
//
// The object owns a copy of the source, both parts, the skeleton, the
// slivers and the prepared containment shape until reset; callers copy the
// parts they keep. Nothing is printed.

#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class MultiLineString;
class Polygon;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
} // namespace GeosBridge
namespace Algorithm {
class CoorTransform;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

// "a+b": the text key of an owner (an id and a layer) in a topology.
std::string formatIntToString(int a, int b);

class PolygonWidthSplit {
public:
    typedef Geometries::GeoVectorT<Geometries::Polygon*> PolygonList;

    // 40 degrees, with pi taken as 3.1415926.
    static constexpr double kDefaultSharpAngleEpsilon = 0.6981316888888889;
    static constexpr double kDefaultSharpAngleDistanceScale = 0.1;
    static constexpr double kDefaultWidthAreaEpsilon = 0.9;
    static constexpr double kDefaultIntersectionEpsilon = 1e-10;
    static constexpr std::uint64_t kDefaultUseCoorTransformCount = 50;
    // The raster of the skeleton tests: pixels per side.
    static constexpr double kRasterSize = 512;

    // Owner layers of the pieces inside a split.
    static constexpr int kWideLayer = 0;
    static constexpr int kThinLayer = 1;
    static constexpr int kErasedLayer = 2;

    PolygonWidthSplit();
    ~PolygonWidthSplit();
    PolygonWidthSplit(const PolygonWidthSplit&) = delete;
    PolygonWidthSplit& operator=(const PolygonWidthSplit&) = delete;

    static PolygonWidthSplit* create();
    static void destroy(PolygonWidthSplit*& split);

    // Releases the source, the parts and every intermediate; parameters stay.
    void reset();

    void setWidthEpsilon(double epsilon) { m_widthEpsilon = epsilon; }
    void setFilterLengthScale(double scale) { m_filterLengthScale = scale; }
    void setFilterAreaScale(double scale) { m_filterAreaScale = scale; }
    void setSharpAngleEpsilon(double epsilon) { m_sharpAngleEpsilon = epsilon; }
    void setSharpAngleDistanceScale(double scale) { m_sharpAngleDistanceScale = scale; }
    void setPolygonNarrowEpsilon(double epsilon) { m_polygonNarrowEpsilon = epsilon; }
    void setWidthAreaEpsilon(double epsilon) { m_widthAreaEpsilon = epsilon; }
    void setFuzzyTolerance(double tolerance) { m_fuzzyTolerance = tolerance; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double epsilon) { m_intersectionEpsilon = epsilon; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double tolerance) { m_redundancyVertexTolerance = tolerance; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }
    // True: pieces enter the topologies as shared-boundary arcs; false: as
    // geometries.
    void setTesselationMode(bool mode) { m_tesselationMode = mode; }
    // Above this number of pieces the skeleton tests run on raster
    // coordinates.
    void setUseCoorTransformCount(std::uint64_t count) { m_useCoorTransformCount = count; }

    // Stores a copy; null is ignored. One source per reset.
    void setSourcePolygon(const Geometries::Polygon* polygon);
    void split();

    // The wide and the thin side (polygon or multipolygon), or null; owned here.
    Geometries::Geometry* getWidePart() const { return m_widePart; }
    Geometries::Geometry* getThinPart() const { return m_thinPart; }

    // (P / 4)^2 / A over all rings: 1 for a square, more for longer or
    // thinner shapes; 0 for null or a polygon of area 0.
    static double PolygonNarrow(const Geometries::Polygon* polygon);

private:
    struct TransformDeleter {
        void operator()(Algorithm::CoorTransform* transform) const;
    };

    bool decideBeforeOpening();
    bool filterShrinkDifference();
    Geometries::Geometry* shrinkAndExpand() const;
    void computeSkeleton();
    void filterBySkeletonLength(PolygonList& wide, PolygonList& thin);
    void reAssignErasedParts(Algorithm::Topology& topology, PolygonList& wide, PolygonList& thin);
    void adjustConnectParts(Algorithm::Topology& topology, const PolygonList& wide, const PolygonList& thin) const;
    void restructWideAndThin(Algorithm::Topology& topology, PolygonList& wide, PolygonList& thin) const;
    bool insideContainment(const Geometries::Geometry* polygon) const;
    void releaseParts();
    void releaseErased();

    Geometries::Polygon* m_source = nullptr;
    double m_widthEpsilon = 0;
    double m_filterLengthScale = 1.0;
    double m_filterAreaScale = 1.0;
    double m_sharpAngleEpsilon = kDefaultSharpAngleEpsilon;
    double m_sharpAngleDistanceScale = kDefaultSharpAngleDistanceScale;
    double m_polygonNarrowEpsilon = 0;
    double m_widthAreaEpsilon = kDefaultWidthAreaEpsilon;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = kDefaultIntersectionEpsilon;
    double m_redundancyVertexTolerance = 0;
    bool m_tesselationMode = true;
    Geometries::Geometry* m_widePart = nullptr;
    Geometries::Geometry* m_thinPart = nullptr;
    Geometries::MultiLineString* m_skeleton = nullptr;
    bool m_skeletonTried = false;
    PolygonList m_erasedParts;
    GeosBridge::PreparedGeometry* m_containment = nullptr;
    std::unique_ptr<Geometries::Envelope> m_mapExtent;
    std::unique_ptr<Algorithm::CoorTransform, TransformDeleter> m_transform;
    std::uint64_t m_useCoorTransformCount = kDefaultUseCoorTransformCount;
};

} // namespace CartoKernel
} // namespace Vel
