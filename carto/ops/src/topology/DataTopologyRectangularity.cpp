/*
 * Replaces short jogs and bevels at nearly right-angled bends of topology arcs with one sharp
 * corner and writes the changed layers. Source stores and their limits are registered first;
 * buildTopology then makes the arcs, rectangularity edits the arc lines in place through
 * squareRuns, and exportResult rebuilds faces where needed and passes the topology to a part
 * builder. The steps run in that order, as the last two have nothing to work on before a topology
 * exists. Stores are held as plain pointers that also key the limits, so they must stay alive
 * until reset.
 */
#include <CartoOps/topology/DataTopologyRectangularity.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kRectangularityTopoProcessType = 63;
// Direction angles are taken with this tolerance on vector lengths.
constexpr double kRectangularityAngleTolerance = 1e-9;
// Arcs of fewer vertices have no inner run to square.
constexpr std::size_t kRectangularityMinVertices = 4;

// Squared length, compared with squared limits so that no root is needed: (0,0) to (3,4) gives 25,
// tested against 5 * 5.
double rectangularityLength2(const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    return dx * dx + dy * dy;
}

struct RectangularityLineDeleter {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

} // namespace

DataTopologyRectangularity::DataTopologyRectangularity()
{
    m_frame.setIsProcess(false);
}

DataTopologyRectangularity::~DataTopologyRectangularity()
{
    reset();
}

DataTopologyRectangularity* DataTopologyRectangularity::create()
{
    return new (std::nothrow) DataTopologyRectangularity();
}

// Sets the caller's pointer to null, so a second call with the same variable does nothing.
void DataTopologyRectangularity::destroy(DataTopologyRectangularity*& op)
{
    delete op;
    op = nullptr;
}

void DataTopologyRectangularity::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_frame.getDataSpatialCheck()->addOriginDataStore(store);
}

void DataTopologyRectangularity::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// emplace leaves an existing entry alone: the first limit given for a store holds until reset. The
// rate and restriction maps behave the same way.
void DataTopologyRectangularity::addRectangularityDistanceEpsilonOfDataStore(DataStore* store, double value)
{
    if (store != nullptr)
        m_layerDistance.emplace(store, value);
}

void DataTopologyRectangularity::addRectangularityDistanceRateEpsilonOfDataStore(DataStore* store, double value)
{
    if (store != nullptr)
        m_layerRate.emplace(store, value);
}

// Only true has an effect: rectangularity passes over the arcs of such a layer, while false reads
// the same as no entry.
void DataTopologyRectangularity::addRestrictRectangularityOfDataStores(DataStore* store, bool restrict)
{
    if (store != nullptr)
        m_restricted.emplace(store, restrict);
}

void DataTopologyRectangularity::setFuzzyTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setFuzzyTolerance(value);
}

