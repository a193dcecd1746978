// Extremum faces of the real contour sheet: the inside of every closed
// contour that holds no other closed contour.

#include <IsolineKernel/extremum/ContourExtremum.h>

#include "support/ContourSheet.h"

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>

#if defined(VEL_TEST_CONTOUR_SHEET) && defined(VEL_SHAPESTORE_PATH)

namespace VelIsolineTests {
namespace {

// Crossing-number test of a point against a closed ring.
bool insideRing(const Point& p, const Points& ring)
{
    bool inside = false;
    // j trails i by one vertex and starts at the last. On a closed ring that first pair is a
    // single repeated point, which the height test below rejects. An empty ring never enters the
    // loop and gives false.
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // Using > for both ends skips horizontal edges, which would divide by zero, and counts a
        // vertex level with p once where the ring passes through that height. For (1, 1) in the
        // square from (0, 0) to (2, 2) only the edge at x = 2 lies to the right, so one toggle
        // gives inside.
        if ((a.getY() > p.getY()) != (b.getY() > p.getY()) &&
            p.getX() < (b.getX() - a.getX()) * (p.getY() - a.getY()) / (b.getY() - a.getY()) + a.getX())
            inside = !inside;
    }
    return inside;
}

Geometries::Envelope envelopeOf(const Points& points)
{
    Geometries::Envelope box;
    for (const Point& p : points)
        box.expandToInclude(p);
    return box;
}

class ContourExtremumRealDataTest : public ContourLayerTest {};

} // namespace

TEST_F(ContourExtremumRealDataTest, InnermostClosedContoursHoldAnExtremumFace)
{
    ContourSheet sheet;
    ASSERT_TRUE(readContourSheet(VEL_TEST_CONTOUR_SHEET, m_folder, sheet));
    std::vector<Points> lines;
    for (const Contour& contour : sheet.contours)
        lines.push_back(contour.points);
    const Geometries::Envelope& f = sheet.frame;
    const Point c0(f.getMinX(), f.getMinY()), c1(f.getMaxX(), f.getMinY()), c2(f.getMaxX(), f.getMaxY()),
        c3(f.getMinX(), f.getMaxY());
    // The frame sides close the faces that open contours leave at the edge of the map.
    for (const Points& side : {Points{c0, c1}, Points{c1, c2}, Points{c2, c3}, Points{c3, c0}})
        lines.push_back(side);

    Algorithm::Topology topology;
    int id = 0;
    for (const Points& points : lines) {
        Geometries::GeoVectorT<Point> vertices;
        for (const Point& p : points)
            vertices.push_back(p);
        topology.addLineString(Geometries::GeometryFactory::createLineString(vertices), true, id++, 1, 0, -1);
    }
    // Open contours end on the frame sides: the sides are cut there.
    topology.dealArcsIntersection();
    // Has to follow the cutting, so that faces are built from arcs that meet at the frame.
    topology.buildTopoPolygon();

    IsolineKernel::ContourExtremum extremum;
    extremum.setTopology(&topology);
    extremum.getExtremumContour();
    std::vector<Geometries::Envelope> faces;
    for (Algorithm::NetPolygon* face : extremum.getExtremumPolygons())
        faces.push_back(face->getPolygon()->getEnvelope());

    std::vector<std::size_t> closed;
    // Closed means that the first and last points are exactly equal. Open contours are left out of
    // the search for innermost rings.
    for (std::size_t c = 0; c < sheet.contours.size(); ++c)
        if (sheet.contours[c].points.front() == sheet.contours[c].points.back())
            closed.push_back(c);
    std::size_t innermost = 0;
    for (std::size_t c : closed) {
        bool holdsOther = false;
        // One vertex of the other ring is enough, because contours do not cross: a ring is either
        // wholly inside or wholly outside.
        for (std::size_t other : closed)
            holdsOther = holdsOther || (other != c && insideRing(sheet.contours[other].points.front(),
                                                                 sheet.contours[c].points));
        if (holdsOther)
            continue;
        ++innermost;
        const Geometries::Envelope box = envelopeOf(sheet.contours[c].points);
        bool found = false;
        // Faces are matched by their boxes, compared exactly. That works as long as the topology
        // keeps the contour's vertex coordinates unchanged.
        for (const Geometries::Envelope& face : faces)
            found = found || (face.getMinX() == box.getMinX() && face.getMinY() == box.getMinY() &&
                              face.getMaxX() == box.getMaxX() && face.getMaxY() == box.getMaxY());
        EXPECT_TRUE(found) << "closed contour " << c;
    }
    // Keeps the test from passing on a sheet where the loop had almost nothing to check.
    EXPECT_GT(innermost, 3u);
}

} // namespace VelIsolineTests

#endif
