/*
 * Measures how close two rings come and tells whether their polygons lie end to end. process
 * indexes the vertices of both rings, searches for the nearest vertex pair from each side, and
 * then refines the hits by projecting them onto the opposite ring. The rings are borrowed and must
 * stay alive while they are set; the buffer distance limits the search and has to be set before
 * process. isExtend works separately from the skeleton lines of the two polygons and can write
 * debug layers on the way.
 */
#include <CartoOps/polygonrepair/DoubleLinearRingDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>

#include <filesystem>

#include <algorithm>
#include <new>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

// Starting value of the squared distances; a search that leaves it unchanged has found no vertex
// within reach.
constexpr double kRingDistanceNone = 1e60;

// Point a always lies on ring A and b on ring B, whichever of them is the projected one. The
// distance is squared.
struct RingDistanceCandidate {
    Geometries::Point a;
    Geometries::Point b;
    double distance;
};

// The square is enough for comparing and saves the root: (0,0) and (3,4) give 25.
double ringDistanceSquared(const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The vertices are known at once, so the index is packed rather than grown
// point by point (node splits dominate a grown index of a ring).
void ringDistanceFill(DoubleLinearRingDistance::VertexTree& tree, const Geometries::LineString& ring)
{
    // Each vertex becomes a box without extent, and its id is its index in the ring, so that
    // search results can be passed straight to getPoint.
    std::vector<Algorithm::RTreeRect> boxes(ring.getPointsCount());
    std::vector<std::uint64_t> ids(ring.getPointsCount());
    for (std::uint64_t i = 0; i < ring.getPointsCount(); ++i) {
        const Geometries::Point& vertex = ring.getPoint(i);
        boxes[i] = {{vertex.getX(), vertex.getY()}, {vertex.getX(), vertex.getY()}};
        ids[i] = i;
    }
    tree.bulkLoad(boxes, ids);
}

// The main skeleton line of the ring's polygon; null when there is none.
std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> ringDistanceSkeleton(
    const Geometries::LineString& ring)
{
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> polygon(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring.getPoints()),
            true));
    return std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>(
        Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine2(polygon.get()));
}

// A layer of the debug folder with the template's fields and the geometry
// type, filled with the geometries; nothing without a template.
void ringDistanceDebugLayer(const std::string& folder, const char* name, Geometries::GeometryType type,
    const std::vector<const Geometries::Geometry*>& geometries)
{
    // The template layer acts as a switch as well as a source of fields: without it the function
    // returns quietly.
    const std::string templatePath = folder + "/test.shp";
    if (!std::filesystem::exists(templatePath))
        return;
    StoreCore::DataStore* model = OverlayOps::DataStoreImport::importDataStore(
        templatePath.c_str(), nullptr, StoreCore::DatastoreType_SHP, StoreCore::Encoding_UTF8, false);
    if (model == nullptr || model->GetFeatureSchema() == nullptr) {
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(model, true);
        return;
    }
    // The schema is cloned before the template is released, because the original goes with its
    // layer. The clone can then be given another geometry type.
    std::unique_ptr<StoreCore::FeatureSchema> schema(model->GetFeatureSchema()->Clone());
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(model, true);
    schema->SetGeomType(type);
    const std::string path = folder + "/" + name + ".shp";
    StoreCore::DataStore* layer = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
        path.c_str(), name, schema.get(), "", StoreCore::SpatialReferenceType_Uknown, true, false);
    if (layer == nullptr)
        return;
    layer->SetUpdateSpatialIndex(false);
    for (const Geometries::Geometry* geometry : geometries) {
        StoreCore::Feature feature(-1, "", layer->GetFeatureSchema());
        feature.FillDefault();
        // The feature takes over the clone, so the caller's geometry remains its own.
        feature.SetGeometry(geometry->clone(), true);
        layer->InsertFeature(&feature);
    }
    layer->SetUpdateSpatialIndex(true);
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true);
}