void DataTopologyRectangularity::setIntersectionEpsilon(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataTopologyRectangularity::setRedundancyVertexTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataTopologyRectangularity::setPrecision(int precision)
{
    m_frame.getDataSpatialCheck()->setPrecision(precision);
}

void DataTopologyRectangularity::setTesselationMode(bool value)
{
    m_frame.getDataSpatialCheck()->setTesselationMode(value);
}

void DataTopologyRectangularity::buildTopology()
{
    // Saved topology layers are read in their shapefile form only: a text
    // with ";" (the SQLite form elsewhere) names nothing here.
    const std::string connection = m_frame.getTopoConnectionString();
    if (connection.find(';') != std::string::npos)
        m_frame.setTopoConnectionString("");
    m_frame.getDataSpatialCheck()->setTopoProcessType(kRectangularityTopoProcessType);
    m_frame.buildTopology(TopologyEditFrame::BuildSettings());
    // The local copy of the text outlived its replacement in the frame, so the caller's setting
    // can be put back.
    m_frame.setTopoConnectionString(connection.c_str());
}

// Walks the line from end to start, looking for a run of short segments between two longer sides.
// The sides are n to n+1 and v to v+1, the run is n+1 to v. With distance 2, rate 2 and group
// count 2, the line (0,0), (9,0), (10,1), (10,10) has a middle segment of squared length 2 and
// sides of 81; the sides meet at (10,0), which replaces both middle vertices. The first and last
// vertices are never replaced, so the arc keeps its ends.
std::size_t DataTopologyRectangularity::squareRuns(LineString& line, const Limits& limits)
{
    std::size_t squared = 0;
    if (line.getPointsCount() < kRectangularityMinVertices)
        return squared;
    std::unique_ptr<LineString, RectangularityLineDeleter> scratch(line.clone());
    const auto P = [&line](std::size_t i) -> const Point& {
        return static_cast<const LineString&>(line).getPoint(i);
    };
    // v starts at the last inner vertex, and v > 1 leaves two vertices before it, as v - 2 below
    // requires.
    std::size_t v = line.getPointsCount() - 2;
    while (v > 1) {
        const double shortLength2 = rectangularityLength2(P(v - 1), P(v));
        if (shortLength2 > limits.distance2) {
            --v;
            continue;
        }
        // The ratios compare squared lengths, so a zero-length short segment
        // passes any rate.
        if (rectangularityLength2(P(v), P(v + 1)) < limits.rate2 * shortLength2) {
            --v;
            continue;
        }
        std::size_t n = 0;
        // A group count of 2 means one short segment, v-1 to v. From 3 on, the first side is
        // searched for. Below 2, n stays 0 and the run of at least two vertices exceeds the limit,
        // so nothing is squared.
        if (limits.maxGroupCount == 2) {
            n = v - 2;
        } else if (limits.maxGroupCount >= 3) {
            bool found = false;
            for (std::size_t c = v - 1; c >= 1; --c) {
                if (rectangularityLength2(P(c - 1), P(c)) > limits.distance2) {
                    n = c - 1;
                    found = true;
                    break;
                }
            }
            // With no long segment before v, no earlier run can have a first side either, so the
            // line is finished.
            if (!found)
                break;
        }
        const std::size_t runSize = v - n;
        bool square = runSize <= limits.maxGroupCount
                      && rectangularityLength2(P(n), P(n + 1)) >= limits.rate2 * rectangularityLength2(P(n + 1), P(n + 2));
        if (square) {
            const double angle = GeometryAlgorithm::cacAngle(P(v + 1), P(v), P(n), P(n + 1), kRectangularityAngleTolerance);
            square = std::fabs(angle - M_PI / 2.0) <= limits.angleEpsilon;
        }
        Point corner;
        // The corner is where both sides, extended as lines, cross; if no crossing is found, the
        // run stays as it is.
        if (square)
            square = GeometryAlgorithm::cacPointOn2Line(P(v + 1), P(v), P(n + 1), P(n), corner, limits.fuzzyTolerance);
        if (square) {
            // Holds the run alone, to measure how far the corner lies from it. Without this test,
            // sides that cross far away would pull the line out beyond the distance limit.
            scratch->getPoints().clear();
            for (std::size_t i = v + 1; i-- > n + 1;)
                scratch->appendPoint(P(i));
            Point nearest;
            square = LineStringDistance::cacNearestPoint(corner, scratch.get(), nearest, false)
                     && rectangularityLength2(nearest, corner) <= limits.distance2;
        }
        if (square) {
            LineString::PointVector& points = line.getPoints();
            // Erasing from the highest index down keeps the lower ones valid. With n = 2 and v =
            // 4, vertices 4 and 3 go, the corner becomes vertex 3 and the old vertex 5 becomes 4.
            for (std::size_t i = v + 1; i-- > n + 1;)
                line.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
            line.insert(n + 1, corner);
            ++squared;
        }
        // The indices are unsigned, so n = 0 has to stop here before n - 1 wraps round.
        if (n < 1)
            break;
        v = n - 1;
    }
    return squared;
}

void DataTopologyRectangularity::rectangularity()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return;
    const OverlayOps::DataSpatialCheck& check = *m_frame.getDataSpatialCheck();
    std::map<int, double> layerDistance2;
    std::map<int, double> layerRate2;
    std::map<int, bool> layerRestricted;
    // A store's position among the origin stores is the layer id its arcs carry. The limits are
    // keyed by that id and squared here once, ready for squareRuns.
    for (std::uint64_t i = 0; i < check.getOriginDataStoreCount(); ++i) {
        DataStore* store = check.getOriginDataStore(i);
        const int layerId = static_cast<int>(i);
        const auto distance = m_layerDistance.find(store);
        if (distance != m_layerDistance.end())
            layerDistance2.emplace(layerId, distance->second * distance->second);
        const auto rate = m_layerRate.find(store);
        if (rate != m_layerRate.end())
            layerRate2.emplace(layerId, rate->second * rate->second);
        const auto restricted = m_restricted.find(store);
        if (restricted != m_restricted.end() && restricted->second)
            layerRestricted.emplace(layerId, true);
    }
    Limits defaults;
    defaults.distance2 = m_distanceEpsilon * m_distanceEpsilon;
    defaults.rate2 = m_distanceRateEpsilon * m_distanceRateEpsilon;
    defaults.angleEpsilon = m_angleEpsilon;
    defaults.maxGroupCount = m_maxGroupCount;
    defaults.fuzzyTolerance = topology->getFuzzyTolerance();
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getPointsCount() < kRectangularityMinVertices
            || layerRestricted.count(arc->getLayerID()) != 0)
            continue;
        Limits limits = defaults;
        const auto distance = layerDistance2.find(arc->getLayerID());
        if (distance != layerDistance2.end())
            limits.distance2 = distance->second;
        const auto rate = layerRate2.find(arc->getLayerID());
        if (rate != layerRate2.end())
            limits.rate2 = rate->second;
        LineString* line = arc->getLineString();
        // A negative value turns this step off. It may drop vertices, so squareRuns has to check
        // the vertex count again.
        if (m_collinearAngleEpsilon >= 0.0)
            LineStringSimplifier::simplifyThreePointAngle2(line, m_collinearAngleEpsilon, true);
        squareRuns(*line, limits);
    }
}

