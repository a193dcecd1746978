/*
 * Joins the loose ends of same-named lines by tracing link lines along outline lines, and stores
 * the links as features. The source, target and destination layers and the name field must be set
 * before process2 runs. It first copies the target layers' lines as outlines, buffers them into a
 * search area and groups source features by the names found there. Each group then gets its own
 * temporary topology, whose loose ends are snapped to one outline and joined by pieces of it.
 * Links leave as copies, because the topology is destroyed before the export step inserts them.
 */
#include <CartoOps/polygoncut/PolygonLineFind.h>

#include "../OwnedGeometries.h"
#include "../../common/SchemaText.h"
#include "../../polygonselect/SelectionRules.h"
#include "../../support/StoreHelpers.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <IO/StringConvert.h>
#include <RefineKernel/TopologyVerify/DiagnosticText.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <new>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

constexpr const char* kLinkOperation = "named line linking";
// Node, arc and face clean-up of one name's lines, without faces.
constexpr std::uint16_t kLinkLineSteps = 63;
constexpr double kLinkInsertRebuildRatio = 0.2;

// Lets unique_ptr hand the topology back through its own destroy function, so that each name's
// topology is released on every way out of the loop body.
struct LinkTopologyRelease {
    void operator()(Topology* topology) const { Topology::destroyTopology(topology); }
};

// A dangling end snapped onto the chosen outline line.
struct LinkEnd {
    bool atStart = false;
    // Index into the walk's own list of usable arcs, not into the topology's arc list, which can
    // hold arcs that were skipped.
    std::size_t arc = 0;
    int segment = 0;
    Point snapped;
    // Orders ends that fall on the same outline segment: the squared distance from the loose end
    // to the segment's first vertex.
    double key = 0.0;
};

// Leaves out the square root, so a caller must compare the result with a squared limit.
double linkSquaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// A text of the store's code page as UTF-8 (unchanged for a UTF-8 store).
std::string linkToUtf8(const std::string& text, bool utf8Store)
{
    if (utf8Store || text.empty())
        return text;
    // A failed conversion yields an empty text, which the caller then treats like a feature
    // without a name.
    char* converted = IO::StringConvert::convertAscii_To_UTF8(text.c_str());
    std::string result = converted != nullptr ? converted : "";
    IO::StringConvert::freeString(converted);
    return result;
}

// Skips a point that coincides exactly with the last one. An end already lying on the outline, or
// the shared first and last vertex of a ring, thus adds no zero-length segment.
void linkAppend(LineString& line, const Point& point)
{
    if (line.getPointsCount() == 0 || linkSquaredDistance(line.getEnd(), point) > 0.0)
        line.appendPoint(point);
}

} // namespace

PolygonLineFind* PolygonLineFind::create()
{
    // Gives null instead of throwing when memory runs out, so the caller has to check the result.
    return new (std::nothrow) PolygonLineFind();
}

void PolygonLineFind::destroy(PolygonLineFind*& find)
{
    // The pointer is taken by reference and set to null, so calling this a second time with the
    // same variable does nothing.
    delete find;
    find = nullptr;
}

void PolygonLineFind::addSrsDataStores(StoreCore::DataStore* store)
{
    // Null stores are dropped here, and the position in this list becomes the source index that
    // feature references carry. The list must therefore stay unchanged while a run is under way.
    if (store != nullptr)
        m_sources.push_back(store);
}

void PolygonLineFind::addTarDataStores(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_targets.push_back(store);
}

void PolygonLineFind::setDstDataStores(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_destination = store;
}

bool PolygonLineFind::process2()
{
    m_diagnostics.clear();
    if (m_nameField.empty())
        return StoreCore::LastError::fail(kLinkOperation, "needs a name field");
    if (m_destination == nullptr)
        return StoreCore::LastError::fail(kLinkOperation, "needs a destination layer");
    // Declared here because both steps need them: the first fills the outlines, and the second
    // keeps pointers into them while it traces links.
    OwnedGeometries outlines;
    NameGroups groups;
    if (!cacOutlineBufferSel(outlines.items, groups))
        return false;
    return cacLinkLines(outlines.items, groups);
}

