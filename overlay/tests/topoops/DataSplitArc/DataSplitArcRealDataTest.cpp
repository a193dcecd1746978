// The Liechtenstein roads and waterways cut at their sharp bends and at the
// building points near them, the waterways restricting the cuts, through a
// topology and store to store, from shapefiles and from the GeoPackage,
// checked against GEOS.

#include "../LineSplitTestSupport.h"

#include <OverlayOps/topoops/DataSplitArc.h>

#include <Mathematics/MathT.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <cmath>
#include <map>

#ifdef VEL_TEST_HAVE_GEOS

namespace TopoOpsTests {
namespace {

using OverlayOps::DataSplitArc;

const double kSplitRealTolerance = 1e-3;
const double kSplitRealBuffer = 10;

class DataSplitArcRealDataTest : public LineSplitRealDataTest {
protected:
    // One run; the two result layers (roads, waterways).
    std::pair<DataStore*, DataStore*> splitRun(DataStore* roads, DataStore* waterways, DataStore* points,
                                               unsigned char mode, const std::string& name)
    {
        DataStore* roadsOut =
            sqliteLayer((name + "Roads").c_str(), roads->GetFeatureSchema(), "", SpatialReferenceType_Uknown, false);
        DataStore* waterOut = sqliteLayer((name + "Water").c_str(), waterways->GetFeatureSchema(), "",
                                          SpatialReferenceType_Uknown, false);
        EXPECT_TRUE(roadsOut != nullptr && waterOut != nullptr);
        if (roadsOut == nullptr || waterOut == nullptr)
            return {nullptr, nullptr};
        DataSplitArc op;
        op.addOriginDataStore(roads);
        op.addOriginDataStore(waterways);
        op.addOriginDataStore(points);
        op.addSplitDataStore(points);
        op.addRestrictDataStore(waterways);
        op.addResultDataStore(roadsOut);
        op.addResultDataStore(waterOut);
        op.setFuzzyTolerance(kSplitRealTolerance);
        op.setIntersectionEpsilon(1e-9);
        op.setRedundancyVertexTolerance(1e-6);
        op.setMemeoryLinkFIDs(true);
        op.setMainIDNormalize(true);
        op.setLinkArcStyle(7);
        op.setProcessMode(mode);
        op.setBreakLengthEpsilon(20);
        op.setBreakAngleEpsilon(60 * Vel::Mathematics::MathT<double>::PI / 180);
        op.setBufferDistance(kSplitRealBuffer);
        EXPECT_TRUE(op.process()) << LastError::text();
        if (!(mode & DataSplitArc::kStoreMode)) {
            RefineKernel::TopologyCheck check;
            check.setTopology(op.getDataSpatialCheck()->getTopology());
            check.setOutPutInfoFlag(true);
            EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
        }
        const auto& results = op.getResultDataStores();
        if (results.size() == 2)
            return {results[0], results[1]};
        return {roadsOut, waterOut};
    }

    // The points of the geometry's vertices (unique), owned by geos.
    static GEOSGeometry* verticesOf(TopoOpsGeos& geos, const std::vector<GEOSGeometry*>& lines)
    {
        return geos.keep(GEOSGeom_extractUniquePoints_r(geos.handle, geos.collect(lines)));
    }

