#pragma once

// Necks of a polygon: strips of narrow triangles of its constrained
// triangulation that join wider parts across at least two interior edges,
// with the outline turning by at least the angle threshold at both ends.
// Each neck comes out as the outline of its triangles; on request the first
// source comes out with every neck cut away.
//
// The triangulation and the narrow-triangle filtering belong to an owned
// TriangleGenerate and TriangleFilter; most setters write straight into
// them, so their values take effect at once and survive reset. The search
// clears the flags of the tiny triangles it prunes and leaves them cleared.

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class TriangleFilter;
class TriangleGenerate;
namespace neck {
class PolygonNeckSearch;
} // namespace neck

class PolygonNeckProcessor {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    static constexpr double kDefaultAngleThreshold = 3.14159265358979323846 / 18;
    static constexpr double kDefaultGroupTinyAreaScale = 0.001;

    PolygonNeckProcessor();
    ~PolygonNeckProcessor();
    PolygonNeckProcessor(const PolygonNeckProcessor&) = delete;
    PolygonNeckProcessor& operator=(const PolygonNeckProcessor&) = delete;

    // Drops the sources, the triangulation, the necks and the result; the
    // parameters stay.
    void reset();

    // Stores a copy; null is ignored. The result is built from the first.
    void setSourceGeometry(const Geometries::Geometry* geometry);

    void setDensityScal(double scale);
    void setDensityThreshold(double threshold);
    // A triangle stays a candidate only while the mean of its edge lengths
    // is below this value (0: no neck at all).
    void setAverageLengthThreshold(double threshold);
    // A boundary triangle stays a candidate only while its height over its
    // first boundary arc is below this value (0: no neck at all).
    void setSingleHeightThreshold(double threshold);
    // The outline turn that ends a neck, and the tolerance of aligned
    // boundary edges (radians).
    void setAngleThreshold(double angle);
    void setHeightThreshold(double threshold);
    void setTinyAreaScale(double scale);
    // Triangles below this share of their group's mean area are tiny.
    void setGroupTinyAreaScale(double scale) { m_groupTinyAreaScale = scale; }

    // Builds and flags the triangulation and prepares the filter.
    void initialize(bool initialFlag, bool insideFlag);
    // Runs the search and fills the neck geometries.
    void calcPolygonNeck();
    // The necks, computed first when they are not yet; owned here.
    GeometryList& getNeckGeometry();
    // The first source with every neck cut away, computed from the necks.
    void calcResultGeometry();
    // The result of calcResultGeometry, or null; owned here.
    Geometries::Geometry* getResultGeometry() const { return m_resultGeometry; }

private:
    struct GeneratorDeleter {
        void operator()(TriangleGenerate* generate) const;
    };
    struct FilterDeleter {
        void operator()(TriangleFilter* filter) const;
    };
    struct SearchDeleter {
        void operator()(neck::PolygonNeckSearch* search) const;
    };

    void destroyResults();

    std::unique_ptr<TriangleGenerate, GeneratorDeleter> m_generate;
    std::unique_ptr<TriangleFilter, FilterDeleter> m_filter;
    // Kept from polygon to polygon for its scratch space.
    std::unique_ptr<neck::PolygonNeckSearch, SearchDeleter> m_search;
    GeometryList m_neckGeometries;
    Geometries::Geometry* m_resultGeometry = nullptr;
    bool m_computed = false;
    double m_groupTinyAreaScale = kDefaultGroupTinyAreaScale;
};

} // namespace CartoKernel
} // namespace Vel
