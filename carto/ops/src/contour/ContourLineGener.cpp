/*
 * Two separate operations that edit one contour layer in place. arrayContours sorts the distinct
 * elevations and writes an index code and intermediate codes in a repeating pattern.
 * insertContourLine builds a topology of the lines, lets GenerLinkSearch pair open ends of equal
 * elevation, and inserts a two-point line across each gap found. Both switch spatial index updates
 * off while writing and on again afterwards. The first reports failure by its result, the second
 * returns nothing and records only a refused insert in LastError.
 */
#include <CartoOps/contour/ContourLineGener.h>

#include "../common/LayerName.h"
#include "ContourClasses.h"
#include "../common/SchemaText.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kGenerCoding = "contour coding";
// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs, pseudo nodes, long-dangle extension, short-dangle removal.
constexpr std::uint16_t kGenerLinkTopologySteps = 255;

struct GenerTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

struct GenerFeatureRelease {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using GenerFeaturePtr = std::unique_ptr<Feature, GenerFeatureRelease>;

// A code text as a value of the code field's type.
StoreCore::Variant generCodeValue(const std::string& code, StoreCore::DataType type)
{
    // A code without a leading number becomes 0 in a numeric field, so one such as "A1" keeps its
    // text only in a field that falls to the default case.
    switch (type) {
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_UInt32:
    case StoreCore::DataType_UInt64:
        return StoreCore::Variant(static_cast<long long>(std::strtoll(code.c_str(), nullptr, 10)));
    case StoreCore::DataType_Double:
    case StoreCore::DataType_Single:
    case StoreCore::DataType_Decimal:
        return StoreCore::Variant(std::strtod(code.c_str(), nullptr));
    default:
        return StoreCore::Variant(code.c_str());
    }
}

double generDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// Twice the signed area of the triangle o-a-b: positive when b lies to the left of the way from o
// to a, 0 when all three are in line. For (0,0), (2,0), (0,3) it is 2 * 3 - 0 * 0 = 6.
double generCross(const Point& o, const Point& a, const Point& b)
{
    return (a.getX() - o.getX()) * (b.getY() - o.getY()) - (a.getY() - o.getY()) * (b.getX() - o.getX());
}

// Whether c lies inside the segment a-b, its ends left out.
bool generInsideSegment(const Point& a, const Point& b, const Point& c)
{
    if (c == a || c == b)
        return false;
    // This tests only the bounding box, which decides correctly once c is known to be in line with
    // a and b. Callers check that with a cross product of 0 first.
    return std::min(a.getX(), b.getX()) <= c.getX() && c.getX() <= std::max(a.getX(), b.getX())
        && std::min(a.getY(), b.getY()) <= c.getY() && c.getY() <= std::max(a.getY(), b.getY());
}

// Whether the link a-b crosses the contour segment c-d: at a point inside
// both, or through a vertex of the contour inside the link (contour
// vertices lie on the grid lines the links run along). Touching at the
// link's ends does not count.
bool generProperlyCross(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // d1 and d2 tell on which side of the contour segment the link's ends lie, d3 and d4 on which
    // side of the link the contour's ends lie.
    const double d1 = generCross(c, d, a);
    const double d2 = generCross(c, d, b);
    const double d3 = generCross(a, b, c);
    const double d4 = generCross(a, b, d);
    // Opposite signs in both pairs mean a true crossing. Link (0,0)-(4,0) and contour (2,-1)-(2,1)
    // give 4 and -4, then -4 and 4.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A contour vertex exactly on the link gives 0 and fails the sign test above. With the same
    // link, a contour starting at (2,0) is caught here, while one starting at (0,0) only touches
    // the end and is let through.
    return (d3 == 0 && generInsideSegment(a, b, c)) || (d4 == 0 && generInsideSegment(a, b, d));
}

using GenerPointKey = std::pair<double, double>;

// Exact coordinates serve as the key, without tolerance, so two points match only when they are
// equal in both values.
GenerPointKey generKey(const Point& point)
{
    return {point.getX(), point.getY()};
}

// The gap search over one built topology. Ends link only between contours
// of one elevation value: the arcs' integer attribute alone would let 100.5
// meet 100.
class GenerLinkSearch {
public:
    // Topology and elevations are held by reference and must outlive the search.
    GenerLinkSearch(Topology& topology, const std::map<int, double>& elevations, double maxDistance, double ratio)
        : m_topology(topology), m_elevations(elevations), m_maxDistance(maxDistance), m_ratio(ratio)
    {
    }