    // Checks the pieces of one layer against its lines: lengths, coverage by
    // attribute group both ways, validity, and where the pieces end. allowed
    // holds the points (besides vertices and feet) where a piece may end;
    // with it, the lines are taken as a topology holds them: a stretch that
    // a line runs along twice (there and straight back) counts once.
    void expectPiecesOf(TopoOpsGeos& geos, DataStore* source, DataStore* written, GEOSGeometry* vertices,
                        GEOSGeometry* allowed, const std::vector<GEOSGeometry*>& points, const char* what)
    {
        SCOPED_TRACE(what);
        const std::vector<LinePiece> lines = piecesOf(geos, source);
        const std::vector<LinePiece> pieces = piecesOf(geos, written);
        ASSERT_FALSE(pieces.empty());
        double lineLength = 0;
        double pieceLength = 0;
        std::multimap<std::string, GEOSGeometry*> linesByAttributes;
        std::multimap<std::string, GEOSGeometry*> piecesByAttributes;
        std::vector<GEOSGeometry*> pieceLines;
        for (const LinePiece& line : lines) {
            lineLength += allowed != nullptr ? geos.length(geos.keep(GEOSUnaryUnion_r(geos.handle, line.line)))
                                             : geos.length(line.line);
            linesByAttributes.emplace(line.attributes, line.line);
        }
        for (const LinePiece& piece : pieces) {
            pieceLength += geos.length(piece.line);
            piecesByAttributes.emplace(piece.attributes, piece.line);
            pieceLines.push_back(piece.line);
        }
        EXPECT_GT(pieces.size(), lines.size()) << "nothing was cut";
        EXPECT_NEAR(pieceLength, lineLength, 1e-9 * lineLength);
        EXPECT_TRUE(geos.allValid(pieceLines));
        LineGroups lineGroups(geos, linesByAttributes);
        LineGroups pieceGroups(geos, piecesByAttributes);
        std::size_t foreign = 0;
        for (const LinePiece& piece : pieces)
            if (!lineGroups.holds(piece.line, piece.attributes))
                ++foreign;
        EXPECT_EQ(foreign, 0u) << "pieces off the line whose attributes they carry";
        std::size_t uncovered = 0;
        for (const LinePiece& line : lines)
            if (!pieceGroups.holds(line.line, line.attributes))
                ++uncovered;
        EXPECT_EQ(uncovered, 0u) << "lines not covered by their pieces";

        // Every piece end is an input vertex, an allowed point, or the foot
        // of a split point: its nearest point on the piece.
        const NearPoints nearVertices(geos, vertices);
        const NearPoints nearAllowed(geos, allowed != nullptr ? allowed : vertices);
        const double slack = 2 * kSplitRealTolerance;
        std::size_t strays = 0;
        std::size_t feet = 0;
        for (GEOSGeometry* line : pieceLines) {
            for (GEOSGeometry* end : {geos.keep(GEOSGeomGetStartPoint_r(geos.handle, line)),
                                      geos.keep(GEOSGeomGetEndPoint_r(geos.handle, line))}) {
                if (nearVertices.near(geos, end, slack) || nearAllowed.near(geos, end, slack))
                    continue;
                // A point may cut a line far off when that line is the
                // nearest whose box meets its search box: the foot is then
                // farther than the buffer distance.
                bool foot = false;
                for (std::size_t k = 0; k < points.size() && !foot; ++k) {
                    double toEnd = 0, toLine = 0;
                    GEOSDistance_r(geos.handle, points[k], end, &toEnd);
                    if (GEOSDistance_r(geos.handle, points[k], line, &toLine) == 1)
                        foot = toEnd - toLine <= slack;
                }
                if (foot)
                    ++feet;
                else
                    ++strays;
            }
        }
        EXPECT_EQ(strays, 0u) << "piece ends that are neither vertices nor feet";
        EXPECT_GT(feet, 0u) << "no split point cut";
        RecordProperty(std::string(what) + " pieces", std::to_string(pieces.size()));
    }
};

TEST_F(DataSplitArcRealDataTest, RoadsAndWaterwaysCutAtBendsAndBuildingPointsInBothModes)
{
    DataStore* roads = realLayer("liechtenstein", "roads");
    DataStore* waterways = realLayer("liechtenstein", "waterways");
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (roads == nullptr || waterways == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are missing";
    roads = windowOf(roads, "windowRoads");
    waterways = windowOf(waterways, "windowWater");
    ASSERT_TRUE(roads != nullptr && waterways != nullptr);
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> roadLines = geos.read(roads);
    const std::vector<GEOSGeometry*> waterLines = geos.read(waterways);
    std::vector<GEOSGeometry*> allLines = roadLines;
    allLines.insert(allLines.end(), waterLines.begin(), waterLines.end());
    GEOSGeometry* lineUnion = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(allLines)));
    ASSERT_NE(lineUnion, nullptr);
    // The building points within the search distance of a line.
    std::vector<GEOSGeometry*> near;
    for (GEOSGeometry* building : geos.read(buildings)) {
        GEOSGeometry* centre = geos.keep(GEOSPointOnSurface_r(geos.handle, building));
        double d = 0;
        if (centre != nullptr && GEOSDistance_r(geos.handle, centre, lineUnion, &d) == 1 && d < kSplitRealBuffer) {
            near.push_back(centre);
        }
    }
    ASSERT_FALSE(near.empty());
    DataStore* points = pointLayer(geos, "buildingPoints", near);
    ASSERT_NE(points, nullptr);

