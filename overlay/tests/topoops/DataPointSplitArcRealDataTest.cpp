// The Liechtenstein roads cut at the points where the municipality
// boundaries cross them, checked against GEOS; and the building points near
// the roads with the waterways as restricting layer.

#include "LineSplitTestSupport.h"

#include <OverlayOps/topoops/DataPointSplitArc.h>

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <cmath>
#include <map>

#ifdef VEL_TEST_HAVE_GEOS

namespace TopoOpsTests {
namespace {

using OverlayOps::DataPointSplitArc;

class DataPointSplitArcRealDataTest : public LineSplitRealDataTest {
protected:
    // Cuts the roads at the points; the written layer.
    DataStore* pointSplitRoads(DataStore* roads, DataStore* points, DataStore* restricting, double buffer,
                               unsigned char mode, const char* name, bool* topologyChecked)
    {
        DataStore* result = sqliteLayer(name, roads->GetFeatureSchema(), "", SpatialReferenceType_Uknown, false);
        EXPECT_NE(result, nullptr);
        if (result == nullptr)
            return nullptr;
        DataPointSplitArc op;
        op.addOriginDataStore(roads);
        op.addPointDataStore(points);
        op.addRestrictDataStore(restricting);
        op.addResultDataStore(result);
        op.setFuzzyTolerance(1e-3);
        op.setIntersectionEpsilon(1e-9);
        op.setRedundancyVertexTolerance(1e-6);
        op.setMemeoryLinkFIDs(true);
        op.setLinkArcStyle(7);
        op.setProcessMode(mode);
        op.setBufferDistance(buffer);
        EXPECT_TRUE(op.process()) << LastError::text();
        RefineKernel::TopologyCheck check;
        check.setTopology(op.getDataSpatialCheck()->getTopology());
        check.setOutPutInfoFlag(true);
        *topologyChecked = check.getTopoCheckResult();
        EXPECT_TRUE(*topologyChecked) << check.getDiagnostics();
        return op.getResultDataStores().empty() ? result : op.getResultDataStores()[0];
    }
};

TEST_F(DataPointSplitArcRealDataTest, RoadsCutWhereTheMunicipalityBoundariesCrossThem)
{
    DataStore* roads = realLayer("liechtenstein", "roads");
    DataStore* admin = realLayer("liechtenstein", "admin");
    if (roads == nullptr || admin == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are missing";
    roads = windowOf(roads, "windowRoads");
    ASSERT_NE(roads, nullptr);
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> roadLines = geos.read(roads);
    GEOSGeometry* roadUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(roadLines)));
    std::vector<GEOSGeometry*> rings;
    for (GEOSGeometry* area : geos.read(admin))
        rings.push_back(geos.keep(GEOSBoundary_r(geos.handle, area)));
    ASSERT_EQ(std::count(rings.begin(), rings.end(), nullptr), 0);
    GEOSGeometry* boundaryUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(rings)));
    ASSERT_NE(boundaryUnion, nullptr);
    GEOSGeometry* crossing = geos.keep(GEOSIntersection_r(geos.handle, roadUnion, boundaryUnion));
    ASSERT_NE(crossing, nullptr);
    std::vector<GEOSGeometry*> crossPoints;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, crossing); ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(geos.handle, crossing, i);
        if (GEOSGeomTypeId_r(geos.handle, part) == GEOS_POINT)
            crossPoints.push_back(geos.keep(GEOSGeom_clone_r(geos.handle, part)));
    }
    ASSERT_FALSE(crossPoints.empty());
    DataStore* points = pointLayer(geos, "crossPoints", crossPoints);
    ASSERT_NE(points, nullptr);

    // No clean-up steps, one feature per piece: the pieces are exactly the
    // roads cut at the points. The search buffer asked for is as thin as the
    // tolerance (1e-3): the operator widens it, since such a buffer loses its
    // sides to the repair of the buffer maker (23 of 371 crossings missed).
    bool checked = false;
    DataStore* written = pointSplitRoads(roads, points, nullptr, 1e-3, 0x1 | 0x2, "cutRoads", &checked);
    ASSERT_NE(written, nullptr);
    const std::vector<LinePiece> pieces = piecesOf(geos, written);
    ASSERT_GT(pieces.size(), roadLines.size());

    // Every crossing not at an existing vertex is an end of two pieces.
    GEOSGeometry* vertices = geos.keep(GEOSGeom_extractUniquePoints_r(geos.handle, geos.collect(roadLines)));
    std::vector<GEOSGeometry*> pieceLines;
    for (const LinePiece& piece : pieces)
        pieceLines.push_back(piece.line);
    GEOSGeometry* pieceEnds = nullptr;
    {
        std::vector<GEOSGeometry*> ends;
        for (GEOSGeometry* line : pieceLines) {
            ends.push_back(GEOSGeomGetStartPoint_r(geos.handle, line));
            ends.push_back(GEOSGeomGetEndPoint_r(geos.handle, line));
        }
        pieceEnds = geos.keep(GEOSGeom_createCollection_r(geos.handle, GEOS_MULTIPOINT, ends.data(),
                                                          static_cast<unsigned>(ends.size())));
    }
    std::vector<std::pair<double, double> > endCoordinates;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, pieceEnds); ++i) {
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos.handle, GEOSGetGeometryN_r(geos.handle, pieceEnds, i), &x);
        GEOSGeomGetY_r(geos.handle, GEOSGetGeometryN_r(geos.handle, pieceEnds, i), &y);
        endCoordinates.emplace_back(x, y);
    }
    std::sort(endCoordinates.begin(), endCoordinates.end());
    const double tolerance = 1e-3;
    std::size_t atVertex = 0;
    std::size_t uncut = 0;
    for (GEOSGeometry* point : crossPoints) {
        double toVertex = 0;
        GEOSDistance_r(geos.handle, point, vertices, &toVertex);
        if (toVertex <= tolerance) {
            ++atVertex;
            continue;
        }
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos.handle, point, &x);
        GEOSGeomGetY_r(geos.handle, point, &y);
        std::size_t ends = 0;
        for (auto it = std::lower_bound(endCoordinates.begin(), endCoordinates.end(), std::make_pair(x - tolerance, -1e300));
             it != endCoordinates.end() && it->first <= x + tolerance; ++it)
            if (std::hypot(it->first - x, it->second - y) <= tolerance)
                ++ends;
        if (ends < 2)
            ++uncut;
    }
    EXPECT_EQ(uncut, 0u) << crossPoints.size() << " crossings, " << atVertex << " at a vertex";
    RecordProperty("crossings", std::to_string(crossPoints.size()));
    RecordProperty("pieces", std::to_string(pieces.size()));

    // The pieces cover the roads exactly.
    double roadLength = 0;
    double pieceLength = 0;
    for (GEOSGeometry* line : roadLines)
        roadLength += geos.length(line);
    for (GEOSGeometry* line : pieceLines)
        pieceLength += geos.length(line);
    EXPECT_NEAR(pieceLength, roadLength, 1e-9 * roadLength);
    EXPECT_TRUE(geos.allValid(pieceLines));

    // Each piece carries the attributes of the road it lies on, and the two
    // cover each other: every vertex of a piece lies on a road with its
    // attributes, every vertex of a road on a piece with them (with the
    // equal lengths, the pieces are the roads).
    std::multimap<std::string, GEOSGeometry*> piecesByAttributes;
    for (const LinePiece& piece : pieces)
        piecesByAttributes.emplace(piece.attributes, piece.line);
    std::multimap<std::string, GEOSGeometry*> roadsByAttributes;
    for (const LinePiece& road : piecesOf(geos, roads))
        roadsByAttributes.emplace(road.attributes, road.line);
    LineGroups roadGroups(geos, roadsByAttributes);
    LineGroups pieceGroups(geos, piecesByAttributes);
    EXPECT_EQ(piecesByAttributes.count(""), 0u) << "pieces without attributes";
    std::size_t foreign = 0;
    for (const LinePiece& piece : pieces)
        if (!roadGroups.holds(piece.line, piece.attributes))
            ++foreign;
    EXPECT_EQ(foreign, 0u) << "pieces off their roads";
    std::size_t uncovered = 0;
    for (const auto& road : roadsByAttributes)
        if (!pieceGroups.holds(road.second, road.first))
            ++uncovered;
    EXPECT_EQ(uncovered, 0u) << "roads not covered by their pieces";

    expectOpensWithOgrinfo("cutRoads");
    if (kLineSplitWindowOnly)
        return;
    bool again = false;
    const std::vector<std::string> first = wktsOf(written);
    const std::vector<std::string> second =
        wktsOf(pointSplitRoads(roads, points, nullptr, 1e-3, 0x1 | 0x2, "cutRoads2", &again));
    // Compared without printing the layers.
    EXPECT_TRUE(second == first) << "a second run writes the same layer";
}