// Works in two passes. The search area only decides which names take part; the members of each
// name are then fetched by attribute from the whole source layer.
bool PolygonLineFind::cacOutlineBufferSel(GeometryList& outlines, NameGroups& groups)
{
    if (m_targets.size() == 0 || m_sources.size() == 0)
        return StoreCore::LastError::fail(kLinkOperation, "needs source and target layers");
    outlines.clear();
    for (StoreCore::DataStore* target : m_targets) {
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(target);
        reader.resetReading(false);
        StoreCore::StoreCoreVectorT<int> fids;
        while (reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                Geometries::GeoVectorT<const LineString*> lines;
                Algorithm::GeometryUtil::getLineString(static_cast<const Geometry*>(feature->GetGeometry()), lines);
                for (const LineString* line : lines) {
                    // Rings come back as plain lines: the walk reads vertices.
                    LineString* copy = GeometryFactory::createLineString();
                    // Every outline is stored as a plain LineString, which is what makes the
                    // static_cast in linkOutlineArcs valid.
                    copy->appendPoints(line->getPoints());
                    outlines.push_back(copy);
                }
            }
        }
    }
    // One area over all target layers, so a source needs a single spatial query however many
    // outlines there are.
    std::unique_ptr<Geometry, Geometries::GeometryDestroyer> area(cacOverlayGeometry(
        outlines, m_bufferWidth, m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance));
    if (area == nullptr)
        return StoreCore::LastError::fail(kLinkOperation, "the target layers give no search area");
    groups.clear();
    for (std::size_t k = 0; k < m_sources.size(); ++k) {
        StoreCore::DataStore* source = m_sources[k];
        StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
        if (schema == nullptr)
            continue;
        const bool utf8Store = schema->GetStringEncoding() == StoreCore::Encoding_UTF8;
        const std::string field = toSchemaText(m_nameField, schema->GetStringEncoding());
        const int key = field.empty() ? -1 : schema->GetFieldIndex(field.c_str());
        // A source without the name field is passed over rather than failing the run, so layers
        // with differing schemas can be mixed.
        if (key < 0)
            continue;
        StoreCore::StoreCoreVectorT<int> candidates =
            StoreTools::DataStoreFilter::spatialFilterQuery(source, area.get(), StoreCore::SpatialOperations_Intersects, false);
        if (candidates.size() == 0)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
        source->GetFeature(candidates, features);
        // The distinct names as UTF-8, each with its text in the store.
        std::map<std::string, std::string> names;
        for (StoreCore::Feature* feature : features) {
            if (feature == nullptr)
                continue;
            std::string raw;
            if (feature->Attributemap().find(key)) {
                char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(key));
                raw = text != nullptr ? text : "";
                StoreTools::DataStoreStream::freeString(text);
            }
            const std::string name = linkToUtf8(raw, utf8Store);
            // Features with an empty or void name join only when bit 0x1 of the process mode is
            // set. They are added one by one, so only those inside the search area count, and they
            // form one group per void text.
            if (name.empty() || name == m_voidNameContent) {
                if ((m_processMode & 0x1) != 0)
                    groups[name].push_back({static_cast<std::int64_t>(k), feature->FID()});
            } else {
                // The map keeps one entry per name however many features carry it, so each name is
                // queried once per source.
                names.emplace(name, raw);
            }
            StoreCore::Feature::DestroyFeature(feature);
        }
        for (const auto& name : names) {
            // The condition uses the text as the store holds it, since the UTF-8 form might not
            // match in a store with another code page.
            const std::string where = fieldEqualsTextCondition(field, name.second);
            // No geometry is passed, so lines of the name that lie outside the search area are
            // found too. Features found by this query are grouped under the UTF-8 name, which
            // brings sources with different encodings together.
            for (int fid : source->CriteriaQuery(where.c_str(), nullptr, StoreCore::SpatialOperations_Intersects))
                groups[name.first].push_back({static_cast<std::int64_t>(k), fid});
        }
    }
    return true;
}

// Returns a geometry that the caller owns, or null when there is nothing to unite.
Geometry* PolygonLineFind::cacOverlayGeometry(const GeometryList& geometries, double width, double fuzzyTolerance,
    double intersectionEpsilon, double redundancyVertexTolerance)
{
    OwnedGeometries buffers;
    if (width > 0.0) {
        GeometryUtilBufferNormalize buffer;
        buffer.setFuzzyTolerance(fuzzyTolerance);
        buffer.setIntersectionEpsilon(intersectionEpsilon);
        buffer.setRedundancyVertexTolerance(redundancyVertexTolerance);
        for (const Geometry* geometry : geometries)
            if (Geometry* made = buffer.getBuffer(geometry, width))
                buffers.items.push_back(made);
    }
    // The inputs themselves stand in when no buffer was made, for instance with a width of zero.
    const GeometryList& united = buffers.items.size() != 0 ? buffers.items : geometries;
    if (united.size() == 0)
        return nullptr;
    // A single geometry needs no union, but it is cloned because the buffers are released on
    // return while the caller keeps the result.
    if (united.size() == 1)
        return united[0]->clone();
    std::unique_ptr<Geometry, Geometries::GeometryDestroyer> polygons(
        Algorithm::GeometryUtil::getPureGeometry(united, Geometries::GeometryType_Polygon));
    return polygons != nullptr ? GeosBridge::GeometryAlgo::unaryUnion(polygons.get()) : nullptr;
}

