/*
 * Cuts polygons by lines or by other polygons, and also offsets, combines, smashes and clips them.
 * The splitting methods load rings and lines into a local CuttingTopology, cut them where they
 * meet and build faces; a point inside a face is then tested against the source polygons to decide
 * whether the face is kept and whose it is. Results are clones, because the topology and its faces
 * end with the call. The two-geometry polygonPlastic picks a splitting method by type and reports
 * how many leading pieces belong together. Set operations go to GeometryAlgo and offsets to
 * PolygonSetOperator.
 */
#include <CartoKernel/reshape/PolygonPlastic.h>

#include "CuttingTopology.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::OwnedGeometry;
using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Serves as type test and cast in one: null, or a geometry of another type such as a multipolygon,
// gives null.
const Polygon* asPolygon(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon
        ? static_cast<const Polygon*>(geometry)
        : nullptr;
}

// Closed rings count as lines here too, so a LinearRing can act as the cutting line.
const LineString* asLine(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    const auto type = geometry->getGeometryType();
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing
        ? static_cast<const LineString*>(geometry)
        : nullptr;
}

// Whether the face's interior point lies inside the polygon.
bool faceInside(const Polygon* face, const Polygon* polygon)
{
    // One point stands for the whole face, which works because the face comes from linework
    // already cut at the polygon's own rings. A face without an interior point counts as outside.
    // The polygon itself must not be null.
    OwnedGeometry<Point> point(faceInteriorPoint(face));
    return point != nullptr && polygon->containPoint(*point);
}

// Members of a polygon list with their envelopes, for the search of the
// first member holding a face's interior point.
class PolygonMembers {
public:
    // A member that is no polygon is stored as null rather than skipped, so that positions here
    // stay equal to positions in the caller's list.
    void add(const Geometry* member)
    {
        const Polygon* polygon = asPolygon(member);
        m_polygons.push_back(polygon);
        m_envelopes.push_back(polygon != nullptr ? polygon->getEnvelope() : Envelope());
    }
    // The position of the first member holding the point, or -1.
    int firstHolding(const Point& point) const
    {
        // The envelope test comes first because it is cheaper than containPoint. Where members
        // overlap the lowest position wins: a point in members 0 and 2 gives 0.
        for (std::size_t i = 0; i < m_polygons.size(); ++i)
            if (m_polygons[i] != nullptr && m_envelopes[i].contain(point) && m_polygons[i]->containPoint(point))
                return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<const Polygon*> m_polygons;
    std::vector<Envelope> m_envelopes;
};

// Appends a copy of every face with the position of the first member that
// holds it; faces inside no member are dropped.
void appendFacesByMember(Algorithm::Topology& topology, const PolygonMembers& members,
                         PolygonPlastic::GeometryList& output, PolygonPlastic::IntList& indexes)
{
    for (const Polygon* face : topologyFaces(topology)) {
        OwnedGeometry<Point> point(faceInteriorPoint(face));
        if (point == nullptr)
            continue;
        const int member = members.firstHolding(*point);
        if (member < 0)
            continue;
        // Both lists grow together, so the new entries pair up: the n-th face added belongs to the
        // n-th index added.
        output.push_back(face->clone());
        indexes.push_back(member);
    }
}

} // namespace

// Only PPT_Smash on a multipolygon does anything; other input leaves the output as it was.
void PolygonPlastic::polygonPlastic(const Geometry* geometry, GeometryList& output, PolygonPlasticType type)
{
    if (type == PPT_Smash && geometry != nullptr
        && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon)
        smashPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), output);
}

