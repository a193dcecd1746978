// Auxiliary roads beside main roads: candidate pairs at junctions, then the
// neighbour and first-order restrictions over the joined road lines.

#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>

#include "RoadAdjustDetail.h"
#include "../RoadShape/StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/line/PartLineParallel.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>
#include <StoreCore/Enumerations.h>

#include <cstddef>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Geometry;
using Geometries::LineString;

namespace {

// The overlay polygon's vertex tolerance, and its sampling step as a share
// of the interval distance.
const double kOverlayTolerance = 0.001;
// With an interval distance of 20 this share gives a sampling step of 10.
const double kOverlayStepShare = 0.5;
// An auxiliary road runs beside its main road for this many intervals.
const double kNeighbourIntervals = 3.0;
const int kAuxiBufferSegments = 16;
const int kAuxiBufferSquareEnds = 3;
const int kAuxiBufferRoundJoins = 1;

// One record of the node test: a spoke's class code and name.
struct SpokeRecord {
    std::uint64_t code;
    int nameId;
};

} // namespace

// The index comes from GeometryRTree::create, so it goes back through the matching destroy and not
// through a plain delete.
void AuxiRoadRecognize::IndexRelease::operator()(CartoKernel::GeometryRTree* index) const
{
    CartoKernel::GeometryRTree::destroy(index);
}

// The angle is held in radians: 30 degrees becomes PI * 30 / 180, about 0.5236.
AuxiRoadRecognize::AuxiRoadRecognize()
    : m_lineIndex(CartoKernel::GeometryRTree::create()),
      m_parallelAngleEpsilon(Mathematics::MathT<double>::PI * 30.0 / 180.0)
{
}

AuxiRoadRecognize::~AuxiRoadRecognize()
{
    // Clearing here empties the index while the joined lines it points to still exist, whatever
    // order the members are then destroyed in.
    clear();
}

AuxiRoadRecognize* AuxiRoadRecognize::create()
{
    return new AuxiRoadRecognize();
}

// The pointer is taken by reference so that the caller's own variable ends up null; a null object
// passes through harmlessly.
void AuxiRoadRecognize::destroy(AuxiRoadRecognize*& object)
{
    delete object;
    object = nullptr;
}

// The order of the two codes matters: the node test looks pairs up as (main, auxiliary), and
// accepts one only when the main code is the smaller number.
void AuxiRoadRecognize::addCodePair(std::uint64_t mainCode, std::uint64_t auxiCode)
{
    m_codePairs.insert(std::make_pair(mainCode, auxiCode));
}

// The key is layer and feature id together, the same key the node test builds from a spoke. A
// spoke whose key has no entry here takes no part in that test.
void AuxiRoadRecognize::addFeatureCode(const int& layerId, const int& featureId, std::uint64_t code)
{
    m_featureCodes.insert(std::make_pair(std::make_pair(layerId, featureId), code));
}

// Drops only what a run derives, so recognize can call it first and still find its inputs in
// place.
void AuxiRoadRecognize::clearResults()
{
    m_arcLengths.clear();
    m_auxiPairs.clear();
    // The index holds the lines: it goes first.
    m_lineIndex->clear();
    m_nameIDLines.clear();
}

// Forgets the topology, the arcs and the results but keeps the code pairs and feature codes, so
// the same rules can serve another topology; reset drops those as well.
void AuxiRoadRecognize::clear()
{
    m_blockPolygon = nullptr;
    m_topology = nullptr;
    // The filter is first made in recognize, so it may still be null here.
    if (m_arcFilter)
        m_arcFilter->reset();
    m_srsTopoArcs.clear();
    m_removeArcs.clear();
    clearResults();
}

void AuxiRoadRecognize::reset()
{
    clear();
    m_codePairs.clear();
    m_featureCodes.clear();
}

// ---- Measures ---------------------------------------------------------------------

StrokeEndFamily AuxiRoadRecognize::lengthFamily() const
{
    // The lengths read no rule of a variant.
    StrokeEndOwner owner;
    // The family works on pointers to this object's own state. It is built anew for each measure,
    // so it follows a changed topology or a filter created since the last call.
    owner.topology = m_topology;
    owner.arcFilter = m_arcFilter.get();
    owner.arcLengths = &m_arcLengths;
    return StrokeEndFamily(StrokeEndVariant::BackShape, owner);
}

