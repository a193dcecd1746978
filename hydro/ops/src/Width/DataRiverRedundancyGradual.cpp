/*
 * Gives river arcs without widths a gradual width at both ends, derived from source layers that
 * already carry widths. process() maps the end points of those layers to their values and builds
 * the topology; dealArc() then starts at arcs that flow into such a point and walks upstream,
 * spreading the change in width by length. The results wait in m_arcWidths until the export reads
 * them, while layers with their own widths are copied instead.
 */
#include <HydroOps/Width/DataRiverRedundancyGradual.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSetup.h>

#include <cstdlib>
#include <new>

namespace Vel {
namespace HydroOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

// Features per block of the whole-layer copy of a layer with widths.
constexpr std::uint64_t kGradualCopyBlock = 10240;

// A missing field reads as 0. Text is parsed from the front by strtod, so 12.5m gives 12.5 and abc
// gives 0.
double gradualValueOf(const Feature& feature, int field)
{
    if (!feature.Attributemap().find(field))
        return 0.0;
    const StoreCore::Variant& value = feature.Attributemap().at(field);
    if (value.type() == StoreCore::DataType_String) {
        const char* text = value.toString();
        return text != nullptr ? std::strtod(text, nullptr) : 0.0;
    }
    return value.toDouble();
}

} // namespace

DataRiverRedundancyGradual::DataRiverRedundancyGradual() : m_builder(RiverTopologyBuilder::Made::atConstruction) {}

DataRiverRedundancyGradual::~DataRiverRedundancyGradual() = default;

DataRiverRedundancyGradual* DataRiverRedundancyGradual::create() { return new (std::nothrow) DataRiverRedundancyGradual(); }

void DataRiverRedundancyGradual::destroy(DataRiverRedundancyGradual*& object)
{
    delete object;
    object = nullptr;
}

DataRiverRedundancyGradual* DataRiverRedundancyGradual::clone() const { return create(); }
void DataRiverRedundancyGradual::dispose() { delete this; }

// The position in m_sources matters: buildPointMap() records it and dealArc() compares it with the
// layer ID of the arcs, so the builder must receive the layers in the same order.
void DataRiverRedundancyGradual::addSourceLayer(DataStore* store)
{
    m_sources.push_back(store);
    m_builder.addSource(store);
}

void DataRiverRedundancyGradual::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataRiverRedundancyGradual::addResultLayer(DataStore* store) { m_results.push_back(store); }

void DataRiverRedundancyGradual::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultLayer(store);
}

// This setter and the ones below pass the value straight on and keep no copy, so a call has no
// effect while the builder holds no check object.
void DataRiverRedundancyGradual::setTopoProcessType(int value)
{
    // Going through unsigned keeps a negative value from being sign-extended: with 32-bit ints, -1
    // arrives as 4294967295.
    if (m_builder.get() != nullptr)
        m_builder.get()->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned>(value)));
}

void DataRiverRedundancyGradual::setLinkArcStyle(unsigned char value)
{
    if (m_builder.get() != nullptr)
        m_builder.get()->setLinkArcStyle(value);
}

void DataRiverRedundancyGradual::setMemeoryLinkFIDs(bool value)
{
    if (m_builder.get() != nullptr)
        m_builder.get()->setMemeoryLinkFIDs(value);
}

void DataRiverRedundancyGradual::addNameFields(const char* name)
{
    if (m_builder.get() != nullptr && name != nullptr && *name != '\0')
        m_builder.get()->addNameFields(name);
}

// The width maps are left alone here; the next process() empties them before filling them again.
void DataRiverRedundancyGradual::reset()
{
    m_sources.clear();
    m_results.clear();
    m_builder.reset();
}

void DataRiverRedundancyGradual::buildTopology()
{
    // The arc widths of an earlier build name arcs that are gone.
    m_arcWidths.clear();
    if (m_builder.get() != nullptr)
        m_builder.build();
}