bool PolygonLineFind::buildLineTopology(const GeometryList& geometries, Topology* topology) const
{
    if (geometries.size() == 0 || topology == nullptr)
        return false;
    // The tolerances go in before any geometry, so that adding lines and the clean-up after it
    // work with the same values.
    topology->setFuzzyTolerance(m_fuzzyTolerance);
    topology->setIntersectionEpsilon(m_intersectionEpsilon);
    topology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    for (const Geometry* geometry : geometries)
        topology->addGeometry(geometry, 0, 0, 0, -1);
    topology->dealNodeArcTopology(kLinkLineSteps);
    return true;
}

// A link needs two loose ends, so a name with fewer is left alone. Counting stops at the second
// one; a node with a single arc spoke counts as loose.
bool PolygonLineFind::needLinkLines(Topology* topology)
{
    std::size_t ends = 0;
    for (TopoNode* node : topology->getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == 1 && ++ends >= 2)
            return true;
    return false;
}

bool PolygonLineFind::cacLinkLines(GeometryList& outlines, NameGroups& groups)
{
    if (outlines.size() == 0 || groups.empty())
        return StoreCore::LastError::fail(kLinkOperation, "no outline lines or no named lines");
    std::vector<FeatureRef> firsts;
    std::vector<GeometryList> links;
    for (auto& group : groups) {
        std::vector<FeatureRef>& refs = group.second;
        if (refs.empty())
            continue;
        // Sorting brings references to the same source together, which the batching below relies
        // on, and puts duplicates side by side for unique. It also makes the front reference the
        // one with the lowest source index and, within it, the lowest feature id.
        std::sort(refs.begin(), refs.end());
        refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
        OwnedGeometries copies;
        for (std::size_t start = 0; start < refs.size();) {
            std::size_t end = start;
            StoreCore::StoreCoreVectorT<int> fids;
            // Collects one run of equal source indexes, so each source is read once per name.
            // References (0,4), (0,9), (2,1) give a batch of two ids from source 0 and then one
            // from source 2.
            while (end < refs.size() && refs[end].first == refs[start].first)
                fids.push_back(refs[end++].second);
            const std::int64_t k = refs[start].first;
            start = end;
            if (k < 0 || static_cast<std::size_t>(k) >= m_sources.size() || m_sources[k] == nullptr)
                continue;
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
            m_sources[k]->GetFeature(fids, features);
            for (StoreCore::Feature* feature : features) {
                if (feature != nullptr && feature->GetGeometry() != nullptr)
                    copies.items.push_back(feature->GetGeometry()->clone());
                StoreCore::Feature::DestroyFeature(feature);
            }
        }
        std::unique_ptr<Topology, LinkTopologyRelease> topology(Topology::createTopology());
        if (!buildLineTopology(copies.items, topology.get()))
            continue;
        copies.clear();
        GeometryList made;
        // A name that needs no links, or whose ends cannot be linked, adds nothing to the output
        // and does not fail the run.
        if (needLinkLines(topology.get()) && linkOutlineArcs(topology.get(), outlines, made)) {
            // The two lists grow together: entry i of one belongs to entry i of the other. The
            // front feature later lends its attributes to all links of this name.
            firsts.push_back(refs.front());
            links.push_back(made);
        }
    }
    return exportResult(firsts, links);
}