// For a handled type, counts ends up with one number: how many pieces at the front of output form
// the leading group. With a null input the call returns before counts is cleared, so its old
// content stays.
void PolygonPlastic::polygonPlastic(const Geometry* a, const Geometry* b, GeometryList& output, IntList& counts,
                                    PolygonPlasticType type)
{
    if (a == nullptr || b == nullptr)
        return;
    counts.clear();
    int count = 0;
    switch (type) {
    case PPT_SymDifference: {
        Geometry* pieces = GeosBridge::GeometryAlgo::symDifference(a, b);
        if (pieces == nullptr)
            break;
        const auto pieceType = pieces->getGeometryType();
        const bool collection = pieceType == Geometries::GeometryType_MultiPolygon
            || pieceType == Geometries::GeometryType_GeometryCollection;
        // The cast is made only for the two collection types, so a null here means the result is a
        // single geometry.
        auto* members = collection ? static_cast<Geometries::GeometryCollection*>(pieces) : nullptr;
        if (members == nullptr || members->getCount() <= 1) {
            // The result itself is handed over, not a clone, so it must not be destroyed on this
            // path.
            output.push_back(pieces);
            break;
        }
        const Polygon* first = asPolygon(a);
        // Pieces not inside a wait here so that those inside it come first. If a yields two pieces
        // and b one, output receives three and the count is 2.
        std::vector<Geometry*> outside;
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            Geometry* member = members->getGeometry(i)->clone();
            const Polygon* piece = asPolygon(member);
            if (first != nullptr && piece != nullptr && faceInside(piece, first)) {
                output.push_back(member);
                ++count;
            } else {
                outside.push_back(member);
            }
        }
        for (Geometry* member : outside)
            output.push_back(member);
        // The members were cloned above, so the collection can be freed without touching the
        // output.
        GeometryFactory::destoryGeometry(pieces);
        break;
    }
    case PPT_FacesByLine:
        if (asPolygon(a) != nullptr && asLine(b) != nullptr)
            splitPolygon(asPolygon(a), asLine(b), output, count, PPLS_Faces);
        break;
    case PPT_LinePiecesByPolygon:
        if (asPolygon(b) != nullptr && asLine(a) != nullptr)
            splitPolygon(asPolygon(b), asLine(a), output, count, PPLS_LinePieces);
        break;
    case PPT_FacesAndLinePieces:
        // The order of the arguments decides which group leads: polygon first puts the faces in
        // front, line first puts the line pieces in front.
        if (asPolygon(a) != nullptr && asLine(b) != nullptr) {
            splitPolygon(asPolygon(a), asLine(b), output, count, PPLS_FacesThenLines);
        } else if (asLine(a) != nullptr && asPolygon(b) != nullptr) {
            splitPolygon(asPolygon(b), asLine(a), output, count, PPLS_FacesThenLines);
            // The line came first: its pieces lead and are counted.
            count = static_cast<int>(output.size()) - count;
            // Reversing the whole list is possible because splitPolygon cleared it first, so it
            // holds only this call's pieces. Both groups also come out in reverse order within
            // themselves.
            std::reverse(output.begin(), output.end());
        }
        break;
    case PPT_PiecesOfFirst:
    case PPT_PiecesOfBoth:
        if (asPolygon(a) != nullptr && asPolygon(b) != nullptr)
            splitPolygon(asPolygon(a), asPolygon(b), output, count,
                         type == PPT_PiecesOfFirst ? PST_First : PST_FirstThenRest);
        break;
    // An unknown type leaves counts empty, whereas a handled type that produced nothing reports 0.
    default:
        return;
    }
    counts.push_back(count);
}

// Splits one polygon by one line. count covers the faces when faces are asked for, even if line
// pieces follow them, and the line pieces when only those are wanted.
void PolygonPlastic::splitPolygon(const Polygon* polygon, const LineString* line, GeometryList& output, int& count,
                                  PolygonLineSplitType type)
{
    output.clear();
    count = 0;
    if (polygon == nullptr || type < PPLS_Faces || type > PPLS_FacesThenLines)
        return;
    CuttingTopology cutting;
    // The line goes on layer 0 and the rings on layer 1, which is how the line's pieces are told
    // from ring arcs after the cut.
    cutting.addLine(line, 0, 0);
    cutting.addRings(polygon, 1, 1);
    cutting.cut();
    // Line pieces need only the cut arcs, so this returns before any face is built. They are not
    // tested against the polygon, so parts of the line outside it are included.
    if (type == PPLS_LinePieces) {
        count = CuttingTopology::appendCopies(cutting.arcsByLayer()[0], output);
        return;
    }
    cutting.clean();
    cutting.topology().buildTopoPolygon();
    // The linework can also enclose areas that are not the polygon's, such as its holes; the
    // interior point test drops them.
    for (const Polygon* face : topologyFaces(cutting.topology()))
        if (faceInside(face, polygon)) {
            output.push_back(face->clone());
            ++count;
        }
    if (type == PPLS_FacesThenLines)
        CuttingTopology::appendCopies(cutting.arcsByLayer()[0], output);
}

