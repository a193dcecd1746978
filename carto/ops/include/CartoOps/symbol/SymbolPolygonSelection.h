#pragma once

// Polygons prepared for fill symbols drawn as repeated point symbols (a
// symbol of a width and height repeated with gaps, all in map millimetres
// at the scale). exportResultPolygon keeps the polygons that hold at least
// one whole symbol; exportResultPoint writes, for every polygon, the
// positions of its symbols: a staggered, aligned or random grid where the
// polygon is roomy, a denser thinned grid where the first one is lopsided,
// and otherwise points along the centre line of a long thin polygon or one
// interior point. Each point carries the values of its polygon's feature.
//
// Random positions come from a private generator with a fixed seed, set
// again at the start of each export, so runs with the same settings write
// the same points. The stores are borrowed. The exports fail with the
// reason in StoreCore::LastError (a setting that makes a grid step of 0, a
// refused write) and print nothing.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <random>

namespace Vel {
namespace Geometries {
class Envelope;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class SymbolPolygonSelection {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;

    static constexpr std::uint64_t kStyleStaggered = 1;
    static constexpr std::uint64_t kStyleRandom = 3;

    SymbolPolygonSelection();
    SymbolPolygonSelection(const SymbolPolygonSelection&) = default;
    SymbolPolygonSelection& operator=(const SymbolPolygonSelection&) = default;
    ~SymbolPolygonSelection() = default;

    static SymbolPolygonSelection* create() { return new SymbolPolygonSelection(); }
    // Null is fine; clears the pointer.
    static void destroy(SymbolPolygonSelection*& op);

    void setSymbolStyle(std::uint64_t style) { m_symbolStyle = style; }
    std::uint64_t getSymbolStyle() const { return m_symbolStyle; }
    void setSymbolWidth(double value) { m_symbolWidth = value; }
    double getSymbolWidth() const { return m_symbolWidth; }
    void setSymbolHeight(double value) { m_symbolHeight = value; }
    double getSymbolHeight() const { return m_symbolHeight; }
    void setSeparationWidth(double value) { m_separationWidth = value; }
    double getSeparationWidth() const { return m_separationWidth; }
    void setSeparationHeight(double value) { m_separationHeight = value; }
    double getSeparationHeight() const { return m_separationHeight; }
    void setScale(double value) { m_scale = value; }
    double getScale() const { return m_scale; }
    void setNarrowLength(double value) { m_narrowLength = value; }
    double getNarrowLength() const { return m_narrowLength; }
    void setSpecialSeparationWidth(double value) { m_specialSeparationWidth = value; }
    double getSpecialSeparationWidth() const { return m_specialSeparationWidth; }
    void setBothEndSeparationWidth(double value) { m_bothEndSeparationWidth = value; }
    double getBothEndSeparationWidth() const { return m_bothEndSeparationWidth; }
    void setScatterScale(double value) { m_scatterScale = value; }
    double getScatterScale() const { return m_scatterScale; }
    void setAverageWidth(double value) { m_averageWidth = value; }
    double getAverageWidth() const { return m_averageWidth; }
    void setScatterScale1(double value) { m_scatterScale1 = value; }
    double getScatterScale1() const { return m_scatterScale1; }
    void setScatterScale2(double value) { m_scatterScale2 = value; }
    double getScatterScale2() const { return m_scatterScale2; }
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setDensityScale(double value) { m_densityScale = value; }

    // Null layers are not added.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    void addDstDataStorePoint(StoreCore::DataStore* store);

    // Whether one whole symbol fits into the polygon.
    bool select(const Geometries::Polygon* polygon);
    // Appends the grid or random positions whose symbol box the polygon
    // holds (separations in map millimetres, origin in ground units).
    bool generatePoint(const Geometries::Polygon* polygon, PointList& points, double separationWidth,
                       double separationHeight, double originX, double originY);
    // Checks the positions generatePoint made and reworks a sparse or
    // clustered pattern; false (points cleared) when no pattern serves.
    bool isScatter(const Geometries::Polygon* polygon, PointList& points);
    // The given points, then the positions of a grid denser by the divisor
    // that keep clear of every kept point by factor gaps.
    bool generateScatterPoint(const Geometries::Polygon* polygon, PointList& points, double divisor,
                              double factor);
    // Centre-line points of a long thin polygon, else one interior point.
    bool generateSpecialPoint(const Geometries::Polygon* polygon, PointList& points);
    // Points along the polygon's main centre line: one at its middle when
    // the end distances leave no room or no step is set.
    bool generatePointSkeletonLine(const Geometries::Polygon* polygon, PointList& points);

    bool exportResultPolygon();
    bool exportResultPoint();

    int getCurrentFID() const { return m_currentFid; }

private:
    struct Grid;
    bool gridOf(const Geometries::Envelope& envelope, double separationWidth, double separationHeight,
                double originX, double originY, Grid& grid) const;
    bool checkSteps() const;
    bool clustered(const Geometries::Polygon* polygon, const PointList& points) const;
    template <class Visit>
    bool exportEach(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results, Visit visit);

    std::uint64_t m_symbolStyle = kStyleStaggered;
    double m_symbolWidth = 0.0;
    double m_symbolHeight = 0.0;
    double m_separationWidth = 0.0;
    double m_separationHeight = 0.0;
    double m_scale = 0.0;
    double m_narrowLength = 6.0;
    double m_specialSeparationWidth = 0.0;
    double m_bothEndSeparationWidth = 0.0;
    double m_scatterScale = 3.0;
    double m_averageWidth = 0.5;
    double m_scatterScale1 = 1.0;
    double m_scatterScale2 = 0.9;
    double m_collinearAngleEpsilon = 0.01;
    double m_densityScale = 1.0;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_polygonResults;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_pointResults;
    int m_currentFid = -1;
    std::mt19937 m_random;
};

} // namespace CartoKernel
} // namespace Vel