    // The partner point of the open end of the arc, if any.
    bool partner(TopoArc* arc, TopoNode* end, bool mutual, Point& found)
    {
        const Point& at = end->getPoint();
        // The far end of the same arc, needed below to judge which of the two ends a candidate
        // belongs to.
        TopoNode* other = end == arc->getStartNode() ? arc->getEndNode() : arc->getStartNode();
        const double length = arc->getLineString()->getLength();
        // The limit applies to each axis: with a maximum of 10, a node 9 away in both x and y,
        // about 12.7 in all, is still inside the square.
        Geometries::Envelope square(at.getX() - m_maxDistance, at.getY() - m_maxDistance, at.getX() + m_maxDistance,
            at.getY() + m_maxDistance);
        bool any = false;
        double best = 0.0;
        for (TopoNode* candidate : m_topology.searchTopoNodes(square)) {
            if (candidate == nullptr || candidate == end || candidate->getArcSpokeSize() == 0)
                continue;
            // The node's first arc speaks for it in the tests of elevation and closure and in the
            // search back.
            TopoArc* first = candidate->getSpoke(0);
            if (first == nullptr || first->getLineString() == nullptr || !sameElevation(arc, first))
                continue;
            const Point& to = candidate->getPoint();
            const double d = generDistance(at, to);
            // Here the candidate is the arc's own other end, and the link would close the line
            // into a ring. That is allowed only for a gap that is small against the line: with a
            // length of 100 and a ratio of 0.1, a gap of 8 passes and one of 12 does not. The
            // length test also prevents a division by 0.
            if (first == arc && !(length > 0 && d / length <= m_ratio))
                continue;
            if (first->getLineString()->isClosed())
                continue;
            // A candidate at least as near to the arc's other end is left to that end: 6 from here
            // and 5 from there is refused. The test is skipped when the candidate is that other
            // end.
            if (other != nullptr && !(other->getPoint() == to) && d >= generDistance(other->getPoint(), to))
                continue;
            // A link may not run through any contour nearby, whatever its elevation.
            if (crossesNearby(at, to))
                continue;
            if (mutual) {
                Point back;
                // The candidate must choose this end in return. The inner search passes false for
                // mutual, so the recursion stops after one level. If B prefers C to this end, B is
                // dropped and the loop goes on to the other candidates.
                if (!partner(first, candidate, false, back) || !(back == at))
                    continue;
            }
            // Only a strictly nearer candidate replaces the best, so the first one found wins a
            // tie.
            if (!any || d < best) {
                any = true;
                best = d;
                found = to;
            }
        }
        return any;
    }

private:
    bool sameElevation(const TopoArc* a, const TopoArc* b) const
    {
        // The map is keyed by feature id and looked up by arc id, so arcs must carry the id given
        // to addGeometry. An arc missing from the map matches nothing.
        const auto ia = m_elevations.find(a->getID());
        const auto ib = m_elevations.find(b->getID());
        return ia != m_elevations.end() && ib != m_elevations.end() && ia->second == ib->second;
    }

    bool crossesNearby(const Point& a, const Point& b)
    {
        Geometries::Envelope box(std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()),
            std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY()));
        // The box around the link narrows the search to arcs near it; each of their segments is
        // then tested one by one.
        for (TopoArc* arc : m_topology.searchTopoArcs(box)) {
            const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
            if (line == nullptr)
                continue;
            for (std::size_t i = 1; i < line->getPointsCount(); ++i)
                if (generProperlyCross(a, b, line->getPoint(i - 1), line->getPoint(i)))
                    return true;
        }
        return false;
    }

    Topology& m_topology;
    const std::map<int, double>& m_elevations;
    double m_maxDistance;
    double m_ratio;
};

} // namespace

ContourLineGener* ContourLineGener::create()
{
    return new (std::nothrow) ContourLineGener();
}

void ContourLineGener::destroy(ContourLineGener*& gener)
{
    delete gener;
    gener = nullptr;
}