// Splits two polygons by each other. For two squares that partly overlap there are three faces: a
// only, shared and b only. PST_First and PST_Second give two each; PST_FirstThenRest gives all
// three with a count of 2.
void PolygonPlastic::splitPolygon(const Polygon* a, const Polygon* b, GeometryList& output, int& count,
                                  PolygonSplitType type)
{
    output.clear();
    count = 0;
    if (a == nullptr || b == nullptr || type < PST_First || type > PST_FirstThenRest)
        return;
    CuttingTopology cutting;
    int id = 0;
    // Each ring, holes included, gets its own id, while the layer tells which polygon it came
    // from.
    for (const Polygon* polygon : {a, b}) {
        const int layer = polygon == a ? 0 : 1;
        cutting.addLine(polygon->getExteriorRing(), id++, layer);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            cutting.addLine(polygon->getInteriorRing(h), id++, layer);
    }
    cutting.cut();
    cutting.clean();
    cutting.topology().buildTopoPolygon();
    std::vector<const Polygon*> heldBack;
    for (const Polygon* face : topologyFaces(cutting.topology())) {
        OwnedGeometry<Point> point(faceInteriorPoint(face));
        if (point == nullptr)
            continue;
        const bool inA = a->containPoint(*point);
        const bool inB = b->containPoint(*point);
        // A face in both polygons counts as a's under PST_FirstThenRest, so it appears once and
        // never among the held back ones.
        if ((type == PST_Second ? inB : inA)) {
            output.push_back(face->clone());
            ++count;
        } else if (type == PST_FirstThenRest && inB) {
            heldBack.push_back(face);
        }
    }
    // The held back pointers refer to faces of the local topology, so they are cloned before it
    // goes out of scope. They are left out of count.
    for (const Polygon* face : heldBack)
        output.push_back(face->clone());
}

// Splits two lists of polygons by each other and gives, for each face, the position of the first
// member holding it. PST_Second is not handled and leaves output empty.
void PolygonPlastic::splitPolygon(const GeometryList& polygons, const GeometryList& others, GeometryList& output,
                                  IntList& indexes, PolygonSplitType type)
{
    output.clear();
    if (type != PST_First && type != PST_FirstThenRest)
        return;
    CuttingTopology cutting;
    Algorithm::Topology& topology = cutting.topology();
    for (std::size_t i = 0; i < polygons.size(); ++i)
        topology.addGeometry(polygons[i], static_cast<int>(i), -1, 0, -1);
    // The others take part in the cut even under PST_First, where they divide the faces but cannot
    // own one.
    for (std::size_t i = 0; i < others.size(); ++i)
        topology.addGeometry(others[i], static_cast<int>(i), -1, 0, -1);
    cutting.cut();
    cutting.clean();
    topology.buildTopoPolygon();
    PolygonMembers members;
    for (const Geometry* member : polygons)
        members.add(member);
    // Positions of the others continue after the first list: with 3 polygons, index 3 means
    // others[0]. Adding them last also lets the first list win where the two overlap.
    if (type == PST_FirstThenRest)
        for (const Geometry* member : others)
            members.add(member);
    appendFacesByMember(topology, members, output, indexes);
}

// Splits polygons by lines. With PPLS_FacesThenLines, indexes receives a member position per face,
// then a piece count per line, then the number of faces. With 4 faces and 3 lines that is 4 + 3 +
// 1 = 8 entries, the last being 4.
void PolygonPlastic::splitPolygon(const GeometryList& polygons, const GeometryList& lines, GeometryList& output,
                                  IntList& indexes, PolygonLineSplitType type)
{
    output.clear();
    if (type < PPLS_Faces || type > PPLS_FacesThenLines)
        return;
    const int lineCount = static_cast<int>(lines.size());
    CuttingTopology cutting;
    // Lines use layers 0 to lineCount - 1, so lineCount is the first number free for the rings.
    for (const Geometry* member : polygons)
        cutting.addRings(asPolygon(member), lineCount, lineCount);
    for (int i = 0; i < lineCount; ++i)
        cutting.addLines(lines[i], i, i);
    cutting.cut();
    cutting.clean();

    int faces = 0;
    if (type != PPLS_LinePieces) {
        cutting.topology().buildTopoPolygon();
        PolygonMembers members;
        for (const Geometry* member : polygons)
            members.add(member);
        appendFacesByMember(cutting.topology(), members, output, indexes);
        faces = static_cast<int>(output.size());
    }
    if (type != PPLS_Faces) {
        // Pieces and counts per line by layer id: the ring arcs (layer
        // lineCount) are never taken for line pieces.
        std::map<int, CuttingTopology::Arcs> layers = cutting.arcsByLayer();
        for (int i = 0; i < lineCount; ++i) {
            auto found = layers.find(i);
            // A line without arcs still gets a 0, so that the counts stay in step with the lines.
            indexes.push_back(found == layers.end() ? 0 : CuttingTopology::appendCopies(found->second, output));
        }
    }
    if (type == PPLS_FacesThenLines)
        indexes.push_back(faces);
}

