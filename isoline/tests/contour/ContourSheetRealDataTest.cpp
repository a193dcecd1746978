// The contour group on real contours (20 m contours of a window of
// srtm1.tif), checked against GEOS: containment of the closed rings, and
// neighbours as the contours that bound a common face of the contours and
// the frame sides.

#include "support/ContourSheet.h"

#if defined(VEL_TEST_HAVE_GEOS)
#include <geos_c.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace VelIsolineTests {
namespace {

// GEOS objects of one test, released at its end.
class Geos {
public:
    Geos() : m_handle(GEOS_init_r()) {}
    ~Geos()
    {
        for (const GEOSPreparedGeometry* prepared : m_prepared)
            GEOSPreparedGeom_destroy_r(m_handle, prepared);
        for (GEOSGeometry* geometry : m_owned)
            GEOSGeom_destroy_r(m_handle, geometry);
        GEOS_finish_r(m_handle);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSContextHandle_t handle() const { return m_handle; }
    GEOSGeometry* keep(GEOSGeometry* geometry)
    {
        m_owned.push_back(geometry);
        return geometry;
    }
    const GEOSPreparedGeometry* prepare(const GEOSGeometry* geometry)
    {
        m_prepared.push_back(GEOSPrepare_r(m_handle, geometry));
        return m_prepared.back();
    }

    GEOSGeometry* line(const Points& points) const
    {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_handle, static_cast<unsigned>(points.size()), 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSCoordSeq_setXY_r(m_handle, sequence, static_cast<unsigned>(i), points[i].getX(), points[i].getY());
        return GEOSGeom_createLineString_r(m_handle, sequence);
    }
    GEOSGeometry* polygon(const Points& ring) const
    {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_handle, static_cast<unsigned>(ring.size()), 2);
        for (std::size_t i = 0; i < ring.size(); ++i)
            GEOSCoordSeq_setXY_r(m_handle, sequence, static_cast<unsigned>(i), ring[i].getX(), ring[i].getY());
        return GEOSGeom_createPolygon_r(m_handle, GEOSGeom_createLinearRing_r(m_handle, sequence), nullptr, 0);
    }

private:
    GEOSContextHandle_t m_handle;
    std::vector<GEOSGeometry*> m_owned;
    std::vector<const GEOSPreparedGeometry*> m_prepared;
};

// For every contour (by input position), the positions of the contours
// that bound a face it bounds: the contours and the frame sides noded and
// polygonized by GEOS, each face bounded by the contours whose segments its
// rings run along. The faces' own edges say which contours bound them even
// where two contours run closer than any offset a point probe beside a
// contour could take.
std::vector<std::set<std::size_t>> faceNeighbors(Geos& geos, const ContourSheet& sheet)
{
    GEOSContextHandle_t h = geos.handle();
    std::vector<GEOSGeometry*> lines;
    for (const Contour& contour : sheet.contours)
        lines.push_back(geos.line(contour.points));
    const Geometries::Envelope& f = sheet.frame;
    lines.push_back(geos.line({{f.getMinX(), f.getMinY()}, {f.getMaxX(), f.getMinY()}, {f.getMaxX(), f.getMaxY()},
                               {f.getMinX(), f.getMaxY()}, {f.getMinX(), f.getMinY()}}));
    GEOSGeometry* linework = geos.keep(
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size())));
    GEOSGeometry* noded = geos.keep(GEOSUnaryUnion_r(h, linework));
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = geos.keep(GEOSPolygonize_r(h, parts, 1));
    const int faceCount = GEOSGetNumGeometries_r(h, faces);

    // Each segment by its two ends in a fixed order.
    using Segment = std::array<double, 4>;
    auto segment = [](double x0, double y0, double x1, double y1) {
        return x1 < x0 || (x1 == x0 && y1 < y0) ? Segment{x1, y1, x0, y0} : Segment{x0, y0, x1, y1};
    };
    std::map<Segment, std::size_t> owner;
    for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
        const Points& p = sheet.contours[c].points;
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            owner.emplace(segment(p[i].getX(), p[i].getY(), p[i + 1].getX(), p[i + 1].getY()), c);
    }
    auto onFrame = [&f](const Segment& s) {
        return (s[0] == s[2] && (s[0] == f.getMinX() || s[0] == f.getMaxX()))
            || (s[1] == s[3] && (s[1] == f.getMinY() || s[1] == f.getMaxY()));
    };
    std::vector<std::set<int>> facesOf(sheet.contours.size());
    std::size_t strayEdges = 0;
    std::vector<std::set<std::size_t>> boundedBy(static_cast<std::size_t>(faceCount));
    for (int i = 0; i < faceCount; ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, i);
        std::vector<const GEOSGeometry*> rings{GEOSGetExteriorRing_r(h, face)};
        for (int r = 0; r < GEOSGetNumInteriorRings_r(h, face); ++r)
            rings.push_back(GEOSGetInteriorRingN_r(h, face, r));
        for (const GEOSGeometry* ring : rings) {
            const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, sequence, &size);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            for (unsigned k = 0; k < size; ++k, x0 = x1, y0 = y1) {
                GEOSCoordSeq_getXY_r(h, sequence, k, &x1, &y1);
                if (k == 0)
                    continue;
                const Segment s = segment(x0, y0, x1, y1);
                auto found = owner.find(s);
                if (found == owner.end() && !onFrame(s))
                    ++strayEdges;
                if (found != owner.end()) {
                    facesOf[found->second].insert(i);
                    boundedBy[static_cast<std::size_t>(i)].insert(found->second);
                }
            }
        }
    }
    // The contours neither cross nor touch: every face edge off the frame is
    // a whole contour segment, and every contour lies between two faces.
    EXPECT_EQ(strayEdges, 0u);
    std::vector<std::set<std::size_t>> neighbors(sheet.contours.size());
    for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
        EXPECT_EQ(facesOf[c].size(), 2u) << "faces beside contour " << c;
        for (int face : facesOf[c]) {
            for (std::size_t other : boundedBy[static_cast<std::size_t>(face)]) {
                if (other != c)
                    neighbors[c].insert(other);
            }
        }
    }
    return neighbors;
}