double AuxiRoadRecognize::cacArcLength(const TopoArc* arc) const
{
    return lengthFamily().cacArcLength(arc);
}

double AuxiRoadRecognize::cacArcsLength(const ArcList& arcs) const
{
    return lengthFamily().cacArcsLength(arcs);
}

double AuxiRoadRecognize::cacArcsLength(const std::vector<TopoArc*>& arcs) const
{
    return lengthFamily().cacArcsLength(arcs);
}

double AuxiRoadRecognize::cacArcsLength(const RoadArcSet& arcs) const
{
    return lengthFamily().cacArcsLength(arcs);
}

double AuxiRoadRecognize::cacNameIDLength(int nameId) const
{
    return lengthFamily().cacNameIDLength(nameId);
}

// Each arc is stored under its bounding rectangle, so a hit in the tree means that the boxes meet,
// not necessarily the lines.
void AuxiRoadRecognize::buildArcRTree(const ArcList& arcs, Algorithm::RTree<TopoArc*>& tree)
{
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const Geometries::Envelope envelope = arc->getEnvelope();
        const double min[2] = {envelope.getMinX(), envelope.getMinY()};
        const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
        tree.insertRect(min, max, arc);
    }
}

// ---- Recognition --------------------------------------------------------------------

bool AuxiRoadRecognize::recognize()
{
    // Written as a negated comparison, the distance test turns away NaN as well as zero and
    // negative values.
    if (m_topology == nullptr || m_srsTopoArcs.empty() || !(m_interValDis > 0.0))
        return false;
    clearResults();
    if (!m_arcFilter)
        m_arcFilter.reset(new TopologyArcFilter());
    m_arcFilter->reset();
    // The arcs and both identity settings have to be in place before buildEntityArcInfo groups the
    // arcs, since arcsOfName later searches those groups by name and layer.
    m_arcFilter->addTopoArc(m_srsTopoArcs);
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->setIdentityWithNameIDRefLayerID(true);
    m_arcFilter->buildEntityArcInfo();
    // Lengths are measured once per run and shared with the length family through its owner; an
    // arc without a line gets no entry.
    for (TopoArc* arc : m_srsTopoArcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_arcLengths[arc] = arc->getLineString()->getLength();

    // The three steps work on the same pair list: the first fills it and builds the lines and the
    // index, the other two only erase from it. When the second step leaves no pair, the third
    // returns false; when the third erases the last one itself, the result is still true, so
    // callers should look at the pairs too.
    if (!cacNodeIncludeAuxiRoad())
        return false;
    if (!cacNeighborRestrict())
        return false;
    return cacFirstOrderNearRestrict();
}

// The filter is asked with a name and a layer at a time, so a road whose arcs lie on several
// layers is gathered by going through all of them.
void AuxiRoadRecognize::arcsOfName(int nameId, ArcList& out) const
{
    const std::size_t layers = m_arcFilter->getLayerCount();
    for (std::size_t i = 0; i < layers; ++i)
        m_arcFilter->searchTopoArcs(nameId, m_arcFilter->getLayerID(i), out);
}

// Null means that the name had no arcs or that they joined to fewer than two points. Both
// restrictions pass over a pair with such a road, which leaves it in the list.
LineString* AuxiRoadRecognize::lineOf(int nameId) const
{
    const auto found = m_nameIDLines.find(nameId);
    return found == m_nameIDLines.end() ? nullptr : found->second.get();
}

bool AuxiRoadRecognize::linkArcsToLineString(LineString* line, const ArcList& arcs)
{
    return RoadAdjustDetail::linkArcsToLine(line, arcs);
}

bool AuxiRoadRecognize::cacNodeIncludeAuxiRoad()
{
    if (m_topology == nullptr)
        return false;
    CodeSet mainCodes;
    CodeSet auxiCodes;
    for (const auto& pair : m_codePairs) {
        mainCodes.insert(pair.first);
        auxiCodes.insert(pair.second);
    }
    // Two roads can meet at several nodes; the set keeps their pair once. It also sorts the pairs
    // by main road, which the buffer reuse in cacNeighborRestrict relies on.
    std::set<NamePair> found;
    std::vector<NamePair> pairs;
    for (TopoNode* node : m_topology->getTopoNodes())
        if (cacNodeIncludeAuxiRoad(node, mainCodes, auxiCodes, pairs))
            found.insert(pairs.begin(), pairs.end());
    m_auxiPairs.assign(found.begin(), found.end());

    RoadNameSet nameIds;
    for (const NamePair& pair : m_auxiPairs) {
        nameIds.insert(pair.first);
        nameIds.insert(pair.second);
    }
    // The index is packed at once: the road lines of the candidates' names,
    // then every other arc on its own.
    Geometries::GeoVectorT<Geometry*> indexed;
    for (int nameId : nameIds) {
        ArcList arcs;
        arcsOfName(nameId, arcs);
        if (arcs.empty())
            continue;
        LinePtr line(Geometries::GeometryFactory::createLineString());
        linkArcsToLineString(line.get(), arcs);
        if (line->getPointsCount() < 2)
            continue;
        // The index gets the bare address before ownership moves into the map. The move does not
        // change that address, so the entry stays valid until clearResults.
        indexed.push_back(line.get());
        m_nameIDLines[nameId] = std::move(line);
    }
    // Arcs of the candidate names are left out because their joined line is already in; otherwise
    // a road would be counted again, arc by arc, when the roads between a pair are counted.
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr && nameIds.count(arc->getNameID()) == 0)
            indexed.push_back(arc->getLineString());
    m_lineIndex->bulkLoad(indexed);
    return !m_auxiPairs.empty();
}