bool ContourLineGener::arrayContours()
{
    if (m_source == nullptr || m_source->GetFeatureSchema() == nullptr)
        return LastError::fail(kGenerCoding, "no contour layer set");
    if (m_elevationField.empty() || m_codeField.empty())
        return LastError::fail(kGenerCoding, "no elevation or code field named");
    if (m_arrayInterval == 0.0)
        return LastError::fail(kGenerCoding, "an interval of 0 codes nothing");
    // A negative count would never advance the walk over the elevations.
    if (m_arrayInterval < 0.0)
        return LastError::fail(kGenerCoding, "the interval must not be negative");
    const StoreCore::FeatureSchema* schema = m_source->GetFeatureSchema();
    const std::string layer = "contour layer " + storeLayerName(m_source);
    const int codeField = schema->GetFieldIndex(toSchemaText(m_codeField, schema->GetStringEncoding()).c_str());
    if (codeField < 0)
        return LastError::fail(layer, "has no field " + m_codeField);
    const StoreCore::Field* field = schema->GetField(static_cast<std::uint64_t>(codeField));
    // When the schema yields no field object, the code is written as text.
    const StoreCore::DataType type = field != nullptr ? field->Datatype() : StoreCore::DataType_String;

    const std::vector<ContourClass> sorted =
        readContourClasses(m_source, toSchemaText(m_elevationField, schema->GetStringEncoding()));
    // Up to this point nothing in the layer has been touched, so every earlier failure leaves it
    // as it was.
    if (sorted.empty())
        return LastError::fail(layer, "holds no values in " + m_elevationField);

    m_source->SetUpdateSpatialIndex(false);
    StoreCoreVectorT<int> all = m_source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCoreVectorT<Feature*> fetched;
    m_source->GetFeature(all, fetched);
    // The map lets each class find its features by id without going back to the store.
    std::map<int, Feature*> byFid;
    for (Feature* feature : fetched)
        if (feature != nullptr)
            byFid[feature->FID()] = feature;

    const StoreCore::Variant indexCode = generCodeValue(m_indexCode, type);
    const StoreCore::Variant intermediateCode = generCodeValue(m_intermediateCode, type);
    // A set, so that a feature listed under more than one class is written once.
    std::set<int> changedFids;
    auto code = [&](std::size_t position, const StoreCore::Variant& value) {
        for (int fid : sorted[position].fids) {
            const auto it = byFid.find(fid);
            if (it == byFid.end())
                continue;
            // This changes only the fetched copy; the layer sees it with UpdateFeature below.
            it->second->ChangeAttribute(codeField, value);
            changedFids.insert(fid);
        }
    };
    // The fraction is cut off: 4.7 leaves four classes between index contours, and 0.5 leaves
    // none, so that every class gets the index code.
    const std::size_t between = static_cast<std::size_t>(m_arrayInterval);
    // The walk counts classes and not metres. With an interval of 4 and elevations 0, 10, ... 100,
    // positions 0, 5 and 10 are index contours, that is 0, 50 and 100. A level absent from the
    // layer shifts the codes after it.
    for (std::size_t m = 0; m < sorted.size(); m += between + 1) {
        code(m, indexCode);
        for (std::size_t k = m + 1; k <= m + between && k < sorted.size(); ++k)
            code(k, intermediateCode);
    }

    // These pointers are borrowed from fetched, which alone frees the features further down.
    StoreCoreVectorT<Feature*> changed;
    for (int fid : changedFids)
        changed.push_back(byFid[fid]);
    // With nothing changed the store is not called, and that counts as success.
    const bool written = changed.empty() || m_source->UpdateFeature(changed);
    m_source->SetUpdateSpatialIndex(true);
    m_source->ResetReading();
    for (Feature* feature : fetched)
        Feature::DestroyFeature(feature);
    if (!written)
        return LastError::fail(layer, "refused the coded contours");
    return true;
}

