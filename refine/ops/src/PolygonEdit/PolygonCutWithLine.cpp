/*
 * Cuts the polygons of the origin layers along road lines and sorts the pieces by area into wide
 * and thin layers. process() reads all roads once into a RoadLines object, which serves every
 * origin layer, and sends each polygon part to cutPart(). That method asks RoadLines for the lines
 * meeting the part, cuts with them and passes the pieces to writeSorted(). Parts that no road
 * meets, or for which no cutter can be made, go whole to the no-intersect layer.
 */
#include <RefineOps/PolygonEdit/PolygonCutWithLine.h>

#include <RefineOps/Frame/DataOperatorFrame.h>
#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/index/EnvelopeRTree.h>
#include <CartoKernel/split/PolylineSplitPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Geometries are released through the factory, so unique_ptr needs its own deleter.
struct CutGeometryRelease {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using CutGeometryPtr = std::unique_ptr<Geometry, CutGeometryRelease>;

// Features with the piece geometries for one layer, inserted at once.
bool cutWritePieces(const Feature& source, const std::vector<const Geometry*>& pieces, DataStore* layer)
{
    // A target that was not given counts as success: its pieces are dropped and the run goes on.
    if (layer == nullptr || pieces.empty())
        return true;
    StoreCoreVectorT<Feature*> features;
    for (const Geometry* piece : pieces) {
        Feature* feature = outputCopyOf(source, layer);
        // Each piece is cloned, because the pieces belong to the caller or to a union that is
        // freed later.
        feature->SetGeometry(piece->clone(), true);
        features.push_back(feature);
    }
    return insertAndRelease(layer, features);
}

// The pieces replaced by the single polygons of their union; the union is
// kept alive in holder.
std::vector<const Geometry*> cutMergedPieces(const std::vector<const Geometry*>& pieces, CutGeometryPtr& holder)
{
    // Fewer than two pieces leave nothing to merge, and holder stays empty.
    if (pieces.size() < 2)
        return pieces;
    CartoKernel::PolygonMerge::GeometryList list;
    for (const Geometry* piece : pieces)
        list.push_back(const_cast<Geometry*>(piece));
    // The returned pointers lead into this union, so holder must live until they have been
    // written.
    holder.reset(CartoKernel::PolygonMerge::mergePolygons(list));
    if (holder == nullptr)
        return pieces;
    Geometries::GeoVectorT<const Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(holder.get(), singles);
    std::vector<const Geometry*> merged;
    for (const Geometry* single : singles)
        if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Polygon)
            merged.push_back(single);
    // If the union fails or holds no polygon, the unmerged pieces are returned, so no area is
    // lost. Otherwise, of three pieces of which two share an edge, two polygons come back.
    return merged.empty() ? pieces : merged;
}

} // namespace

// The road lines of a run: clones of every line of every road feature,
// under their position in an envelope index.
class PolygonCutWithLine::RoadLines {
public:
    RoadLines() : m_index(CartoKernel::EnvelopeRTree::create()) {}
    // The lines are clones made by read() and belong to this object. Pointers given out by
    // meeting() end with it.
    ~RoadLines()
    {
        for (Geometries::LineString* line : m_lines)
            GeometryFactory::destoryGeometry(line);
    }
    // A copy would hold the same line pointers and release them a second time, so copying is ruled
    // out.
    RoadLines(const RoadLines&) = delete;
    RoadLines& operator=(const RoadLines&) = delete;

    // Has to finish before meeting() is called, since the index is filled only at its end.
    bool read(const StoreCoreVectorT<DataStore*>& roads, const OverlayOps::SelectionMap& selections)
    {
        for (std::size_t r = 0; r < roads.size(); ++r) {
            const bool ok = OverlayOps::readBlocks(roads[r], selections.find(roads[r]), [&](int, Feature& feature) {
                Geometries::GeoVectorT<const Geometries::LineString*> lines;
                Algorithm::GeometryUtil::getLineString(feature.GetGeometry(), lines);
                // A line with fewer than two points has no segment to cut with. The others are
                // cloned so that they outlast the feature they were read from.
                for (const Geometries::LineString* line : lines)
                    if (line != nullptr && line->getPointsCount() >= 2)
                        m_lines.push_back(static_cast<Geometries::LineString*>(line->clone()));
                return true;
            });
            if (!ok) {
                LastError::addContext("polygon cut", "road layer " + std::to_string(r));
                return false;
            }
        }
        // The index is loaded in one go after all road layers are read. The id of a line is its
        // position in m_lines, so that vector must not be reordered or shortened afterwards.
        std::vector<CartoKernel::EnvelopeRTree::LoadItem> items;
        items.reserve(m_lines.size());
        for (std::size_t k = 0; k < m_lines.size(); ++k)
            items.push_back({m_lines[k]->getEnvelope(), k});
        m_index->bulkLoad(items);
        return true;
    }