bool AuxiRoadRecognize::cacNodeIncludeAuxiRoad(TopoNode* node, const CodeSet& mainCodes, const CodeSet& auxiCodes,
                                               std::vector<NamePair>& pairs) const
{
    // Emptied first, so that after a false return the caller holds no pairs of an earlier node.
    pairs.clear();
    // Two arcs of the main road and one of the auxiliary road are the least that can form a pair,
    // hence three spokes.
    if (node == nullptr || node->getArcSpokeSize() < 3)
        return false;
    // An arc without a name is no road: all of them together would make one
    // road running everywhere.
    std::vector<SpokeRecord> records;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke->getNameID() == -1)
            continue;
        const auto code = m_featureCodes.find(std::make_pair(spoke->getLayerID(), spoke->getID()));
        if (code != m_featureCodes.end())
            records.push_back(SpokeRecord{code->second, spoke->getNameID()});
    }
    if (records.empty())
        return false;
    std::vector<SpokeRecord> mains;
    std::vector<SpokeRecord> auxis;
    // A code may be main in one pair and auxiliary in another, so a record can enter both lists.
    for (const SpokeRecord& record : records) {
        if (mainCodes.count(record.code) != 0)
            mains.push_back(record);
        if (auxiCodes.count(record.code) != 0)
            auxis.push_back(record);
    }
    if (mains.empty() || auxis.empty())
        return false;
    // Only a main road that runs on through the node (two arcs or more of
    // its name there) can have a branch beside it.
    std::map<int, int> mainArcCounts;
    // For spokes named 7, 7 and 12, with 7 of a main class and 12 of an auxiliary one, the count
    // of 7 is 2 and the pair (7, 12) can follow. With a single spoke of 7 the main road ends here
    // and gives none.
    for (const SpokeRecord& record : mains)
        ++mainArcCounts[record.nameId];
    std::vector<SpokeRecord> runningOn;
    for (const SpokeRecord& record : mains)
        if (mainArcCounts[record.nameId] > 1)
            runningOn.push_back(record);
    if (runningOn.empty())
        return false;

    std::set<NamePair> found;
    // The two class sets were filled separately, so a main and an auxiliary code found here need
    // not belong together; the lookup in m_codePairs confirms the combination.
    for (const SpokeRecord& m : runningOn)
        for (const SpokeRecord& a : auxis)
            if (m.code < a.code && m.nameId != a.nameId && m_codePairs.count(std::make_pair(m.code, a.code)) != 0)
                found.insert(NamePair(m.nameId, a.nameId));
    pairs.assign(found.begin(), found.end());
    return !pairs.empty();
}