// Appends clones without clearing output, so the pieces join whatever the caller already has
// there.
void PolygonPlastic::smashPolygon(const Geometries::MultiPolygon* polygons, GeometryList& output)
{
    if (polygons == nullptr)
        return;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
        output.push_back(polygons->getGeometry(i)->clone());
}

void PolygonPlastic::polygonSplitPoints(const Geometries::MultiPoint* points, const Polygon* polygon,
                                        GeometryList& output)
{
    if (points == nullptr)
        return;
    Geometries::GeoVectorT<Point> list;
    for (std::uint64_t i = 0; i < points->getCount(); ++i)
        list.push_back(points->getPoint(i));
    polygonSplitPoints(list, polygon, output);
}

// Groups the points into one multipoint inside the polygon and one outside, in that order. Without
// points or polygon it returns before clearing output.
void PolygonPlastic::polygonSplitPoints(const Geometries::GeoVectorT<Point>& points, const Polygon* polygon,
                                        GeometryList& output)
{
    if (points.empty() || polygon == nullptr)
        return;
    output.clear();
    Geometries::MultiPoint* inside = GeometryFactory::createMultiPoint();
    Geometries::MultiPoint* outside = GeometryFactory::createMultiPoint();
    for (const Point& point : points)
        (polygon->containPoint(point) ? inside : outside)->addPoint(point);
    for (Geometries::MultiPoint* group : {inside, outside}) {
        if (group->getCount() > 0)
            output.push_back(group);
        else
            GeometryFactory::destoryGeometry(group);
    }
}

// Cuts the polygon along the line and removes what lies under the point. If the point is not in
// the polygon, output keeps its former content.
void PolygonPlastic::clipPolygon(const Polygon* polygon, const LineString* line, const Point& point,
                                 GeometryList& output)
{
    if (polygon == nullptr || line == nullptr || !polygon->containPoint(point))
        return;
    // The pieces are collected apart, and each one is then either moved to output or destroyed, so
    // none is left without an owner.
    GeometryList pieces;
    int count = 0;
    splitPolygon(polygon, line, pieces, count, PPLS_Faces);
    output.clear();
    // An undivided polygon comes back once, as its own face.
    if (count <= 1) {
        for (Geometry* piece : pieces)
            output.push_back(piece);
        return;
    }
    // Like the line clip: the pieces under the point go, the others stay.
    for (Geometry* piece : pieces) {
        // The cast holds because PPLS_Faces yields only clones of polygon faces.
        if (static_cast<Polygon*>(piece)->containPoint(point))
            GeometryFactory::destoryGeometry(piece);
        else
            output.push_back(piece);
    }
}

Geometry* PolygonPlastic::parallelPolygon(const Geometry* polygon, double distance, JoinType join, EndType end)
{
    if (polygon == nullptr)
        return nullptr;
    return Algorithm::PolygonSetOperator::offsetGeometry(polygon, distance, join, end, false);
}

// All polygons enter one operator as subjects and are offset in a single call, not one by one. An
// empty list gives null.
Geometry* PolygonPlastic::parallelPolygon(const Geometries::GeoVectorT<Polygon*>& polygons, double distance,
                                          JoinType join, EndType end)
{
    if (polygons.empty())
        return nullptr;
    Algorithm::PolygonSetOperator op;
    op.addPolygons(polygons, Algorithm::PolygonSetOperator::Subject, 0);
    return Algorithm::PolygonSetOperator::geometryPointerVector2Geometry(op.offsetGeometry(distance, join, end, false),
                                                                        1);
}

// Like the three methods after it, this overwrites out without freeing what it pointed to before.
void PolygonPlastic::unionPolygon(const Polygon* a, const Polygon* b, Geometry*& out)
{
    out = GeosBridge::GeometryAlgo::Union(a, b);
}

void PolygonPlastic::intersectPolygon(const Polygon* a, const Polygon* b, Geometry*& out)
{
    out = GeosBridge::GeometryAlgo::intersection(a, b);
}

void PolygonPlastic::xOrPolygon(const Polygon* a, const Polygon* b, Geometry*& out)
{
    out = GeosBridge::GeometryAlgo::symDifference(a, b);
}

void PolygonPlastic::differencePolygon(const Polygon* a, const Polygon* b, Geometry*& out)
{
    out = GeosBridge::GeometryAlgo::difference(a, b);
}

} // namespace CartoKernel
} // namespace Vel