class ContourSheetRealDataTest : public ContourLayerTest {};

// Two contours of one level that run 1e-5 m apart along a whole segment, as
// gdal_contour draws them where the grid holds the level itself (the 10 m
// contours of srtm1 hold such a pair): a cap A at the lower-left corner with
// a ring C in it, a ring R whose longest edge runs 9.6e-6 m beside A's
// segment P-Q, and a cap B around both. The ring lies outside A's cap or,
// built from the other side of P-Q, inside it; the tree places it by its
// true side, and the GEOS faces give the same neighbours. (A point 1e-5 m
// beside R's longest edge lies across A: reading neighbours from such
// probes put R into A's cap.)
TEST_F(ContourSheetRealDataTest, RingAlongAnotherContoursSegment)
{
    const Point p(195.74598192575, 100.864699645), q(121.97307003909, 174.6376115317);
    const Points capA{{200, 0}, p, q, {0, 200}};
    const Points capB{{290, 0}, {290, 290}, {0, 290}};
    const Points ringC{{20, 20}, {40, 20}, {40, 40}, {20, 40}, {20, 20}};
    // Beyond P-Q (the corner lies on its left): R's first vertex and the end
    // of its edge beside P-Q lie 9.6e-6 m to the right.
    const Points outside{{195.7459880735, 100.8647070229}, {252.49438656148, 174.6376176793},
                         {223.41083233638, 248.4105357146}, {195.7459880735, 276.075379977},
                         {185.68604470516, 248.4105357146}, {121.97307741639, 174.6376176793},
                         {195.7459880735, 100.8647070229}};
    // The same distance to the left, with its third vertex in the cap.
    const Points inside{{195.745975778, 100.8646922671}, {121.97306266179, 174.6376053841}, {123.5, 102.4},
                        {195.745975778, 100.8646922671}};
    const Geometries::Envelope frame(0, 0, 300, 300);
    enum { A, B, C, R };
    struct Case {
        const char* name;
        const Points& ring;
        std::vector<std::set<std::size_t>> neighbors;
    };
    const std::vector<Case> cases{
        {"ring outside the cap", outside, {{B, C, R}, {A, R}, {A}, {A, B}}},
        {"ring inside the cap", inside, {{B, C, R}, {A}, {A, R}, {A, C}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContourSheet sheet;
        sheet.frame = frame;
        sheet.contours = {{capA, 380}, {capB, 390}, {ringC, 370}, {c.ring, 380}};
        Geos geos;
        EXPECT_EQ(faceNeighbors(geos, sheet), c.neighbors);

        ContourGroup& g = group(sheet.contours, frame, 10.0);
        const std::vector<int>& ids = m_lastLayer.ids;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            std::set<std::size_t> found;
            for (int id : g.getNeighborContour(ids[k], ContourGroup::kAllNeighbors))
                found.insert(static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin()));
            EXPECT_EQ(found, c.neighbors[k]) << k;
        }
    }
}

