#pragma once

// Every polygon of the source stores divided by a grid of horize columns
// and vertical rows spanning the polygon part's own envelope: the pieces
// inside the part are written with the feature's attributes under new ids.
// Source store i writes to destination store i, the last destination taking
// the rest. The stores are borrowed. The first insert a destination refuses
// stops the run: false, with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonSplitByGridLine {
public:
    PolygonSplitByGridLine() = default;
    PolygonSplitByGridLine(const PolygonSplitByGridLine&) = default;
    PolygonSplitByGridLine& operator=(const PolygonSplitByGridLine&) = default;
    ~PolygonSplitByGridLine() = default;

    static PolygonSplitByGridLine* create();
    static void destroy(PolygonSplitByGridLine*& split);

    // Null stores are ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    void setHorize(int value) { m_horize = value; }
    int getHorize() const { return m_horize; }
    void setVertical(int value) { m_vertical = value; }
    int getVertical() const { return m_vertical; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }

    // True also when every store was skipped or no grid could be made.
    bool process();

private:
    // The r + 1 horizontal then c + 1 vertical lines over the envelope
    // (new lines, the caller's); false for 0 columns or rows.
    static bool generateGridLine(const Geometries::Envelope& envelope, int columns, int rows,
        Geometries::GeoVectorT<Geometries::Geometry*>& lines);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_destinations;
    int m_horize = 0;
    int m_vertical = 0;
    double m_fuzzyTolerance = 1e-8;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 1e-8;
};

} // namespace CartoKernel
} // namespace Vel
