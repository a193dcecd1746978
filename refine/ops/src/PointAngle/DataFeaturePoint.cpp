/*
 * Derives points with a direction from lines and writes each as a copy of a source feature, with
 * the angle in a field. There are two routes, and extract picks one by whether a topology is
 * present: with one, arcs and nodes supply the points and everything goes to a single output;
 * without one, each source layer is read line by line and goes to its paired output. Callers who
 * want the topology route must call buildTopology before extract. Both routes share m_kernel,
 * which is loaded with a line, run, read and reset for each line in turn, and both end in
 * writePoints.
 */
#include <RefineOps/PointAngle/DataFeaturePoint.h>

#include "../Frame/DataOperatorWrite.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/line/LineStringFeaturePoint.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using CartoKernel::LineStringFeaturePoint;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kFeaturePointStep = "feature points of lines";
const double kFeaturePointTwoPi = 6.28318530717958647692;
// Any one of these mode bits makes appendNodePoints put out the bisectors between neighbouring
// spokes.
const unsigned char kFeaturePointSectorBits =
    LineStringFeaturePoint::kBisector | LineStringFeaturePoint::kPlain | LineStringFeaturePoint::kMiddlePoints;
// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
const std::uint64_t kFeaturePointProcessType = 63;
const unsigned char kFeaturePointLinkArcStyle = 7;

// Compares a node's number of spokes with n. With n = 3, filter 2 accepts four spokes and more,
// filter 4 accepts three and more, and a filter above 4 accepts no node.
bool featurePointNodeAccepted(std::size_t spokes, std::size_t n, std::uint8_t filter)
{
    switch (filter) {
    case 0:
        return spokes < n;
    case 1:
        return spokes == n;
    case 2:
        return spokes > n;
    case 3:
        return spokes <= n;
    case 4:
        return spokes >= n;
    default:
        return false;
    }
}

// The spoke's vertex next to the node.
const Point* featurePointNextVertex(const TopoArc* arc, const TopoNode* node)
{
    const LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
    // Below two points there is no neighbour to aim at, and count - 2 would wrap around because
    // the count is unsigned.
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    const std::uint64_t count = line->getPointsCount();
    // The arc may run away from the node or towards it. If its first point is the node, the
    // neighbour is point 1; otherwise the arc is taken to end at the node and the neighbour is the
    // last but one.
    if (line->getPoint(0) == node->getPoint())
        return &line->getPoint(1);
    return &line->getPoint(count - 2);
}

