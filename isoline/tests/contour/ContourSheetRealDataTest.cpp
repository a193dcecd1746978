// The contour group on real contours (20 m contours of a window of
// srtm1.tif), checked against GEOS: containment of the closed rings, and
// neighbours as the contours that bound a common face of the contours and
// the frame sides.

#include "support/ContourSheet.h"

#if defined(VEL_TEST_CONTOUR_SHEET) && defined(VEL_TEST_HAVE_GEOS) && defined(VEL_SHAPESTORE_PATH)
#include <geos_c.h>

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
    GEOSGeometry* point(double x, double y) const { return GEOSGeom_createPointFromXY_r(m_handle, x, y); }

private:
    GEOSContextHandle_t m_handle;
    std::vector<GEOSGeometry*> m_owned;
    std::vector<const GEOSPreparedGeometry*> m_prepared;
};

// For every contour (by input position), the positions of the contours
// that bound a face it bounds: the faces of the contours and the frame
// sides polygonized by GEOS, each contour's two faces found just left and
// right of the middle of its longest segment (1e-5 m off it: the drawn
// contours hold slivers a few 1e-4 m wide along the frame).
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
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (int i = 0; i < faceCount; ++i)
        prepared.push_back(geos.prepare(GEOSGetGeometryN_r(h, faces, i)));

    auto faceAt = [&](double x, double y) {
        GEOSGeometry* probe = geos.point(x, y);
        int found = -1;
        for (int i = 0; i < faceCount && found < 0; ++i) {
            if (GEOSPreparedContains_r(h, prepared[static_cast<std::size_t>(i)], probe) == 1)
                found = i;
        }
        GEOSGeom_destroy_r(h, probe);
        return found;
    };
    std::vector<std::vector<int>> facesOf(sheet.contours.size());
    std::vector<std::set<std::size_t>> boundedBy(static_cast<std::size_t>(faceCount));
    for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
        const Points& p = sheet.contours[c].points;
        std::size_t k = 0;
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            if (Point::Distance(p[i], p[i + 1], false) > Point::Distance(p[k], p[k + 1], false))
                k = i;
        }
        const double mx = (p[k].getX() + p[k + 1].getX()) / 2, my = (p[k].getY() + p[k + 1].getY()) / 2;
        const double dx = p[k + 1].getX() - p[k].getX(), dy = p[k + 1].getY() - p[k].getY();
        const double scale = 1e-5 / std::hypot(dx, dy);
        for (int side : {1, -1}) {
            const int face = faceAt(mx - side * dy * scale, my + side * dx * scale);
            EXPECT_GE(face, 0) << "no face beside contour " << c;
            if (face >= 0) {
                facesOf[c].push_back(face);
                boundedBy[static_cast<std::size_t>(face)].insert(c);
            }
        }
    }
    std::vector<std::set<std::size_t>> neighbors(sheet.contours.size());
    for (std::size_t c = 0; c < sheet.contours.size(); ++c) {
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

} // namespace
} // namespace VelIsolineTests
#endif