void ContourLineGener::insertContourLine()
{
    if (m_source == nullptr || m_source->GetFeatureSchema() == nullptr)
        return;
    const StoreCore::FeatureSchema* schema = m_source->GetFeatureSchema();
    const int elevationField =
        schema->GetFieldIndex(toSchemaText(m_elevationField, schema->GetStringEncoding()).c_str());
    if (elevationField < 0)
        return;

    std::unique_ptr<Topology, GenerTopologyRelease> topology(Topology::createTopology());
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    // The fuzzy tolerance also serves as the limit for redundant vertices.
    topology->setRedundancyVertexTolerance(m_fuzzyTolerance);
    std::map<int, double> elevations;
    {
        StoreTools::DataStoreRead reader;
        reader.setDataStore(m_source);
        reader.resetReading(true);
        StoreCoreVectorT<int> ids;
        StoreCoreVectorT<Feature*> block;
        while (reader.getNextBlock(ids, block)) {
            for (Feature* feature : block) {
                if (feature == nullptr || feature->GetGeometry() == nullptr
                    || !feature->Attributemap().find(elevationField))
                    continue;
                const double v = feature->Attributemap().at(elevationField).toDouble();
                // The topology takes a whole number, so a fraction is marked by the layer id:
                // 100.5 becomes attribute 100 in layer 1, and 100 becomes attribute 100 in layer
                // 0. The exact value stays in elevations, which the search compares.
                const auto whole = static_cast<std::int64_t>(v);
                const int layerId = v - static_cast<double>(whole) > 0 ? 1 : 0;
                const Geometries::Geometry* geometry = feature->GetGeometry();
                const Geometries::GeometryType kind = geometry->getGeometryType();
                // Geometries other than lines have no open ends to link and are left out of the
                // topology and the elevation map.
                if (kind != Geometries::GeometryType_LineString && kind != Geometries::GeometryType_LinearRing
                    && kind != Geometries::GeometryType_MultiLineString)
                    continue;
                elevations[feature->FID()] = v;
                topology->addGeometry(geometry, feature->FID(), layerId, static_cast<std::uint64_t>(whole), 0);
            }
        }
        m_source->ResetReading();
    }
    // The search works on the nodes and arcs this step makes, so it must come after the last
    // addGeometry and before any lookup.
    topology->dealNodeArcTopology(kGenerLinkTopologySteps);

    GenerLinkSearch search(*topology, elevations, m_linkMaxDistance, m_linkPercent);
    // Points that already carry a link. Each point takes at most one, and the partner's arc does
    // not produce the same link again in reverse when its turn comes.
    std::set<GenerPointKey> linkEnds;
    std::map<int, std::vector<std::pair<Point, Point>>> links;
    const std::vector<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->isClosed())
            continue;
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()}) {
            if (end == nullptr || linkEnds.count(generKey(end->getPoint())) != 0)
                continue;
            Point found;
            // When the partner found is already taken, the end stays open; the next best candidate
            // is not tried.
            if (!search.partner(arc, end, true, found) || linkEnds.count(generKey(found)) != 0)
                continue;
            // Filed under the id of the arc being walked, since the link will copy the attributes
            // of that feature.
            links[arc->getID()].emplace_back(end->getPoint(), found);
            linkEnds.insert(generKey(end->getPoint()));
            linkEnds.insert(generKey(found));
        }
    }
    if (links.empty())
        return;

    StoreCoreVectorT<Feature*> made;
    for (const auto& entry : links) {
        GenerFeaturePtr source(m_source->GetFeature(entry.first));
        // Links whose feature can no longer be fetched are dropped.
        if (source == nullptr)
            continue;
        for (const auto& link : entry.second) {
            // The clone brings the elevation and other attributes along, so the link belongs to
            // the same contour level.
            Feature* copy = source->CloneWithoutGeometry();
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
            line->appendPoint(link.first);
            line->appendPoint(link.second);
            copy->SetFID(-1);
            copy->SetGeometry(line, true);
            made.push_back(copy);
        }
    }
    m_source->SetUpdateSpatialIndex(false);
    // After a refusal the index and the reading position are still restored and the new features
    // still freed.
    if (!made.empty() && !m_source->InsertFeature(made))
        LastError::fail("contour layer " + storeLayerName(m_source), "refused the gap links");
    m_source->SetUpdateSpatialIndex(true);
    m_source->ResetReading();
    for (Feature* feature : made)
        Feature::DestroyFeature(feature);
}

} // namespace CartoKernel
} // namespace Vel
