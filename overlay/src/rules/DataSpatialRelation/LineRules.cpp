// The rules on lines: self-intersection and self-overlap, multi-part
// geometries, the one-layer pair rules, dangles and pseudo nodes.

#include "RuleSupport.h"

#include <OverlayOps/topology/DataStoreTopo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::LineSegment;
using Geometries::LineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using namespace SpatialRules;

namespace {

const Geometries::GeometryType kRuleLineType = Geometries::GeometryType_LineString;

// Line layers of the one-layer rules: null, schema-less and wrongly typed
// layers give no list.
bool usableRuleLineLayer(char*& error, DataStore* lines)
{
    return checkLayer(error, lines, kRuleLineType, kTestedPrefix) == LayerCheck::Usable;
}

// Every line of the layer as arcs (ids the FIDs), split where they cross
// themselves and each other; nothing snapped, fitted or merged.
RuleTopologyPtr splitRuleLineTopology(DataStore* lines)
{
    // A null topology is passed on, and the callers answer it with an empty list.
    RuleTopologyPtr topology(Algorithm::Topology::createTopology());
    if (!topology)
        return topology;
    DataStoreTopo::insertTopologyData(topology.get(), lines, FidList(), StoreCore::StoreCoreVectorT<const char*>(), -1,
                                      0, nullptr);
    topology->setFuzzyTolerance(0.0);
    topology->setIntersectionEpsilon(1e-9);
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    return topology;
}

// Inserts the feature into the written layer with that layer's schema and
// a new FID. The first refusal's reason is kept in LastError (refused set).
void insertRuleCopy(DataStore* output, Feature& feature, bool& refused)
{
    // The caller's feature itself is changed, both schema and FID, so anything that needs the
    // original FID must read it before this call. It is saved here for the error message.
    feature.SetFeatureSchema(output->GetFeatureSchema());
    const int source = feature.FID();
    feature.SetFID(-1);
    // Once one insert has been refused, later features are still tried, but their failures no
    // longer touch LastError.
    if (output->InsertFeature(&feature) >= 0 || refused)
        return;
    refused = true;
    const std::string what = "writing self-intersecting feature " + std::to_string(source);
    // A reason already present is extended with the feature concerned; otherwise a general one is
    // set.
    if (LastError::has())
        LastError::addContext(what);
    else
        LastError::set(what, "the output layer refused it");
}

} // namespace

// ---- Self-intersection -----------------------------------------------------------------

bool DataSpatialRelation::lineSelfIntersect(const Geometry* geometry, double tolerance, double epsilon)
{
    if (geometry == nullptr)
        return false;
    Geometries::GeoVectorT<const LineString*> parts;
    GeometryAlgorithm::geometry2LineStringAryConst(geometry, parts);
    // Each part is tested on its own, and the first one that meets itself settles the answer. Two
    // parts of one geometry crossing each other do not count.
    for (const LineString* part : parts) {
        if (part != nullptr
            && GeometryAlgorithm::isLineStringSelfIntersect(part, tolerance, epsilon, 4, GeometryAlgorithm::GeoALG_ZERO))
            return true;
    }
    return false;
}

// Only collects FIDs; nothing is written. A null store gives an empty list.
FidList DataSpatialRelation::lineSelfIntersect(DataStore* store, double tolerance, double epsilon)
{
    std::vector<int> found;
    if (store == nullptr)
        return FidList();
    readLayer(store, false, false, [&](Feature& feature) {
        if (lineSelfIntersect(feature.GetGeometry(), tolerance, epsilon))
            found.push_back(feature.FID());
    });
    return toFidList(found);
}