// Returns false, with links untouched, when fewer than two ends reach the chosen outline. True can
// still come with no links if all of them were too long.
bool PolygonLineFind::linkOutlineArcs(Topology* topology, GeometryList& outlines, GeometryList& links)
{
    Geometries::GeoVectorT<LineString*> lines;
    for (Geometry* outline : outlines)
        lines.push_back(static_cast<LineString*>(outline));
    const LineString* chosen = nullptr;
    std::vector<LinkEnd> ends;
    std::vector<TopoArc*> arcs;
    for (std::size_t i = 0; i < topology->getTopoArcs().size(); ++i) {
        TopoArc* arc = topology->getTopoArcs()[i];
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->getPointsCount() < 2)
            continue;
        arcs.push_back(arc);
        for (bool atStart : {true, false}) {
            TopoNode* node = atStart ? arc->getStartNode() : arc->getEndNode();
            // An end whose node has two or more spokes is already connected and needs no link.
            if (node != nullptr && node->getArcSpokeSize() >= 2)
                continue;
            const Point& at = atStart ? arc->getLineString()->getStart() : arc->getLineString()->getEnd();
            Point nearest;
            LineString* nearestLine = nullptr;
            if (!LineStringDistance::cacNearestPoint(at, lines, nearest, nearestLine, false) || nearestLine == nullptr)
                continue;
            // The first loose end that finds a nearest outline fixes the outline for the whole
            // name. The walk compares segment numbers, which only make sense within one line, so
            // ends nearest to another outline are skipped.
            if (chosen == nullptr)
                chosen = nearestLine;
            if (nearestLine != chosen || linkSquaredDistance(at, nearest) > m_bufferWidth * m_bufferWidth)
                continue;
            Point hit;
            int segment = -1;
            double along = 0.0;
            // The nearest-point search gives a point and a line but no segment, so this second
            // lookup finds the segment number that the ordering and the vertex walk depend on.
            if (!Algorithm::GeometryAlgorithm::hitOutline(chosen, nearest, m_fuzzyTolerance, &hit, &segment, &along,
                    false, true, true, Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                || segment < 0)
                continue;
            LinkEnd end;
            end.atStart = atStart;
            // The arc was pushed just before its ends are examined, so the last index is its own.
            end.arc = arcs.size() - 1;
            end.segment = segment;
            end.snapped = nearest;
            end.key = linkSquaredDistance(at, chosen->getPoint(static_cast<std::size_t>(segment)));
            ends.push_back(end);
        }
    }
    if (ends.size() < 2)
        return false;
    // Puts the ends in the order in which they are met along the outline, so that neighbours in
    // the list are neighbours on the line.
    std::stable_sort(ends.begin(), ends.end(), [](const LinkEnd& a, const LinkEnd& b) {
        return a.segment != b.segment ? a.segment < b.segment : a.key < b.key;
    });
    // When the first two ends belong to one arc, the first moves to the back, so the walk starts
    // by leaving that arc. Order A, A, B, B becomes A, B, B, A, which links A to B and then B back
    // to A.
    if (ends[0].arc == ends[1].arc)
        std::rotate(ends.begin(), ends.begin() + 1, ends.end());

    auto nodePoint = [&](const LinkEnd& end) -> const Point& {
        const LineString* line = arcs[end.arc]->getLineString();
        return end.atStart ? line->getStart() : line->getEnd();
    };
    OwnedGeometries made;
    const std::size_t n = ends.size();
    const std::size_t lastVertex = chosen->getPointsCount() - 1;
    RefineKernel::DiagnosticText guard;
    std::size_t steps = 0;
    // Here c is the position of the link's far end, and c - 1 that of its near end. Reaching n
    // means the near end is the last in the list and the link wraps round to the first.
    for (std::size_t c = 1; c <= n;) {
        if (++steps > n) {
            guard.print("死循环-%lf,%lf\n", nodePoint(ends[c - 1]).getX(), nodePoint(ends[c - 1]).getY());
            break;
        }
        const LinkEnd& a = ends[c - 1];
        const bool closing = c == n;
        const std::size_t bAt = closing ? 0 : c;
        const LinkEnd& b = ends[bAt];
        LineString* link = GeometryFactory::createLineString();
        linkAppend(*link, nodePoint(a));
        linkAppend(*link, a.snapped);
        auto vertices = [&](std::size_t from, std::size_t to) {
            for (std::size_t v = from; v <= to && v <= lastVertex; ++v)
                linkAppend(*link, chosen->getPoint(v));
        };
        // With a on segment 2 and b on segment 5, vertices 3, 4 and 5 lie between them. If b has
        // the lower segment, the path passes the end of the outline: from 7 to 1 with last vertex
        // 9 it takes 8, 9, 0 and 1.
        if (b.segment >= a.segment) {
            vertices(static_cast<std::size_t>(a.segment) + 1, static_cast<std::size_t>(b.segment));
        } else {
            vertices(static_cast<std::size_t>(a.segment) + 1, lastVertex);
            vertices(0, static_cast<std::size_t>(b.segment));
        }
        linkAppend(*link, b.snapped);
        linkAppend(*link, nodePoint(b));
        // A link traced from one arc's start to another's end is turned round, so that it runs
        // from end to start and continues the direction of the arcs it joins.
        if (a.atStart && !b.atStart)
            link->reverse();
        made.items.push_back(link);
        if (closing || bAt == n - 1)
            break;
        // If the next end belongs to the arc just reached, the walk crosses that arc and goes on
        // from its other side. For A, B, B, C the first link is A to B, c jumps from 1 to 3, and
        // the second link runs from the other B to C.
        c = bAt + 1 + ((bAt + 1 < n && ends[bAt + 1].arc == b.arc) ? 1 : 0);
    }
    m_diagnostics += guard.text;

    // A link longer than the length epsilon is no link.
    Algorithm::AlgorithmVectorT<TopoArc*> linkArcs;
    int id = 0;
    for (Geometry*& geometry : made.items) {
        auto* link = static_cast<LineString*>(geometry);
        if (link->getPointsCount() < 2 || link->getLength() > m_lengthEpsilon)
            continue;
        TopoArc* arc = TopoArc::createArc(link->clone(), true);
        // Layer 1 marks an arc as a link; the later loops use it to tell links from the name's own
        // lines.
        arc->setLayerID(1);
        arc->setID(id++);
        linkArcs.push_back(arc);
    }
    made.clear();
    if (linkArcs.size() == 0)
        return true;
    // The arcs collected earlier and the points read from them are not used past here, as the
    // topology is changed from now on.
    Algorithm::TopoUpdateInfo info = topology->updateInsertArc(linkArcs, false, kLinkInsertRebuildRatio);
    topology->updateArcPostProcess(info);
    // The earlier clean-up built no faces, and they are needed now to find rings that contain
    // links.
    topology->buildTopoPolygon();

    // A ring closed by links loses its longest link.
    std::vector<TopoArc*> marked;
    for (Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        if (face == nullptr)
            continue;
        TopoArc* longest = nullptr;
        double longestLength = -1.0;
        for (TopoArc* arc : face->getTopoArcs()) {
            if (arc == nullptr || arc->getLayerID() != 1 || arc->getLineString() == nullptr)
                continue;
            const double length = arc->getLineString()->getLength();
            // The strict comparison keeps the first of equally long links. In a face with links of
            // length 3 and 8 the one of 8 is marked, which opens the ring and leaves the shorter
            // link.
            if (length > longestLength) {
                longest = arc;
                longestLength = length;
            }
        }
        // One link can border two faces and be the longest in both, so it is marked only once.
        if (longest != nullptr && std::find(marked.begin(), marked.end(), longest) == marked.end())
            marked.push_back(longest);
    }
    if (!marked.empty()) {
        Algorithm::AlgorithmVectorT<TopoArc*> removed;
        for (TopoArc* arc : marked)
            removed.push_back(arc);
        // Deletion waits until all faces have been read, so the loop above does not run over a
        // topology that is being changed.
        topology->updateDeleteArc(removed, true);
    }
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == 1 && arc->getLineString() != nullptr)
            links.push_back(arc->getLineString()->clone());
    return true;
}