bool AuxiRoadRecognize::cacNeighborRestrict()
{
    if (m_auxiPairs.empty() || m_nameIDLines.empty())
        return false;
    CartoKernel::GeometryUtilBufferNormalize bufferBuilder;
    bufferBuilder.setQuadrantSegments(kAuxiBufferSegments);
    bufferBuilder.setEndCapStyle(kAuxiBufferSquareEnds);
    bufferBuilder.setJoinStyle(kAuxiBufferRoundJoins);
    bufferBuilder.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    bufferBuilder.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    bufferBuilder.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
    Algorithm::PolygonSetOperator op;

    // The pairs are walked by main road (they are sorted by it): its buffer
    // serves all of its pairs in a row.
    int bufferedName = 0;
    Algorithm::OwnedGeometry<Geometry> buffer;
    bool buffered = false;
    // Going from the back, an erase shifts only pairs that have already been judged.
    for (std::size_t i = m_auxiPairs.size(); i-- > 0;) {
        const LineString* main = lineOf(m_auxiPairs[i].first);
        const LineString* auxi = lineOf(m_auxiPairs[i].second);
        if (main == nullptr || auxi == nullptr)
            continue;
        // The flag is needed beside the name, because the starting value 0 could itself be a
        // road's name id.
        if (!buffered || bufferedName != m_auxiPairs[i].first) {
            buffer.reset(bufferBuilder.getBuffer(main, m_interValDis));
            bufferedName = m_auxiPairs[i].first;
            buffered = true;
        }
        const RoadAdjustDetail::ClippedLine inside = RoadAdjustDetail::clipLine(op, buffer.get(), auxi);
        // The longest piece decides, not the sum of all pieces: with an interval of 20 one stretch
        // of at least 60 must lie inside, and three stretches of 30 are not enough.
        if (!inside.clipped || !(inside.longest >= kNeighbourIntervals * m_interValDis))
            m_auxiPairs.erase(m_auxiPairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

bool AuxiRoadRecognize::cacFirstOrderNearRestrict()
{
    if (m_auxiPairs.empty() || m_nameIDLines.empty())
        return false;
    Algorithm::PolygonSetOperator op;
    // The same pointer is handed by reference to each overlay call and released once, after the
    // loop.
    Geometries::Polygon* polygon = nullptr;
    for (std::size_t i = m_auxiPairs.size(); i-- > 0;) {
        LineString* main = lineOf(m_auxiPairs[i].first);
        LineString* auxi = lineOf(m_auxiPairs[i].second);
        if (main == nullptr || auxi == nullptr)
            continue;
        const bool overlay = CartoKernel::PartLineParallel::cacOverlayPolygon(
            main, auxi, polygon, kOverlayTolerance, m_interValDis, m_interValDis * kOverlayStepShare,
            m_parallelHitRatio);
        // Without a usable overlay polygon there is no space between the roads to examine, and the
        // pair is dropped.
        if (!overlay || polygon == nullptr || polygon->getExteriorRing() == nullptr ||
            polygon->getExteriorRing()->getPointsCount() == 0) {
            m_auxiPairs.erase(m_auxiPairs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        CartoKernel::GeometryRTree::GeometryList found;
        m_lineIndex->search(polygon, StoreCore::SpatialOperations_Intersects, found, true);
        // The two roads count as they are: they lie on the polygon's rim,
        // where a clipped line keeps little or nothing. Any other road
        // counts when it runs inside for more than an interval; one that
        // only crosses the polygon or touches it does not lie between them.
        std::size_t roads = found.size();
        // With two hits or fewer no third road can be between them, and the clipping is saved.
        if (roads > 2)
            for (std::size_t k = found.size(); k-- > 0;)
                if (found[k] != main && found[k] != auxi &&
                    !(RoadAdjustDetail::clipLine(op, polygon, found[k]).longest > m_interValDis))
                    --roads;
        // With an interval of 20, a side street with 5 inside is taken off the count, 3 becomes 2
        // and the pair stays. A road with 45 inside keeps the count at 3, and the pair goes
        // because another road lies between the two.
        if (roads > 2)
            m_auxiPairs.erase(m_auxiPairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Geometries::GeometryFactory::destoryGeometry(polygon);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