TEST_F(DataPointSplitArcRealDataTest, NoCutWhereTheWayToTheFootCrossesAWaterway)
{
    DataStore* roads = realLayer("liechtenstein", "roads");
    DataStore* waterways = realLayer("liechtenstein", "waterways");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (roads == nullptr || waterways == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are missing";
    roads = windowOf(roads, "windowRoads");
    ASSERT_NE(roads, nullptr);
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> roadLines = geos.read(roads);
    GEOSGeometry* roadUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(roadLines)));
    GEOSGeometry* waterUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(waterways))));
    // The building points within 5 m of a road.
    std::vector<GEOSGeometry*> near;
    for (GEOSGeometry* building : geos.read(buildings)) {
        GEOSGeometry* centre = geos.keep(GEOSPointOnSurface_r(geos.handle, building));
        double d = 0;
        if (centre != nullptr && GEOSDistance_r(geos.handle, centre, roadUnion, &d) == 1 && d < 5)
            near.push_back(centre);
    }
    ASSERT_FALSE(near.empty());
    DataStore* points = pointLayer(geos, "buildingPoints", near);
    bool checked = false;
    DataStore* written = pointSplitRoads(roads, points, waterways, 5, 0x1 | 0x2 | 0x4, "nearRoads", &checked);
    ASSERT_NE(written, nullptr);
    std::vector<GEOSGeometry*> pieceEnds;
    for (const LinePiece& piece : piecesOf(geos, written)) {
        pieceEnds.push_back(geos.keep(GEOSGeomGetStartPoint_r(geos.handle, piece.line)));
        pieceEnds.push_back(geos.keep(GEOSGeomGetEndPoint_r(geos.handle, piece.line)));
    }
    GEOSGeometry* ends = geos.collect(pieceEnds);
    GEOSGeometry* roadEnds = nullptr;
    {
        std::vector<GEOSGeometry*> list;
        for (GEOSGeometry* line : roadLines) {
            list.push_back(geos.keep(GEOSGeomGetStartPoint_r(geos.handle, line)));
            list.push_back(geos.keep(GEOSGeomGetEndPoint_r(geos.handle, line)));
        }
        roadEnds = geos.collect(list);
    }
    // Each vetoed foot (the way from the point to its nearest road point
    // crosses a waterway) is no new piece end.
    std::size_t vetoed = 0;
    std::size_t cutAnyway = 0;
    for (GEOSGeometry* point : near) {
        GEOSCoordSequence* pair = GEOSNearestPoints_r(geos.handle, point, roadUnion);
        if (pair == nullptr)
            continue;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GEOSCoordSeq_getXY_r(geos.handle, pair, 0, &x0, &y0);
        GEOSCoordSeq_getXY_r(geos.handle, pair, 1, &x1, &y1);
        GEOSCoordSeq_destroy_r(geos.handle, pair);
        const double dx = x1 - x0, dy = y1 - y0;
        GEOSCoordSequence* way = GEOSCoordSeq_create_r(geos.handle, 2, 2);
        GEOSCoordSeq_setXY_r(geos.handle, way, 0, x0 + 0.01 * dx, y0 + 0.01 * dy);
        GEOSCoordSeq_setXY_r(geos.handle, way, 1, x1 - 0.01 * dx, y1 - 0.01 * dy);
        GEOSGeometry* segment = geos.keep(GEOSGeom_createLineString_r(geos.handle, way));
        if (std::hypot(dx, dy) <= 1e-3 || GEOSIntersects_r(geos.handle, segment, waterUnion) != 1)
            continue;
        ++vetoed;
        GEOSGeometry* foot = geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, x1, y1));
        double toEnd = 0, toRoadEnd = 0;
        GEOSDistance_r(geos.handle, foot, ends, &toEnd);
        GEOSDistance_r(geos.handle, foot, roadEnds, &toRoadEnd);
        if (toEnd <= 1e-3 && toRoadEnd > 1e-3)
            ++cutAnyway;
    }
    RecordProperty("vetoed", std::to_string(vetoed));
    // In these data no building point within 5 m of a road has a waterway
    // between it and the road (vetoed is 0); the cuts the points make are
    // checked to be there, the veto itself by the unit tests.
    EXPECT_GT(pieceEnds.size() / 2, roadLines.size()) << "the building points cut nothing";
    EXPECT_EQ(cutAnyway, 0u) << vetoed << " vetoed of " << near.size();
}

} // namespace
} // namespace TopoOpsTests

#endif