// The flagged triangles of the polygon's constrained triangulation and the
// two skeleton lines, for inspection.
void ringDistanceDebug(const std::string& folder, const Geometries::LineString& ringB,
    const Geometries::LineString& skeletonA, const Geometries::LineString& skeletonB)
{
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> polygon(
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ringB.getPoints()),
            true));
    Algorithm::DelaunayTopology triangulation;
    triangulation.addGeometry(polygon.get(), -1, true, false);
    triangulation.buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, false);
    triangulation.setTriangleFlagInGeometry(polygon.get(), true, false);
    triangulation.setTinyFlatTriangleFlag(true, false, 2, 1e-4, 1.1);
    // This list owns the triangle polygons while flagged only points to them, so it has to live
    // until the layer has been written.
    std::vector<std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>> triangles;
    std::vector<const Geometries::Geometry*> flagged;
    for (const Algorithm::TriTopoPolygon* triangle : triangulation.getFlagedTriTopoPolygons(true)) {
        if (triangle == nullptr || triangle->getNodesSize() < 3)
            continue;
        Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing();
        // Taking k modulo 3 visits the nodes 0, 1, 2, 0, which repeats the first point and closes
        // the ring.
        for (unsigned long long k = 0; k <= 3; ++k)
            ring->appendPoint(triangle->getNode(k % 3)->getPoint());
        triangles.emplace_back(Geometries::GeometryFactory::createPolygon(ring, true));
        flagged.push_back(triangles.back().get());
    }
    ringDistanceDebugLayer(folder, "triangle", Geometries::GeometryType_Polygon, flagged);
    ringDistanceDebugLayer(folder, "geo2", Geometries::GeometryType_LineString, {&skeletonA, &skeletonB});
}

} // namespace

DoubleLinearRingDistance::DoubleLinearRingDistance() = default;
DoubleLinearRingDistance::~DoubleLinearRingDistance() = default;

// The copy borrows the same rings but starts without indexes; process builds them anew on each
// call.
DoubleLinearRingDistance::DoubleLinearRingDistance(const DoubleLinearRingDistance& other)
    : m_ringA(other.m_ringA), m_ringB(other.m_ringB), m_bufferDis(other.m_bufferDis),
      m_debugFolder(other.m_debugFolder)
{
}

DoubleLinearRingDistance& DoubleLinearRingDistance::operator=(const DoubleLinearRingDistance& other)
{
    if (this != &other) {
        m_ringA = other.m_ringA;
        m_ringB = other.m_ringB;
        m_bufferDis = other.m_bufferDis;
        m_debugFolder = other.m_debugFolder;
        // Any indexes held so far describe the previous rings and must go.
        reset();
    }
    return *this;
}

DoubleLinearRingDistance* DoubleLinearRingDistance::create()
{
    return new (std::nothrow) DoubleLinearRingDistance();
}

void DoubleLinearRingDistance::destroy(DoubleLinearRingDistance*& distance)
{
    delete distance;
    distance = nullptr;
}

// Drops the vertex indexes only; the rings, the buffer and the debug folder stay set.
void DoubleLinearRingDistance::reset()
{
    m_indexA.reset();
    m_indexB.reset();
}

// Looks from each vertex of p for a closer vertex of q. The distance is squared and works in both
// directions: it comes in as the value to beat, and together with the two indexes it is changed
// only when something strictly closer turns up.
void DoubleLinearRingDistance::cacNearestPoint(const Geometries::LineString* p, const Geometries::LineString* q,
    VertexTree& indexQ, std::uint64_t& indexP, std::uint64_t& indexInQ, double& distance) const
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return;
    std::vector<std::uint64_t> found;
    for (std::uint64_t i = 0; i < p->getPointsCount(); ++i) {
        const Geometries::Point& vertex = p->getPoint(i);
        // The window is a square around the vertex: (50,20) with a buffer of 10 searches (40,10)
        // to (60,30). A hit in a corner can thus be farther away than the buffer; an offset of
        // (9,9) is about 12.7.
        const double low[2] = {vertex.getX() - m_bufferDis, vertex.getY() - m_bufferDis};
        const double high[2] = {vertex.getX() + m_bufferDis, vertex.getY() + m_bufferDis};
        found.clear();
        indexQ.searchRect(low, high, found);
        // The tree promises no order, so the ids are sorted; with the strict comparison below, the
        // lowest index then wins among equal distances.
        std::sort(found.begin(), found.end());
        for (std::uint64_t j : found) {
            const double d = ringDistanceSquared(vertex, q->getPoint(j));
            if (d < distance) {
                distance = d;
                indexP = i;
                indexInQ = j;
            }
        }
    }
}