double featurePointAzimuth(const Point& from, const Point& to)
{
    return GeometryAlgorithm::cacOrientationAngle(from, to, GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace

DataFeaturePoint::DataFeaturePoint() : m_kernel(LineStringFeaturePoint::create()) {}

DataFeaturePoint::~DataFeaturePoint() = default;

// Returns null if memory, the kernel or the spatial check is lacking. The other methods use
// m_kernel without a test, so objects should come from here.
DataFeaturePoint* DataFeaturePoint::create()
{
    auto* op = new (std::nothrow) DataFeaturePoint();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_frame.getDataSpatialCheck() == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataFeaturePoint::destroy(DataFeaturePoint*& op)
{
    delete op;
    op = nullptr;
}

// Clears the kernel, the spatial check and the output and restrict lists. The angle field name,
// the topology connection and the node filter are not touched.
void DataFeaturePoint::reset()
{
    m_kernel->reset();
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->reset(false);
    m_outputs.clear();
    m_restricts.clear();
}

void DataFeaturePoint::addSourceDataStore(DataStore* store)
{
    m_frame.addSourceLayer(store);
}

void DataFeaturePoint::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataFeaturePoint::addRestrictLineDataStore(DataStore* store)
{
    // Nulls are dropped, so a source layer cannot be left without a restrict layer by adding null;
    // extractGeometry wants either none or one for each source.
    if (store != nullptr)
        m_restricts.push_back(store);
}

// Each use defines a setter that passes its value to the method of the same name on the spatial
// check. The value is stored there and not here, and it is lost if there is no check.
#define VEL_FEATURE_POINT_READER_SETTER(name, type)                                                            \
    void DataFeaturePoint::name(type value)                                                                    \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_FEATURE_POINT_READER_SETTER(setFuzzyTolerance, double)
VEL_FEATURE_POINT_READER_SETTER(setIntersectionEpsilon, double)
VEL_FEATURE_POINT_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_FEATURE_POINT_READER_SETTER(setTesselationMode, bool)
VEL_FEATURE_POINT_READER_SETTER(setPrecision, int)
#undef VEL_FEATURE_POINT_READER_SETTER

#define VEL_FEATURE_POINT_KERNEL_SETTER(name, type)                                                            \
    void DataFeaturePoint::name(type value) { m_kernel->name(value); }
VEL_FEATURE_POINT_KERNEL_SETTER(setAngleReference, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setAngleEpsilon, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setLengthEpsilon, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setCollinearAngleEpsilon, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setRedundancyVertexEpsilon, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setFeaturePointSampleLength, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setCatchBuffer, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setSimplifyEpsilon, double)
VEL_FEATURE_POINT_KERNEL_SETTER(setLengthRestrictStyle, unsigned char)
VEL_FEATURE_POINT_KERNEL_SETTER(setProcessMode, unsigned char)
VEL_FEATURE_POINT_KERNEL_SETTER(setLessAngleEpsilon, bool)
#undef VEL_FEATURE_POINT_KERNEL_SETTER

bool DataFeaturePoint::hasTopology() const
{
    const Algorithm::Topology* topology = m_frame.getTopology();
    // A topology that exists but has neither arcs nor nodes counts as none, which sends extract to
    // the geometry route.
    return topology != nullptr && (topology->getTopoArcsSize() > 0 || topology->getTopoNodesSize() > 0);
}

// Tries the import first if a connection is set, and otherwise builds from the source layers. An
// existing topology is kept, so a second call changes nothing.
void DataFeaturePoint::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr || hasTopology())
        return;
    if (!m_topoConnection.empty()) {
        check->setImportTopoConnectionString(m_topoConnection.c_str());
        if (check->importTopology() && check->getTopology() != nullptr) {
            // The parameters are taken from the check, adjusted and put on the imported topology,
            // which was not made with the settings used for a build further down.
            Algorithm::TopologyParameters parameters = check->getTopologyParameters();
            parameters.memoryLinkFIDs = true;
            parameters.linkArcStyle = kFeaturePointLinkArcStyle;
            parameters.splitArcCheckDuplicate = false;
            check->getTopology()->setParameters(parameters);
            // Set on the check too, so that it agrees with the parameters just given to the
            // topology.
            check->setSplitArcCheckDuplicate(false);
            return;
        }
        check->setImportTopoConnectionString("");
    }
    // These settings steer the build and therefore have to precede buildTopology.
    check->setMemeoryLinkFIDs(true);
    check->setLinkArcStyle(kFeaturePointLinkArcStyle);
    check->setTopoProcessType(kFeaturePointProcessType);
    // An error already recorded is kept. As this method returns nothing, the caller learns of the
    // failure from LastError, and must look before calling extract, which clears it.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
}

bool DataFeaturePoint::extract()
{
    LastError::clear();
    if (m_frame.getOriginDataStoreCount() == 0)
        return LastError::fail(kFeaturePointStep, "no source layer was given");
    if (m_outputs.empty())
        return LastError::fail(kFeaturePointStep, "no output layer was given");
    // The topology is not built on demand: without an earlier buildTopology the lines are handled
    // one by one, and nodes between them play no part.
    if (!hasTopology())
        return extractGeometry();
    return extractTopology();
}

// Adds the points of all nodes whose number of spokes passes the filter. A node can give several
// points at the same place that differ only in angle; points and angles always grow together.
void DataFeaturePoint::appendNodePoints(Algorithm::Topology* topology, std::size_t spokeArcSize,
                                        std::uint8_t filter, unsigned char processMode, OrientedPoints& out)
{
    if (topology == nullptr)
        return;
    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        const std::size_t spokes = node->getArcSpokeSize();
        // Nodes without spokes have no direction, so they are left out even where the filter, such
        // as fewer than n, would accept them.
        if (spokes == 0 || !featurePointNodeAccepted(spokes, spokeArcSize, filter))
            continue;
        const Point& at = node->getPoint();
        // At a free end the only direction is along the arc, away from the node. It is put out
        // whatever the process mode says.
        if (spokes == 1) {
            if (const Point* next = featurePointNextVertex(node->getSpoke(0), node)) {
                out.points.push_back(at);
                out.angles.push_back(featurePointAzimuth(at, *next));
            }
            continue;
        }
        // Sectors lie between neighbours, so the spokes must be in order of angle before the
        // directions are read. Two spokes form the same two sectors in either order, so sorting is
        // not needed for them.
        if (spokes > 2)
            Algorithm::TopologyUtil::sortArcSpokesByAngle(node);
        std::vector<double> directions;
        for (std::size_t i = 0; i < spokes; ++i) {
            const Point* next = featurePointNextVertex(node->getSpoke(i), node);
            // A spoke without a usable neighbour still takes a slot, with direction 0, so that
            // directions keeps one entry for each spoke and the index i stays valid below.
            directions.push_back(next != nullptr ? featurePointAzimuth(at, *next) : 0.0);
        }
        if ((processMode & kFeaturePointSectorBits) != 0)
            for (std::size_t i = 0; i < spokes; ++i) {
                const double a1 = directions[i];
                // The last spoke is paired with the first, and the full turn is added where that
                // step passes zero. From 350 to 30 degrees the difference is -320, so the turn is
                // 40.
                double turn = directions[(i + 1) % spokes] - a1;
                if (turn < 0)
                    turn += kFeaturePointTwoPi;
                // Half the turn is added to the first spoke and the sum is brought below a full
                // turn: 350 + 20 = 370 degrees becomes 10.
                double bisector = a1 + turn / 2;
                if (bisector >= kFeaturePointTwoPi)
                    bisector -= kFeaturePointTwoPi;
                out.points.push_back(at);
                out.angles.push_back(bisector);
            }
        // Independent of the sector bits. If both kinds are asked for, a node with three spokes
        // gives three bisectors and three spoke directions, six points in all.
        if ((processMode & LineStringFeaturePoint::kSegmentDirs) != 0)
            for (double direction : directions) {
                out.points.push_back(at);
                out.angles.push_back(direction);
            }
    }
}