FidList DataSpatialRelation::lineSelfIntersect(DataStore* tested, DataStore* output, double tolerance,
                                               double epsilon)
{
    // Cleared before anything else, so a reason found afterwards belongs to this call.
    LastError::clear();
    std::vector<int> found;
    if (tested == nullptr || output == nullptr)
        return FidList();
    CartoKernel::PolygonSelftwineProcessor processor;
    bool refused = false;
    // Index updating is off while the copies are inserted and must be switched on again after the
    // reading, or the output layer would be left with it disabled.
    output->SetUpdateSpatialIndex(false);
    readLayer(tested, true, false, [&](Feature& feature) {
        if (!lineSelfIntersect(feature.GetGeometry(), tolerance, epsilon))
            return;
        // Recorded before insertRuleCopy, which sets the feature's FID to -1.
        found.push_back(feature.FID());
        processor.setSourcePolygon(feature.GetGeometry());
        // The processor makes its own judgement here: a geometry it finds self-twined is written
        // in repaired form, any other as it stands. When the repair yields no geometry, the FID is
        // still listed but no copy is written.
        if (processor.isSelftwine()) {
            processor.normalize();
            if (const Geometry* repaired = processor.getResultGeometry()) {
                // The result is cloned because the processor is reset and reused for the next
                // feature, while the feature needs a geometry of its own.
                feature.SetGeometry(repaired->clone(), true);
                insertRuleCopy(output, feature, refused);
            }
        } else {
            insertRuleCopy(output, feature, refused);
        }
        processor.reset();
    });
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return toFidList(found);
}

// ---- Self-overlap --------------------------------------------------------------------------

bool DataSpatialRelation::lineSelfOverlap(const LineString* line)
{
    // With three points there are only two segments, and they are neighbours. Four points give the
    // first pair that can be compared, segments 1 and 3.
    if (line == nullptr || line->getPointsCount() < 4)
        return false;
    const size_t count = line->getPointsCount();
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<size_t> ids;
    std::vector<LineSegment> segments;
    rects.reserve(count - 1);
    // Segment k runs from point k-1 to point k, so the ids start at 1 while rects and segments are
    // indexed from 0. That is why they are read with i - 1 and k - 1 below.
    for (size_t k = 1; k < count; ++k) {
        const Geometries::Point& a = line->getPoint(k - 1);
        const Geometries::Point& b = line->getPoint(k);
        // Minimum and maximum are taken per axis, so the box is valid whichever way the segment
        // runs.
        rects.push_back(Algorithm::RTreeRect{{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())},
                                             {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())}});
        ids.push_back(k);
        segments.emplace_back(a, b);
    }
    // The tree limits the exact comparison to segments whose boxes meet, instead of trying every
    // pair.
    Algorithm::RTree<size_t> tree;
    tree.bulkLoad(rects, ids);
    std::vector<size_t> hits;
    for (size_t i = 1; i < count; ++i) {
        hits.clear();
        tree.searchRect(rects[i - 1].m_min, rects[i - 1].m_max, hits);
        for (size_t k : hits) {
            // Neighbours share a vertex and are never compared.
            if (k == i || k + 1 == i || k == i + 1)
                continue;
            const LineSegment::IntersectionInfo info
                = LineSegment::IntersectionWithInformation(segments[i - 1], segments[k - 1], 0.0, 1e-10, 1);
            // Only a shared stretch counts; crossing or touching at a point does not. In (0,0),
            // (10,0), (10,5), (8,0), (2,0), segments 1 and 4 both lie on y = 0 and share x from 2
            // to 8, so the line is reported, while segment 3 merely touches segment 1 at (8,0).
            if (info.first.first == LineSegment::CollinearOverlap && info.first.second == LineSegment::CollinearOverlap)
                return true;
        }
    }
    return false;
}

// Breaks the geometry into its lines and tests each separately, so an overlap between two
// different parts is not found. Null gives false.
bool DataSpatialRelation::lineSelfOverlap(const Geometry* geometry)
{
    if (geometry == nullptr)
        return false;
    Geometries::GeoVectorT<const LineString*> parts;
    GeometryAlgorithm::geometry2LineStringAryConst(geometry, parts);
    for (const LineString* part : parts) {
        if (lineSelfOverlap(part))
            return true;
    }
    return false;
}