// Returns false and leaves all four outputs untouched when a ring is missing or no vertices are
// within reach. Callers can therefore preset the points to recognise a miss.
bool DoubleLinearRingDistance::process(
    Geometries::Point& a, Geometries::Point& b, std::uint64_t& indexA, std::uint64_t& indexB)
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    m_indexA.reset(new VertexTree());
    m_indexB.reset(new VertexTree());
    ringDistanceFill(*m_indexA, *m_ringA);
    ringDistanceFill(*m_indexB, *m_ringB);
    std::uint64_t iA = 0, iB = 0, jA = 0, jB = 0;
    double d1 = kRingDistanceNone, d2 = kRingDistanceNone;
    cacNearestPoint(m_ringA, m_ringB, *m_indexB, iA, iB, d1);
    // The roles are swapped, so the ring B index comes first. The two searches can pick different
    // pairs on a tie: if A0 to B5 and A3 to B1 are equally close, the first search finds 0 and 5,
    // the second finds 3 and 1.
    cacNearestPoint(m_ringB, m_ringA, *m_indexA, jB, jA, d2);
    const bool found1 = d1 < kRingDistanceNone;
    const bool found2 = d2 < kRingDistanceNone;
    if (!found1 && !found2)
        return false;
    std::vector<std::uint64_t> onA, onB;
    if (found1) {
        onA.push_back(iA);
        onB.push_back(iB);
    }
    if (found2) {
        // When both searches hit the same vertex it is listed once, which avoids duplicate
        // candidates.
        if (std::find(onA.begin(), onA.end(), jA) == onA.end())
            onA.push_back(jA);
        if (std::find(onB.begin(), onB.end(), jB) == onB.end())
            onB.push_back(jB);
    }
    std::vector<RingDistanceCandidate> candidates;
    // Hits from the two searches are also combined crosswise. With vertices 0, 3 on A and 5, 1 on
    // B this gives four pairs, and the projections below add up to four more.
    for (std::uint64_t va : onA)
        for (std::uint64_t vb : onB) {
            const Geometries::Point& pa = m_ringA->getPoint(va);
            const Geometries::Point& pb = m_ringB->getPoint(vb);
            candidates.push_back({pa, pb, ringDistanceSquared(pa, pb)});
        }
    // The closest spot on the other ring is often inside an edge rather than at a vertex, so each
    // hit is projected as well. The foot goes on the side of the ring it lies on.
    for (std::uint64_t va : onA) {
        Geometries::Point foot;
        const Geometries::Point& pa = m_ringA->getPoint(va);
        if (LineStringDistance::cacNearestPoint(pa, m_ringB, foot, true))
            candidates.push_back({pa, foot, ringDistanceSquared(pa, foot)});
    }
    for (std::uint64_t vb : onB) {
        Geometries::Point foot;
        const Geometries::Point& pb = m_ringB->getPoint(vb);
        if (LineStringDistance::cacNearestPoint(pb, m_ringA, foot, true))
            candidates.push_back({foot, pb, ringDistanceSquared(foot, pb)});
    }
    // The sort is stable, so on equal distances a vertex pair is preferred to a projected foot,
    // having been added first. The list cannot be empty here, since at least one search succeeded.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const RingDistanceCandidate& x, const RingDistanceCandidate& y) { return x.distance < y.distance; });
    a = candidates.front().a;
    b = candidates.front().b;
    // The indexes always name vertices from the searches. If a projected foot won, they belong to
    // the nearest vertex pair and not to the returned points. Equal distances take the pair of the
    // second search.
    if (d1 < d2) {
        indexA = iA;
        indexB = iB;
    } else {
        indexA = jA;
        indexB = jB;
    }
    return true;
}

