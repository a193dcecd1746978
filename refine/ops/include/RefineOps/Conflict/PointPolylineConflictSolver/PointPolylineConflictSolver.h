#pragma once

// Moves point symbols off restricting lines. Each restrict line is widened
// by half its symbol width; a source point whose symbol box meets the
// widened lines is doubtful. A doubtful point moves to the nearest target of
// a small fan built beyond the clearance (c + a) x 1.01 from its nearest
// restrict line, on its own side (and, with the mode false, on the far side
// as well), skipping targets that meet another symbol, lie in the widened
// lines or whose way back to the point crosses a line. The other source
// points and the restrict points are obstacles; every moved point becomes
// one. Every source feature is written once to its result layer.
//
// Sizes are full symbol sizes in map millimetres; a run turns them into half
// sizes in ground units (s x 0.001 x 0.5 x scale) without changing the
// settings, so a run after reset needs no new setters.
//
// Nothing is printed; process answers false with the reason in
// StoreCore::LastError.

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class MultiLineString;
}
namespace StoreCore {
class DataStore;
}
namespace GeosBridge {
struct PreparedGeometry;
}
namespace CartoKernel {
class LineSegmentRTree;
}

namespace RefineOps {

class PointPolylineConflictSolver {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using PointList = std::vector<Geometries::Point>;

    PointPolylineConflictSolver();
    ~PointPolylineConflictSolver();
    // Owns the line buffer, the restrict lines and their index: one owner
    // each.
    PointPolylineConflictSolver(const PointPolylineConflictSolver&) = delete;
    PointPolylineConflictSolver& operator=(const PointPolylineConflictSolver&) = delete;

    static PointPolylineConflictSolver* create();
    static void destroy(PointPolylineConflictSolver*& solver);

    // ---- Layers (null stores are kept and skipped) -----------------------------
    void addSourcePointLayer(StoreCore::DataStore* store) { m_sourceLayers.push_back(store); }
    void setSourcePointLayers(const StoreList& stores);
    void addResultLayer(StoreCore::DataStore* store) { m_resultLayers.push_back(store); }
    void setResultLayers(const StoreList& stores);
    void addResultErrorLayer(StoreCore::DataStore* store) { m_resultErrorLayers.push_back(store); }
    void setResultErrorLayers(const StoreList& stores);
    void addRestrictLineLayer(StoreCore::DataStore* store) { m_restrictLineLayers.push_back(store); }
    void setRestrictLineLayers(const StoreList& stores);
    void addRestrictPointLayer(StoreCore::DataStore* store) { m_restrictPointLayers.push_back(store); }
    void setRestrictPointLayers(const StoreList& stores);

    // ---- Settings (map millimetres, scale denominator) ---------------------------
    void setSrsDistanceEpsilon(double value) { m_srsDistanceEpsilon = value; }
    void setResDistanceEpsilon(double value) { m_resDistanceEpsilon = value; }
    void setScale(double value) { m_scale = value; }
    // true: a point moves only on its own side of the line.
    void setMode(bool value) { m_mode = value; }
    void setDivSection(std::size_t value) { m_divSection = value; }
    // One for each source point layer, then one for each restrict point
    // layer; a list of another length is ignored as a whole.
    void addSrsPointDistanceEpsilon(double value) { m_srsPointEpsilons.push_back(value); }
    // One for each restrict line layer.
    void addResLineDistanceEpsilon(double value) { m_resLineEpsilons.push_back(value); }
    // UTF-8; null means no marking.
    void setFlagField(const char* field) { m_flagField = field != nullptr ? field : ""; }

    // ---- Run ----------------------------------------------------------------------
    // Nothing (true) without a source point layer or a restrict line layer.
    // False, with the reason in LastError, for a result-layer list that
    // maps no layer to some source (two or more, fewer than the sources),
    // and when a feature or the flag field cannot be written.
    bool process();
    void buildLinePreparedGeometry();
    void processDoubtablePos();
    bool dealDoubtablePos();
    void getDstDataStore(StoreList& stores) const { stores = m_resultLayers; }
    // Empties the working data of a run; layer lists and settings stay.
    void reset();

    // s x 0.001 x 0.5 x scale.
    static double convertEpsilon(double millimetres, double scale);
    // The target fan of a point p whose nearest line point is n, at distance
    // t from n: the points dividing B to L (nearest L first) when divisions
    // is 2 or more, then B (on p's side), L and R (B turned about n by plus
    // and minus pi/4 at 1.5 t), appended to targets.
    static void cacPreparedTargetPoint(const Geometries::Point& p, const Geometries::Point& n, double t,
                                       PointList& targets, std::size_t divisions);

    // ---- Working data -------------------------------------------------------------
    // Doubtful points by (source layer position, FID).
    const std::map<std::pair<int, long long>, Geometries::Point>& getDoubtfulPoints() const { return m_doubtful; }
    const PointList& getObstaclePoints() const { return m_obstaclePoints; }
    // The nearest point of the restrict lines to p (the first segment in
    // line order on ties); false without restrict lines.
    bool nearestRestrictPoint(const Geometries::Point& p, Geometries::Point& out) const;
    // Whether the segment p-q meets a restrict line.
    bool crossesRestrictLines(const Geometries::Point& p, const Geometries::Point& q) const;

private:
    void bulidPointRTree(const Geometries::Point& point, double d);
    bool dealTargetPoint(const Geometries::Point& p, double c, double u, const PointList& targets,
                         Geometries::Point& chosen);
    bool obstacleMeets(const Geometries::Point& p, double d) const;
    double sourceHalfSize(std::size_t position) const;
    double restrictHalfSize(std::size_t position) const;
    StoreCore::DataStore* resultLayerFor(std::size_t source, std::size_t& entry) const;
    bool writeSourceLayer(std::size_t n);

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    StoreList m_resultErrorLayers;
    StoreList m_restrictLineLayers;
    StoreList m_restrictPointLayers;
    double m_srsDistanceEpsilon = 0.0;
    double m_resDistanceEpsilon = 0.0;
    double m_scale = 0.0;
    bool m_mode = true;
    std::vector<double> m_srsPointEpsilons;
    std::vector<double> m_resLineEpsilons;
    std::vector<double> m_convertedSrsPointEpsilons;
    std::vector<double> m_convertedResLineEpsilons;
    std::map<int, double> m_sourceEpsilonMap;
    std::map<int, double> m_restrictEpsilonMap;
    double m_sourceHalf = 0.0;
    double m_restrictHalf = 0.0;
    GeosBridge::PreparedGeometry* m_lineBuffer = nullptr;
    Geometries::MultiLineString* m_restrictLines = nullptr;
    CartoKernel::LineSegmentRTree* m_segmentIndex = nullptr;
    std::size_t m_segmentCount = 0;
    // The restrict lines' extent, taken once they are read.
    Geometries::Envelope m_restrictExtent;
    std::map<std::pair<int, long long>, Geometries::Point> m_doubtful;
    Algorithm::RTree<std::uint64_t> m_obstacleIndex;
    PointList m_obstaclePoints;
    std::size_t m_divSection = 0;
    std::string m_flagField;
};

} // namespace RefineOps
} // namespace Vel