bool PolygonLineFind::exportResult(const std::vector<FeatureRef>& features, std::vector<GeometryList>& links)
{
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> output;
    for (std::size_t i = 0; i < features.size() && i < links.size(); ++i) {
        OwnedGeometries owned;
        // Ownership of the links moves here and the caller's list is emptied, so they are released
        // even when the feature cannot be fetched and the loop goes on.
        owned.items = links[i];
        links[i].clear();
        const FeatureRef& ref = features[i];
        if (ref.first < 0 || static_cast<std::size_t>(ref.first) >= m_sources.size())
            continue;
        StoreCore::Feature* feature = m_sources[ref.first]->GetFeature(ref.second);
        if (feature == nullptr)
            continue;
        feature->SetFeatureSchema(m_destination->GetFeatureSchema());
        for (Geometry* link : owned.items) {
            // Each link becomes its own feature: the fetched one serves as a template that keeps
            // its attributes while its geometry is replaced, and a clone of it goes to the output.
            feature->SetGeometry(link->clone(), true);
            StoreCore::Feature* copy = feature->Clone();
            // The destination gives the ids.
            copy->SetFID(-1);
            output.push_back(copy);
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    // Index updates are off during the bulk insert and are switched on again whether or not it
    // succeeds, so a refused insert does not leave the layer with them disabled.
    m_destination->SetUpdateSpatialIndex(false);
    // Having nothing to write counts as success, so a run in which no name needed links does not
    // report an error.
    const bool written = output.size() == 0 || m_destination->InsertFeature(output);
    m_destination->SetUpdateSpatialIndex(true);
    m_destination->ResetReading();
    for (StoreCore::Feature* feature : output)
        StoreCore::Feature::DestroyFeature(feature);
    if (!written)
        return StoreCore::LastError::fail(
            std::string(kLinkOperation) + " destination layer " + selectionLayerName(m_destination), "refused the links");
    return true;
}

} // namespace CartoKernel
} // namespace Vel