bool DataTopologyRectangularity::exportResult()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("rectangularity export", "no topology has been built");
    OverlayOps::DataSpatialCheck& check = *m_frame.getDataSpatialCheck();
    if (!m_isOnlyArcBuilder) {
        // One polygon layer among the sources is enough to have the faces rebuilt for the whole
        // topology.
        bool polygons = false;
        for (std::uint64_t i = 0; i < check.getOriginDataStoreCount(); ++i) {
            DataStore* store = check.getOriginDataStore(i);
            const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
            if (schema != nullptr
                && (schema->GetGeomType() == Geometries::GeometryType_Polygon
                    || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon))
                polygons = true;
        }
        // The faces follow the squared arcs.
        if (polygons)
            topology->buildTopoPolygon();
    }
    OverlayOps::TopologyPartBuilder builder;
    builder.setSourceLayers(check.getOriginDataStores());
    builder.setResultLayers(m_results);
    builder.setTopology(topology);
    builder.setUnCertaintyLayerIDRule(m_unCertaintyLayerIDRule);
    builder.setUnCertaintyUseDelagatePoint(m_unCertaintyUseDelagatePoint);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    // Read after the rebuild above, so that the builder gets the faces made from the squared arcs.
    builder.setUnCertaintyNetPolygons(topology->getNetPolygons());
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setOnlyArcBuilder(m_isOnlyArcBuilder);
    builder.setNoRestuctPolygonRebuild(true);
    builder.setOverlayAreaRatio(0);
    builder.setRestructEntity(true);
    if (!builder.ouputResult())
        return LastError::fail("rectangularity export", LastError::has() ? LastError::text()
                                                                         : std::string("the result layers were not written"));
    return true;
}

// Forgets the result stores without deleting them, along with the limits per store. General
// settings such as m_distanceEpsilon and m_maxGroupCount keep their values.
void DataTopologyRectangularity::reset()
{
    m_frame.reset();
    m_results.clear();
    m_layerDistance.clear();
    m_layerRate.clear();
    m_restricted.clear();
}

} // namespace CartoKernel
} // namespace Vel