FidList DataSpatialRelation::lineSelfOverlap(DataStore* store)
{
    std::vector<int> found;
    if (store == nullptr)
        return FidList();
    readLayer(store, true, false, [&](Feature& feature) {
        if (lineSelfOverlap(feature.GetGeometry()))
            found.push_back(feature.FID());
    });
    return toFidList(found);
}

// ---- Multi-part geometries ------------------------------------------------------------------

FidList DataSpatialRelation::singleGeometry(DataStore* store)
{
    std::vector<int> found;
    if (store == nullptr)
        return FidList();
    readLayer(store, false, false, [&](Feature& feature) {
        // Decided by the geometry type alone, not by the number of parts: a multi-line holding a
        // single line is listed too.
        switch (feature.GetGeometry()->getGeometryType()) {
        case Geometries::GeometryType_MultiPoint:
        case Geometries::GeometryType_MultiLineString:
        case Geometries::GeometryType_MultiPolygon:
        case Geometries::GeometryType_GeometryCollection:
        case Geometries::GeometryType_MultiPointZ:
        case Geometries::GeometryType_MultiLineStringZ:
        case Geometries::GeometryType_MultiPolygonZ: found.push_back(feature.FID()); break;
        default: break;
        }
    });
    return toFidList(found);
}

// Narrower than singleGeometry: only the three plain multi types are listed, not collections or
// the Z types. The error argument is left untouched.
FidList DataSpatialRelation::lineStr_beSinglePart(char*&, DataStore* store)
{
    std::vector<int> found;
    if (store == nullptr)
        return FidList();
    FidList all = StoreTools::DataStoreFilter::attributeFilterQuery(store, nullptr);
    readBlocks(store, &all, [&](int fid, Feature& feature) {
        const int type = feature.GetGeometry()->getGeometryType();
        if (type == Geometries::GeometryType_MultiPoint || type == Geometries::GeometryType_MultiLineString
            || type == Geometries::GeometryType_MultiPolygon)
            found.push_back(fid);
        return true;
    });
    return toFidList(found);
}

FidList DataSpatialRelation::lineStr_noSelfOverlap(char*&, DataStore* store) { return lineSelfOverlap(store); }

// Fixes the tolerance at 0 and the epsilon at 1e-10. As in lineStr_noSelfOverlap, the error
// argument is not set, and a null store gives an empty list.
FidList DataSpatialRelation::lineStr_noSelfIntersect(char*&, DataStore* store)
{
    return lineSelfIntersect(store, 0.0, 1e-10);
}

// ---- One-layer pair rules -------------------------------------------------------------------

// The lines that intersect or touch another line of the layer, both of each
// pair: per line, the features meeting it (itself left out).
FidList DataSpatialRelation::lineStr_disjoint_lineStr(char*& error, DataStore* lines)
{
    if (!usableRuleLineLayer(error, lines))
        return FidList();
    std::set<int> found;
    // The geometries are cloned so that they outlast the reading pass; the spatial queries on the
    // same layer start only after it has ended. The whole layer's geometry is therefore in memory
    // at once.
    std::vector<std::pair<int, Geometry*> > features;
    readLayer(lines, false, false, [&](Feature& feature) {
        features.emplace_back(feature.FID(), feature.GetGeometry()->clone());
    });
    for (auto& entry : features) {
        const FidList meeting = StoreTools::DataStoreFilter::spatialFilterQuery(
            lines, entry.second, StoreCore::SpatialOperations_Intersects, true);
        for (int fid : meeting) {
            // Each query adds the other lines, never the one asked about. If 3 and 8 cross, the
            // query for 3 adds 8 and the query for 8 adds 3, and the set keeps each FID once.
            if (fid != entry.first)
                found.insert(fid);
        }
        // Each clone is released as soon as its own query is done.
        Geometries::GeometryFactory::destoryGeometry(entry.second);
    }
    return toFidList(found);
}