// Collects the points of all arcs and nodes first and writes them afterwards to the first output
// layer that is not null; further outputs are not used.
bool DataFeaturePoint::extractTopology()
{
    DataStore* output = nullptr;
    std::size_t outputAt = 0;
    for (std::size_t i = 0; i < m_outputs.size() && output == nullptr; ++i)
        if (m_outputs[i] != nullptr) {
            output = m_outputs[i];
            outputAt = i;
        }
    if (output == nullptr)
        return LastError::fail(kFeaturePointStep, "no output layer was given");

    // The attributes every point carries: the first feature of the last
    // source that is there; the others read are released at once.
    std::unique_ptr<Feature, void (*)(Feature*)> values(nullptr, Feature::DestroyFeature);
    DataStore* last = nullptr;
    for (DataStore* source : m_frame.getOriginDataStores()) {
        if (source == nullptr)
            continue;
        last = source;
        source->ResetReading();
        // reset releases the feature of the source before. If the last source is empty, values
        // ends up null and the run fails below, even if earlier sources had features.
        values.reset(source->GetNextFeature());
        // Rewound again so that a later reader of this source does not start at its second
        // feature.
        source->ResetReading();
    }
    if (values == nullptr)
        return LastError::fail(kFeaturePointStep, "the source layer " + operatorLayerName(last)
                                                      + " has no feature to take the point attributes from");

    Algorithm::Topology* topology = m_frame.getTopology();
    OrientedPoints points;
    // With m_onlyTopoNode the arcs are passed over and only the node points below are written.
    if (!m_onlyTopoNode)
        for (TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr || arc->getLineString() == nullptr)
                continue;
            m_kernel->setOriginalLine(arc->getLineString());
            // A line of fewer than three vertices has no feature points.
            if (m_kernel->process())
                for (std::size_t k = 0; k < m_kernel->getResultPoints().size()
                                        && k < m_kernel->getResultPointAngles().size();
                     ++k) {
                    points.points.push_back(m_kernel->getResultPoints()[k]);
                    points.angles.push_back(m_kernel->getResultPointAngles()[k]);
                }
            // Comes after the results are copied, since they are read from the kernel. The process
            // mode has to survive this call: the next arc and appendNodePoints both depend on it.
            m_kernel->reset();
        }
    appendNodePoints(topology, m_spokeArcSize, m_spokeArcSizeMode, m_kernel->getProcessMode(), points);

    PointAngleField field;
    if (!field.prepare(output, m_angleField.c_str(), nullptr))
        return false;
    // No list was passed to prepare here, so the store it left in output is put back into its slot
    // by hand.
    m_outputs[outputAt] = output;
    DataOperatorFrame frame;
    frame.beginWrite(output);
    // Every point carries the attributes of the one feature in values, whichever arc or node it
    // came from.
    return writePoints(output, field, *values, points);
}

bool DataFeaturePoint::extractGeometry()
{
    const StoreCoreVectorT<DataStore*> sources = m_frame.getOriginDataStores();
    // Checked before the loop, which reads m_restricts[k] with the source's index.
    if (!m_restricts.empty() && m_restricts.size() != sources.size())
        return LastError::fail(kFeaturePointStep, std::to_string(m_restricts.size()) + " restrict line layers for "
                                                      + std::to_string(sources.size()) + " source layers");
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (sources[k] == nullptr)
            continue;
        // Surplus sources share the last output: with three sources and two outputs they go to
        // outputs 0, 1 and 1.
        const std::size_t outputAt = k < m_outputs.size() ? k : m_outputs.size() - 1;
        // The output is passed as an index and not as a pointer, so each call reads the store that
        // is in the list at that moment.
        if (!extractStore(sources[k], m_restricts.empty() ? nullptr : m_restricts[k], outputAt)) {
            LastError::addContext(kFeaturePointStep, "source layer " + operatorLayerName(sources[k]));
            return false;
        }
    }
    return true;
}