    // The road lines that meet the part, in reading order.
    std::vector<Geometries::LineString*> meeting(const Geometries::Polygon& part)
    {
        std::vector<Geometries::LineString*> hits;
        if (m_lines.empty())
            return hits;
        CartoKernel::EnvelopeRTree::IdList ids;
        // The index compares envelopes only, so it can return lines that pass near the part
        // without meeting it. The exact test below removes them.
        m_index->search(part.getEnvelope(), ids);
        if (ids.empty())
            return hits;
        std::vector<int> order(ids.begin(), ids.end());
        // The tree returns ids in an order of its own. Sorting them by position restores the
        // reading order, so the result does not depend on how the tree is laid out.
        std::sort(order.begin(), order.end());
        // Preparing the part once pays off when it is tested against many lines. If that fails,
        // each line goes through the plain intersection test instead.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(&part);
        for (int id : order) {
            Geometries::LineString* line = m_lines[static_cast<std::size_t>(id)];
            const bool meets = prepared != nullptr ? GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, line)
                                                   : GeosBridge::GeometryAlgo::intersects(&part, line);
            if (meets)
                hits.push_back(line);
        }
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
        return hits;
    }

private:
    KernelPtr<CartoKernel::EnvelopeRTree> m_index;
    std::vector<Geometries::LineString*> m_lines;
};

PolygonCutWithLine* PolygonCutWithLine::create() { return new (std::nothrow) PolygonCutWithLine(); }

void PolygonCutWithLine::destroy(PolygonCutWithLine*& op)
{
    delete op;
    op = nullptr;
}

void PolygonCutWithLine::addRoadDataStore(DataStore* store)
{
    if (store != nullptr)
        m_roads.push_back(store);
}

void PolygonCutWithLine::addRoadDataStoreFilter(DataStore* store, const StoreCoreVectorT<int>& fids)
{
    m_roadSelections.add(store, fids);
}

void PolygonCutWithLine::addRoadDataStoreFilter(DataStore* store, const char* where)
{
    if (store != nullptr)
        m_roadSelections.add(store, where);
}

// Clears the layers and road selections. The tolerances, area limits and merge switch keep their
// values.
void PolygonCutWithLine::reset()
{
    m_layers.clear();
    m_roads.clear();
    m_noIntersects.clear();
    m_roadSelections.clear();
}

bool PolygonCutWithLine::process()
{
    LastError::clear();
    // A negative count means that the layers cannot be processed together.
    int n = m_layers.processCount("polygon cut");
    if (n < 0)
        return false;
    if (m_roads.empty())
        return LastError::fail("polygon cut", "no road layer was given");
    if (m_roadSelections.refused())
        return LastError::fail("polygon cut", m_roadSelections.refusal());
    // A filled no-intersect list limits the run: with 5 origin layers and 3 no-intersect layers,
    // only the first 3 are processed. An empty list limits nothing.
    if (!m_noIntersects.empty() && m_noIntersects.size() < static_cast<std::size_t>(n))
        n = static_cast<int>(m_noIntersects.size());

    // Stays alive for the whole loop, so the roads are read and indexed just once however many
    // origin layers there are.
    RoadLines roads;
    if (!roads.read(m_roads, m_roadSelections))
        return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        DataStore* origin = m_layers.origins()[i];
        DataStore* wide = m_layers.wideAt(i);
        DataStore* thin = m_layers.thinAt(i);
        // After the limit above, a filled list covers every i, so the null branch is taken only
        // when the list is empty.
        DataStore* noIntersect = i < m_noIntersects.size() ? m_noIntersects[i] : nullptr;
        DataOperatorFrame writes;
        writes.beginWrite(wide);
        writes.beginWrite(thin);
        writes.beginWrite(noIntersect);
        const bool ok = PolygonSplitLayers::forEachPolygon(
            origin, m_layers.selectionOf(origin), i,
            [&](int, const Feature& feature, const Geometries::Polygon& part) {
                return cutPart(feature, part, roads, wide, thin, noIntersect);
            });
        if (!ok) {
            LastError::addContext("polygon cut");
            return false;
        }
    }
    return true;
}

