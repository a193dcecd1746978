#pragma once

// Pairs of polygons lying close to each other without touching, over one
// or more polygon layers: every polygon part looks for its neighbours
// within the buffer distance in all of the layers, the nearest points of
// the two outer rings are measured and, unless every nearest segment is
// asked for, the pair is kept only when its outlines run close together.
// Line mode writes the shortest segment of each kept pair, bridge mode
// (process mode bit 1) the polygon closing the gap; each gets the pair's
// ring mode as text in the flag field (created as text of width 32 when
// missing). Source layer i writes into result layer i, or the last one.
// A pair is evaluated once, and a segment already written the other way
// round (by any call of this operator) is not written again. Candidates
// are visited by layer and FID, so equal distances pick the same
// neighbour on every run. Stores are borrowed; the first refused insert
// or field creation fails the call with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Point.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class LineString;
} // namespace Geometries
namespace RefineKernel {
class PolygonAdjoinRecognize;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DoubleLinearRingDistance;

class DoubleLinearRingDisMatch {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using PointList = Geometries::GeoVectorT<Geometries::Point>;

    DoubleLinearRingDisMatch();
    ~DoubleLinearRingDisMatch();
    // Lists, settings and written segments are copied; each operator makes
    // its own auxiliary objects on first use.
    DoubleLinearRingDisMatch(const DoubleLinearRingDisMatch& other);
    DoubleLinearRingDisMatch& operator=(const DoubleLinearRingDisMatch& other);

    static DoubleLinearRingDisMatch* create();
    static void destroy(DoubleLinearRingDisMatch*& match);

    // Null stores are ignored.
    void addOriginDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    // The result stores, which a field creation may have replaced.
    StoreList& getResultDataStores() { return m_results; }
    // UTF-8; null counts as empty.
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    void setRate(double value) { m_rate = value; }
    double getRate() const { return m_rate; }
    // Each polygon is matched at most once as a neighbour, with its nearest.
    void setOneForOnlyOneTime(bool value) { m_oneForOnlyOneTime = value; }
    // Every nearest segment, without the proximity test.
    void setOnlyComputeNearest(bool value) { m_onlyComputeNearest = value; }
    // Bit 1: bridge mode.
    void setProcessMode(std::uint8_t mode) { m_processMode = mode; }

    bool process();
    bool process2();

    // The ring mode of a pair (2 when the proximity test is skipped or
    // finds nothing); false for a missing ring or not two points.
    bool cacRingMode(const Geometries::LineString* ringA, const Geometries::LineString* ringB,
        const PointList& points, int& mode) const;

private:
    struct Segment {
        double x1, y1, x2, y2;
        bool operator==(const Segment& other) const
        {
            return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
        }
    };
    struct SegmentHash {
        std::size_t operator()(const Segment& s) const;
    };
    struct Pairing;

    bool run(bool bridges);
    bool cacDistance(const Geometries::LineString* ringA, const Geometries::LineString* ringB,
        std::uint64_t& indexA, std::uint64_t& indexB, PointList& points);
    bool exportLine(StoreCore::DataStore* store, const PointList& points, int mode, int fieldIndex);
    bool exportPolygon(StoreCore::DataStore* store, Geometries::Geometry* geometry, int mode, int fieldIndex);
    bool insertFlagged(StoreCore::DataStore* store, Geometries::Geometry* geometry, int mode, int fieldIndex);

    StoreList m_origins;
    StoreList m_results;
    std::string m_flagField;
    double m_bufferDis = 0.0;
    double m_rate = 1.0;
    bool m_geographic = false;
    bool m_oneForOnlyOneTime = false;
    bool m_onlyComputeNearest = false;
    std::unordered_set<Segment, SegmentHash> m_writtenSegments;
    std::unique_ptr<DoubleLinearRingDistance> m_ringDistance;
    std::uint8_t m_processMode = 0;
    std::unique_ptr<RefineKernel::PolygonAdjoinRecognize, void (*)(RefineKernel::PolygonAdjoinRecognize*)> m_bridge;
};

} // namespace CartoKernel
} // namespace Vel