#if defined(VEL_TEST_CONTOUR_SHEET) && defined(VEL_SHAPESTORE_PATH)

TEST_F(ContourSheetRealDataTest, TreesMatchGeosOnRealAndIntegerElevations)
{
    ContourSheet sheet;
    ASSERT_TRUE(readContourSheet(VEL_TEST_CONTOUR_SHEET, m_folder, sheet));
    Geos geos;
    const std::vector<std::set<std::size_t>> expectedNeighbors = faceNeighbors(geos, sheet);
    GEOSContextHandle_t h = geos.handle();

    // GEOS polygons of the closed rings, for the narrowest container.
    std::vector<std::size_t> closed;
    std::vector<GEOSGeometry*> rings(sheet.contours.size(), nullptr);
    std::vector<const GEOSPreparedGeometry*> preparedRings(sheet.contours.size(), nullptr);
    std::vector<double> areas(sheet.contours.size(), 0.0);
    for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
        if (sheet.contours[c].points.front() != sheet.contours[c].points.back())
            continue;
        closed.push_back(c);
        rings[c] = geos.keep(geos.polygon(sheet.contours[c].points));
        preparedRings[c] = geos.prepare(rings[c]);
        GEOSArea_r(h, rings[c], &areas[c]);
    }
    ASSERT_GT(closed.size(), 10u);
    ASSERT_GT(sheet.contours.size() - closed.size(), 10u);

    for (StoreCore::DataType type : {StoreCore::DataType_Double, StoreCore::DataType_Int32}) {
        SCOPED_TRACE(type == StoreCore::DataType_Double ? "Real ELEV" : "Integer ELEV");
        Layer source = layer(sheet.contours, sheet.frame, type, StoreCore::DatastoreType_SHP);
        ContourGroup& g = group(source, 20.0);
        ASSERT_EQ(g.getContourIDs().size(), sheet.contours.size());
        EXPECT_GT(g.getMaxElevation(), g.getMinElevation());
        std::map<int, std::size_t> positionOf;
        for (std::size_t c = 0; c < source.ids.size(); ++c) {
            positionOf[source.ids[c]] = c;
            EXPECT_EQ(g.getContour(source.ids[c])->getElevation(), sheet.contours[c].elevation);
        }

        // Every open contour has two crossings on the frame.
        std::map<int, int> crossingsOf;
        for (const IntersectNode* crossing : g.getIntersectNodes()) {
            ++crossingsOf[crossing->lineID];
            EXPECT_TRUE(crossing->point.getX() == sheet.frame.getMinX() || crossing->point.getX() == sheet.frame.getMaxX()
                        || crossing->point.getY() == sheet.frame.getMinY() || crossing->point.getY() == sheet.frame.getMaxY());
        }
        for (std::size_t c = 0; c < sheet.contours.size(); ++c)
            EXPECT_EQ(crossingsOf[source.ids[c]], rings[c] == nullptr ? 2 : 0) << c;

        g.buildNeighborTree();
        // Every closed ring hangs under the narrowest ring that contains it.
        for (std::size_t c : closed) {
            std::size_t narrowest = sheet.contours.size();
            for (std::size_t other : closed) {
                if (other != c && GEOSPreparedContains_r(h, preparedRings[other], rings[c]) == 1
                    && (narrowest == sheet.contours.size() || areas[other] < areas[narrowest]))
                    narrowest = other;
            }
            const NeighborNode* node = g.getContourNode(source.ids[c]);
            ASSERT_NE(node, nullptr);
            const ContourLine* parent = node->getParent() != nullptr ? node->getParent()->getData() : nullptr;
            if (narrowest < sheet.contours.size()) {
                ASSERT_NE(parent, nullptr) << c;
                EXPECT_EQ(parent->getLineID(), source.ids[narrowest]) << c;
            } else {
                EXPECT_TRUE(parent == nullptr || parent->isOpen()) << c;
            }
        }
        // The neighbours are the contours that bound a common face.
        std::size_t mismatches = 0;
        for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
            std::set<std::size_t> found;
            for (int id : g.getNeighborContour(source.ids[c], ContourGroup::kAllNeighbors))
                found.insert(positionOf.at(id));
            if (found != expectedNeighbors[c] && ++mismatches <= 5)
                ADD_FAILURE() << "contour " << c << ": " << found.size() << " neighbours, GEOS faces give "
                              << expectedNeighbors[c].size();
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

#endif

} // namespace
} // namespace VelIsolineTests
#endif