// Collects known widths by position. A line adds its from value at its first point and its to
// value at its last. A point shared by several lines keeps a list, from which largestWidthAt()
// takes the maximum.
void DataRiverRedundancyGradual::buildPointMap()
{
    m_pointWidths.clear();
    m_widthLayers.clear();
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* store = m_sources[i];
        if (store == nullptr || store->GetFeatureSchema() == nullptr)
            continue;
        const std::string fromName = fieldNameIn(store, m_fromField);
        const std::string toName = fieldNameIn(store, m_toField);
        if (fromName.empty() || toName.empty())
            continue;
        const int from = store->GetFeatureSchema()->GetFieldIndex(fromName.c_str());
        const int to = store->GetFeatureSchema()->GetFieldIndex(toName.c_str());
        if (from < 0 || to < 0)
            continue;
        // The layer is marked before its features are read, so it is exported as a layer with
        // widths even if it holds no usable line.
        m_widthLayers.insert(static_cast<int>(i));
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(store);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            for (const Feature* feature : features) {
                const Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_LineString)
                    continue;
                const auto* line = static_cast<const Geometries::LineString*>(geometry);
                if (line->getPointsCount() == 0)
                    continue;
                const Geometries::Point& start = line->getPoint(0);
                const Geometries::Point& end = line->getPoint(line->getPointsCount() - 1);
                m_pointWidths[XY(start.getX(), start.getY())].push_back(gradualValueOf(*feature, from));
                m_pointWidths[XY(end.getX(), end.getY())].push_back(gradualValueOf(*feature, to));
            }
        }
    }
}

// When nothing is known at the point, width is left untouched. Values 3, 8 and 5 at one point give
// 8.
bool DataRiverRedundancyGradual::largestWidthAt(double x, double y, double& width) const
{
    const auto found = m_pointWidths.find(XY(x, y));
    if (found == m_pointWidths.end() || found->second.empty())
        return false;
    width = found->second.front();
    for (double value : found->second)
        if (value > width)
            width = value;
    return true;
}

TopoArc* DataRiverRedundancyGradual::continuation(TopoNode* node, TopoArc* arc) const
{
    return riverContinuation(node, arc);
}

// Gives the downstream width for a walk of the given length. The first entry longer than the walk
// is used, so the table relies on ascending lengths. Between entries (100, 2) and (300, 6), length
// 200 gives 6 - (100 / 200) * 4 = 4.
double DataRiverRedundancyGradual::tableWidth(double length, double junctionWidth) const
{
    for (std::size_t i = 0; i < m_lengthToWidth.size(); ++i) {
        const double li = m_lengthToWidth[i].first;
        const double wi = m_lengthToWidth[i].second;
        if (li <= length)
            continue;
        // Below the first entry the interpolation starts from length 0 and width 0: with (100, 2),
        // length 50 gives 1.
        const double lp = i == 0 ? 0.0 : m_lengthToWidth[i - 1].first;
        const double wp = i == 0 ? 0.0 : m_lengthToWidth[i - 1].second;
        if (lp < li && wp < wi)
            return wi - ((li - length) / (li - lp)) * (wi - wp);
        return wi;
    }
    // Past the end of the table, or with an empty one, the junction width is scaled by length:
    // width 10, length 500 and standard length 2000 give 2.5. From the standard length on, the
    // full junction width applies.
    if (m_riverStandardLength > 0 && length < m_riverStandardLength && junctionWidth > 0)
        return junctionWidth * length / m_riverStandardLength;
    return junctionWidth;
}

// The arcs run upstream from the junction and nodes[i] is the upstream node of arcs[i], so
// nodes.back() is the far end and must exist. If a width is known there, it is paired with the
// junction width as given. Otherwise the far end takes m_fromWidth and the junction end a table
// width held within the two limits.
void DataRiverRedundancyGradual::setWalkWidths(const TopoArcVector& arcs, const std::vector<TopoNode*>& nodes,
                                               double junctionWidth)
{
    double length = 0.0;
    for (const TopoArc* arc : arcs)
        length += arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
    double up = m_fromWidth;
    double down = junctionWidth;
    const Geometries::Point& last = nodes.back()->getPoint();
    if (!largestWidthAt(last.getX(), last.getY(), up)) {
        up = m_fromWidth;
        down = tableWidth(length, junctionWidth);
        if (down < m_fromWidth)
            down = m_fromWidth;
        if (down > m_toWidth)
            down = m_toWidth;
    }
    double downstream = down;
    double running = 0.0;
    for (TopoArc* arc : arcs) {
        running += arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
        // A walk of no length takes the downstream width throughout.
        const double share = length > 0 ? running / length : 0.0;
        // The width changes linearly with the distance from the junction. From 10 down to 2 over
        // arcs of length 30 and 10, the first arc gets (4, 10) and the second (2, 4). Each arc
        // begins with the width the previous one ended on, so there is no step at the joints.
        const double upstream = down - (down - up) * share;
        m_arcWidths.emplace(arc, WidthPair(upstream, downstream));
        downstream = upstream;
    }
}