// Every unordered pair whose envelopes meet is tested once with
// "FF*F*****": no shared interior point and no end point in the other's
// interior. Each geometry is converted for GEOS once.
FidList DataSpatialRelation::lineStr_notIntersOrTouchInterior_lineStr(char*& error, DataStore* lines)
{
    if (!usableRuleLineLayer(error, lines))
        return FidList();
    struct Entry {
        int fid;
        GeosBridge::PreparedGeometry* prepared;
    };
    std::vector<Entry> entries;
    std::vector<Algorithm::RTreeRect> rects;
    std::vector<size_t> positions;
    // A line with an invalid envelope, or one that cannot be prepared, enters none of the lists
    // and so is never reported.
    readLayer(lines, false, false, [&](Feature& feature) {
        const Geometries::Envelope envelope = feature.GetGeometry()->getEnvelope();
        if (!envelope.isValid())
            return;
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(feature.GetGeometry());
        if (prepared == nullptr)
            return;
        // The three lists grow together, so rects[i] belongs to entries[i], and the id stored in
        // the tree is that same index.
        positions.push_back(entries.size());
        entries.push_back(Entry{feature.FID(), prepared});
        rects.push_back(Algorithm::RTreeRect{{envelope.getMinX(), envelope.getMinY()},
                                             {envelope.getMaxX(), envelope.getMaxY()}});
    });
    Algorithm::RTree<size_t> tree;
    tree.bulkLoad(rects, positions);
    std::set<int> found;
    std::vector<size_t> hits;
    for (size_t i = 0; i < entries.size(); ++i) {
        hits.clear();
        tree.searchRect(rects[i].m_min, rects[i].m_max, hits);
        for (size_t k : hits) {
            // Leaves out the line itself and lets each pair through from one side only: for FIDs 3
            // and 7 the test runs when entry i is 3, whatever the reading order.
            if (entries[k].fid <= entries[i].fid)
                continue;
            // A pair that does not match the pattern breaks the rule, and both lines are reported.
            // Lines joined only at their end points match and pass; an X crossing, or an end
            // resting on the middle of the other line, does not.
            if (!GeosBridge::GeometryPreparedAlgo::preparedrelatePattern(entries[i].prepared, entries[k].prepared,
                                                                         "FF*F*****")) {
                found.insert(entries[i].fid);
                found.insert(entries[k].fid);
            }
        }
    }
    // The prepared geometries are owned here and must last until the final pair has been compared.
    for (Entry& entry : entries)
        GeosBridge::GeometryPreparedAlgo::destroy(entry.prepared);
    return toFidList(found);
}

// ---- Dangles and pseudo nodes ---------------------------------------------------------------

FidList DataSpatialRelation::lineStr_withoutDangles(char*& error, DataStore* lines)
{
    if (!usableRuleLineLayer(error, lines))
        return FidList();
    // Splitting comes first so that a line ending on the middle of another meets it at a node, and
    // ends are judged within the whole network rather than line by line.
    RuleTopologyPtr topology = splitRuleLineTopology(lines);
    std::set<int> found;
    if (!topology)
        return FidList();
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const unsigned char type = CartoKernel::TopoArcDelete::getTopoArcType(arc);
        // An arc may be just one piece of a split line but carries that line's FID, so a line with
        // several such pieces is still listed once.
        if (type == 1 || type == 2)
            found.insert(arc->getID());
    }
    return toFidList(found);
}

// Reports the lines around every node where exactly two arc ends meet. Two lines joined end to end
// are both listed; a junction of three is not, nor is a plain crossing, which has four arcs at its
// node after splitting.
FidList DataSpatialRelation::lineStr_withoutPseudos(char*& error, DataStore* lines)
{
    if (!usableRuleLineLayer(error, lines))
        return FidList();
    RuleTopologyPtr topology = splitRuleLineTopology(lines);
    std::set<int> found;
    if (!topology)
        return FidList();
    for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() != 2)
            continue;
        // The arcs belong to the topology, which is released on return, so only their IDs are
        // kept.
        for (Algorithm::TopoArc* arc : node->getArcSpokes())
            if (arc != nullptr)
                found.insert(arc->getID());
    }
    return toFidList(found);
}

} // namespace OverlayOps
} // namespace Vel