bool DataFeaturePoint::extractStore(DataStore* source, DataStore* restrict, std::size_t outputAt)
{
    DataStore* output = m_outputs[outputAt];
    // A null output skips the source and counts as success.
    if (output == nullptr)
        return true;
    PointAngleField field;
    // The output list is handed over here, unlike in extractTopology, because several sources may
    // share an output and must see the same store.
    if (!field.prepare(output, m_angleField.c_str(), &m_outputs))
        return false;
    DataOperatorFrame frame;
    frame.beginWrite(output);
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> features;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, features))
        for (Feature* feature : features) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<LineString*> parts;
            Algorithm::GeometryUtil::getLineString(feature->GetGeometry(), parts);
            for (LineString* part : parts) {
                OrientedPoints points;
                linePartPoints(part, restrict, points);
                // Written part by part, so a multi-part line gives the points of each part in
                // turn, all with the attributes of its own feature.
                if (!writePoints(output, field, *feature, points))
                    return false;
            }
        }
    return true;
}

// Fills out with the feature points of one line. If restrict lines meet it, their ends are given
// to the kernel to work with; a null restrict layer or one without matches leads to the plain run.
void DataFeaturePoint::linePartPoints(LineString* part, DataStore* restrict, OrientedPoints& out)
{
    m_kernel->setOriginalLine(part);
    Geometries::GeoVectorT<Point> snaps;
    if (restrict != nullptr) {
        StoreCoreVectorT<int> fids =
            StoreTools::DataStoreFilter::spatialFilterQuery(restrict, part, StoreCore::SpatialOperations_Intersects,
                                                            false);
        OperatorFetchedFeatures fetched;
        if (!fids.empty())
            restrict->GetFeature(fids, fetched.list);
        for (Feature* line : fetched.list) {
            if (line == nullptr || line->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const LineString*> lines;
            Algorithm::GeometryUtil::getLineString(line->GetGeometry(), lines);
            for (const LineString* l : lines)
                if (l->getPointsCount() > 0) {
                    // Both ends of each matching line are taken, including an end that lies away
                    // from this part; no distance is tested here.
                    snaps.push_back(l->getPoint(0));
                    snaps.push_back(l->getPoint(l->getPointsCount() - 1));
                }
        }
    }
    bool ok = false;
    if (!snaps.empty()) {
        // The kernel needs the snap points before processFeaturePoints, and the line itself was
        // already set at the top.
        m_kernel->setSrsFeaturePoints(snaps);
        ok = m_kernel->processFeaturePoints();
    } else {
        ok = m_kernel->process();
    }
    if (ok) {
        // The middle points replace the feature points in the output; they are not added to them.
        // Points and angles must come from the same pair of lists.
        const bool middle = (m_kernel->getProcessMode() & LineStringFeaturePoint::kMiddlePoints) != 0;
        const auto& points = middle ? m_kernel->getMiddlePoints() : m_kernel->getResultPoints();
        const auto& angles = middle ? m_kernel->getMiddleAngles() : m_kernel->getResultPointAngles();
        // The loop stops at the shorter list, so no point goes out without an angle.
        for (std::size_t k = 0; k < points.size() && k < angles.size(); ++k) {
            out.points.push_back(points[k]);
            out.angles.push_back(angles[k]);
        }
    }
    // Reached after a failed run as well, so that nothing of this line, its snap points included,
    // is carried into the next. The lists above are references into the kernel and must not be
    // used after it.
    m_kernel->reset();
}

// Relies on angles being at least as long as points, which holds because the code above adds to
// both together. The first failed write ends the loop, and points already written are not taken
// back here.
bool DataFeaturePoint::writePoints(DataStore* output, const PointAngleField& field, const Feature& values,
                                   const OrientedPoints& points)
{
    for (std::size_t i = 0; i < points.points.size(); ++i) {
        // The stored angle is converted according to m_angle only at this stage; until then both
        // routes keep the kernel's and the nodes' angles as they were computed.
        const double value = pointAngleValue(points.angles[i], m_angle);
        const Point& at = points.points[i];
        if (!writeFeatureCopy(output, values, &at, kFeaturePointStep,
                              [&field, value](Feature& copy) { field.write(copy, value); }))
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