    GEOSGeometry* roadVertices = verticesOf(geos, roadLines);
    GEOSGeometry* waterVertices = verticesOf(geos, waterLines);
    // Where the lines of both layers meet: the nodes of the noded lines.
    GEOSGeometry* noded = geos.keep(GEOSNode_r(geos.handle, geos.collect(allLines)));
    ASSERT_NE(noded, nullptr);
    std::vector<GEOSGeometry*> nodeList;
    for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, noded); ++i) {
        const GEOSGeometry* edge = GEOSGetGeometryN_r(geos.handle, noded, i);
        nodeList.push_back(geos.keep(GEOSGeomGetStartPoint_r(geos.handle, edge)));
        nodeList.push_back(geos.keep(GEOSGeomGetEndPoint_r(geos.handle, edge)));
    }
    GEOSGeometry* nodes = geos.collect(nodeList);

    DataStore* roadsPackaged = geoPackageCopy(roads, "packagedRoads");
    DataStore* waterPackaged = geoPackageCopy(waterways, "packagedWater");
    DataStore* pointsPackaged = geoPackageCopy(points, "packagedPoints");
    ASSERT_TRUE(roadsPackaged != nullptr && waterPackaged != nullptr && pointsPackaged != nullptr);

    for (const unsigned char mode : {DataSplitArc::kBendSplit, DataSplitArc::kStoreMode}) {
        const bool storeMode = (mode & DataSplitArc::kStoreMode) != 0;
        const std::string name = storeMode ? "store" : "topology";
        SCOPED_TRACE(name);
        const auto written = splitRun(roads, waterways, points, mode, name);
        ASSERT_TRUE(written.first != nullptr && written.second != nullptr);
        // Through a topology the lines are also cut where they meet.
        expectPiecesOf(geos, roads, written.first, roadVertices, storeMode ? nullptr : nodes, near, "roads");
        expectPiecesOf(geos, waterways, written.second, waterVertices, storeMode ? nullptr : nodes, near,
                       "waterways");
        if (storeMode) {
            // No cut at a crossing of two roads that is a vertex of neither.
            const NearPoints vertices(geos, roadVertices);
            std::vector<GEOSGeometry*> crossings;
            for (GEOSGeometry* node : nodeList)
                if (!vertices.near(geos, node, 2 * kSplitRealTolerance))
                    crossings.push_back(node);
            ASSERT_FALSE(crossings.empty());
            const NearPoints crossingSet(geos, geos.collect(crossings));
            std::size_t atCrossing = 0;
            for (const LinePiece& piece : piecesOf(geos, written.first))
                for (GEOSGeometry* end : {geos.keep(GEOSGeomGetStartPoint_r(geos.handle, piece.line)),
                                          geos.keep(GEOSGeomGetEndPoint_r(geos.handle, piece.line))})
                    if (crossingSet.near(geos, end, kSplitRealTolerance))
                        ++atCrossing;
            EXPECT_EQ(atCrossing, 0u) << "store mode cut at crossings";
        }
        expectOpensWithOgrinfo((name + "Roads").c_str());
        expectOpensWithOgrinfo((name + "Water").c_str());
        // The same layers read from the GeoPackage (geometries only) cut
        // the same way.
        const auto packaged = splitRun(roadsPackaged, waterPackaged, pointsPackaged, mode, name + "Packaged");
        ASSERT_TRUE(packaged.first != nullptr && packaged.second != nullptr);
        EXPECT_TRUE(wktsOf(packaged.first) == wktsOf(written.first)) << "the GeoPackage roads are cut alike";
        EXPECT_TRUE(wktsOf(packaged.second) == wktsOf(written.second)) << "the GeoPackage waterways are cut alike";
        if (kLineSplitWindowOnly)
            continue;
        const auto again = splitRun(roads, waterways, points, mode, name + "Again");
        ASSERT_TRUE(again.first != nullptr && again.second != nullptr);
        // Compared without printing the layers.
        EXPECT_TRUE(wktsOf(again.first) == wktsOf(written.first)) << "a second run writes the same roads";
        EXPECT_TRUE(wktsOf(again.second) == wktsOf(written.second)) << "a second run writes the same waterways";
    }
}

} // namespace
} // namespace TopoOpsTests

#endif