void DataRiverRedundancyGradual::dealArc()
{
    m_arcWidths.clear();
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr)
        return;
    ArcSet visited;
    ArcSet plain;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() == -1)
            continue;
        // Arcs with their own widths count as visited from the start, so a walk stops on meeting
        // one and does not assign it new values.
        if (m_widthLayers.count(arc->getLayerID()) != 0)
            visited.insert(arc);
        else
            plain.insert(arc);
    }
    if (plain.empty())
        return;
    std::vector<std::pair<TopoArc*, double> > candidates;
    for (TopoArc* arc : plain) {
        // Walks go against the arc direction, so they begin at arcs whose end point, the
        // downstream one, has a known width.
        const Geometries::Point& end = arc->getEndPoint();
        double width = 0.0;
        if (largestWidthAt(end.getX(), end.getY(), width))
            candidates.emplace_back(arc, width);
    }
    for (const auto& candidate : candidates) {
        // An earlier walk may already have passed through this candidate, and the first walk to
        // take an arc settles its widths.
        if (visited.count(candidate.first) != 0)
            continue;
        TopoArcVector walk;
        std::vector<TopoNode*> nodes;
        TopoArc* arc = candidate.first;
        TopoNode* node = arc->getStartNode();
        // Every arc joins the walk once, so the walk ends within the arcs.
        while (arc != nullptr && node != nullptr) {
            walk.push_back(arc);
            nodes.push_back(node);
            visited.insert(arc);
            // The node is stored before this test, so nodes stays as long as walk and its last
            // entry is the upstream end.
            if (node->getArcSpokeSize() < 2)
                break;
            TopoArc* next = continuation(node, arc);
            if (next == nullptr || visited.count(next) != 0)
                break;
            // The far node is worked out from the node just reached, so this has to happen while
            // node still names the joint between the two arcs.
            node = riverFarNode(next, node);
            arc = next;
        }
        if (!walk.empty())
            setWalkWidths(walk, nodes, candidate.second);
    }
}

bool DataRiverRedundancyGradual::exportResultData()
{
    ArcWiseExport job;
    job.subject = "gradual river widths";
    job.topology = m_builder.topology();
    job.sources = &m_sources;
    job.results = &m_results;
    job.fields = {m_fromField, m_toField};
    job.chainFieldTypes = true;
    job.ownLayers = m_widthLayers;
    job.writeOwnLayer = [](int, DataStore* source, DataStore* result) {
        return StoreTools::DataStoreSetup::convertDataStore(source, result, kGradualCopyBlock);
    };
    // An arc that no walk reached gets m_fromWidth at both ends. The order follows job.fields:
    // upstream width first, downstream width second.
    job.values = [this](const TopoArcVector& arcs, std::vector<double>& values) {
        const auto found = m_arcWidths.find(arcs.front());
        const WidthPair widths = found != m_arcWidths.end() ? found->second : WidthPair(m_fromWidth, m_fromWidth);
        values[0] = widths.first;
        values[1] = widths.second;
    };
    return exportArcWise(job);
}

// The order of the steps is fixed. dealArc() needs the point map, the set of width layers and the
// built topology, and buildTopology() clears the arc widths, so it cannot run after dealArc().
bool DataRiverRedundancyGradual::process()
{
    if (m_sources.empty() || m_results.empty() || m_builder.get() == nullptr)
        return StoreCore::LastError::fail("gradual river widths", "a source layer and a result layer are needed");
    buildPointMap();
    buildTopology();
    dealArc();
    return exportResultData();
}

} // namespace HydroOps
} // namespace Vel