bool PolygonCutWithLine::cutPart(const Feature& feature, const Geometries::Polygon& part, RoadLines& roads,
                                 DataStore* wide, DataStore* thin, DataStore* noIntersect) const
{
    const std::vector<Geometries::LineString*> hits = roads.meeting(part);
    // The part is written unchanged. If there is no no-intersect layer, it is dropped and the call
    // still succeeds.
    if (hits.empty())
        return cutWritePieces(feature, {&part}, noIntersect);
    Geometries::GeoVectorT<Geometries::LineString*> members;
    for (Geometries::LineString* line : hits)
        members.push_back(line);
    // The lines stay the property of RoadLines, which needs them again for later parts and
    // releases them itself.
    CutGeometryPtr lines(GeometryFactory::createMultiLineString(members, false));
    // Clips the roads to the part, so that only the stretches inside it take part in the cut.
    CutGeometryPtr cutter(GeosBridge::GeometryAlgo::intersection(&part, lines.get()));
    // A part the roads meet but that cannot be cut stays whole rather than
    // being lost.
    if (cutter == nullptr)
        return cutWritePieces(feature, {&part}, noIntersect);
    CutGeometryPtr pieces(CartoKernel::PolylineSplitPolygon::geometrySplitPolygon(
        &part, cutter.get(), m_fuzzyTolerance, m_intersectionEpsilon, m_redundancyVertexTolerance));
    cutter.reset();
    // No face inside the part (a road that only touches it, or a failed
    // split): the part is its own single piece.
    return writeSorted(feature, pieces != nullptr ? pieces.get() : &part, wide, thin);
}

bool PolygonCutWithLine::writeSorted(const Feature& feature, const Geometry* pieces, DataStore* wide,
                                     DataStore* thin) const
{
    Geometries::GeoVectorT<const Geometry*> singles;
    Algorithm::GeometryUtil::getSingleGeometry(pieces, singles);
    std::vector<const Geometry*> polygons;
    std::vector<double> areas;
    // Without any polygon this stays 0, both lists stay empty and nothing is written, which counts
    // as success.
    double largest = 0;
    for (const Geometry* single : singles) {
        if (single == nullptr || single->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        polygons.push_back(single);
        areas.push_back(Algorithm::GeometryAlgorithm::cacGeometryArea(single));
        largest = std::max(largest, areas.back());
    }
    std::vector<const Geometry*> wides, thins;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        // The limit is relative to the largest piece of the same part. With areas 100, 30 and 5
        // and a scale of 0.2 it is 20, so only 5 is thin. If m_areaEpsilon is 4, the piece of 5 is
        // not below it and becomes wide too; an epsilon of 0 or less switches that test off. With
        // a scale of at most 1 the largest piece is never thin, so an uncut part is wide.
        const bool isThin = areas[k] < largest * m_areaScale && (m_areaEpsilon <= 0 || areas[k] < m_areaEpsilon);
        (isThin ? thins : wides).push_back(polygons[k]);
    }
    // Declared outside the if because the merged lists point into these unions until both have
    // been written.
    CutGeometryPtr wideUnion, thinUnion;
    if (m_resultMerge) {
        // Merging comes after the sorting, so pieces are judged by their own area and a thin one
        // is not joined to a wide neighbour.
        wides = cutMergedPieces(wides, wideUnion);
        thins = cutMergedPieces(thins, thinUnion);
    }
    // If the wide pieces cannot be written, the thin ones are not tried.
    return cutWritePieces(feature, wides, wide) && cutWritePieces(feature, thins, thin);
}

} // namespace RefineOps
} // namespace Vel