// Measures how much of line1 is covered by line2 when the ends of line2 are projected onto the
// straight line from start to end of line1. The result is 0 when both ends fall beyond the same
// end, and for null lines or lines with fewer than two points.
void DoubleLinearRingDistance::pointHitDis(
    const Geometries::LineString* line1, const Geometries::LineString* line2, double& length)
{
    length = 0.0;
    if (line1 == nullptr || line2 == nullptr || line1->getPointsCount() < 2 || line2->getPointsCount() < 2)
        return;
    const double x = line1->getLength();
    const Geometries::Point& s = line1->getStart();
    const Geometries::Point& e = line1->getEnd();
    Geometries::Point f1, f2;
    const double zero = Algorithm::GeometryAlgorithm::GeoALG_ZERO;
    Algorithm::GeometryAlgorithm::cacPrjPoint2Line(s, e, line2->getStart(), f1, zero);
    Algorithm::GeometryAlgorithm::cacPrjPoint2Line(s, e, line2->getEnd(), f2, zero);
    // As the branches below use them, 3 means the foot lies between s and e, 1 that it lies beyond
    // s, and 2 that it lies beyond e.
    const int at1 = Algorithm::GeometryAlgorithm::cacPointLeftRightOnLine(s, e, f1, zero);
    const int at2 = Algorithm::GeometryAlgorithm::cacPointLeftRightOnLine(s, e, f2, zero);
    // With both feet inside, the whole of line1 is counted, not just the stretch between the feet.
    if (at1 == 3 && at2 == 3) {
        length = x;
    } else if (at1 == 3 || at2 == 3) {
        // With s (0,0) and e (10,0), a line2 from (4,3) to (15,3) has feet at 4 and 15. The second
        // lies beyond e, so the stretch from 4 to 10 counts. From (-5,3) to (4,3) it is the
        // stretch from 0 to 4.
        const Geometries::Point& within = at1 == 3 ? f1 : f2;
        const int other = at1 == 3 ? at2 : at1;
        if (other == 1)
            length = Geometries::Point::Distance(s, within, true);
        else if (other == 2)
            length = Geometries::Point::Distance(within, e, true);
    } else if ((at1 == 1 && at2 == 2) || (at1 == 2 && at2 == 1)) {
        length = x;
    }
}

// The coverage is taken in both directions because it is not symmetric. A missing or zero-length
// line gets ratio 0 rather than a division by zero.
void DoubleLinearRingDistance::pointHitDisRatio(
    const Geometries::LineString* line1, const Geometries::LineString* line2, double& ratio1, double& ratio2)
{
    double hit1 = 0.0, hit2 = 0.0;
    pointHitDis(line1, line2, hit1);
    pointHitDis(line2, line1, hit2);
    const double length1 = line1 != nullptr ? line1->getLength() : 0.0;
    const double length2 = line2 != nullptr ? line2->getLength() : 0.0;
    ratio1 = length1 > 0.0 ? hit1 / length1 : 0.0;
    ratio2 = length2 > 0.0 ? hit2 / length2 : 0.0;
}

bool DoubleLinearRingDistance::isExtend() const
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    const auto skeletonA = ringDistanceSkeleton(*m_ringA);
    const auto skeletonB = ringDistanceSkeleton(*m_ringB);
    const auto* lineA = dynamic_cast<const Geometries::LineString*>(skeletonA.get());
    const auto* lineB = dynamic_cast<const Geometries::LineString*>(skeletonB.get());
    // Lines without length are ruled out first, because their ratio would also be 0 and would read
    // as polygons lying end to end.
    if (lineA == nullptr || lineB == nullptr || lineA->getLength() <= 0.0 || lineB->getLength() <= 0.0)
        return false;
    if (!m_debugFolder.empty())
        ringDistanceDebug(m_debugFolder, *m_ringB, *lineA, *lineB);
    double ratioA = 0.0, ratioB = 0.0;
    pointHitDisRatio(lineA, lineB, ratioA, ratioB);
    // The comparison with exactly 0 works because pointHitDis sets that value itself when nothing
    // is covered. Skeletons (0,0) to (10,0) and (12,1) to (20,1) project past each other and give
    // true; (0,0) to (10,0) and (2,4) to (8,4) lie side by side, both ratios are 1, and the answer
    // is false.
    return ratioA == 0.0 || ratioB == 0.0;
}

} // namespace CartoKernel
} // namespace Vel
