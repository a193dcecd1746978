// The building points of Liechtenstein (GEOS point-on-surface of each
// outline) moved off the roads: symbols 2 mm, roads 0.5 mm, 1:25,000, read
// from shapefiles and from a GeoPackage. The judges are GEOS: the widened
// roads, the symbol boxes and the distances are measured here, not taken
// from the solver.

#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/PointPolylineConflictSolver/PointPolylineConflictSolver.h>

#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::PointPolylineConflictSolver;
using Vel::StoreCore::LastError;

constexpr double kPplRealScale = 25000.0;
constexpr double kPplRealSymbolMm = 2.0;
constexpr double kPplRealRoadMm = 0.5;

// The roads as GEOS sees them: the lines, their widened union (prepared) and
// distances to them.
class PplRealRoads {
public:
    PplRealRoads(GeosSession& geos, const std::vector<std::string>& roads, double halfWidth) : m_geos(geos)
    {
        std::vector<GEOSGeometry*> lines;
        std::vector<GEOSGeometry*> buffers;
        for (const std::string& text : roads)
            if (GEOSGeometry* g = geos.read(text)) {
                buffers.push_back(GEOSBuffer_r(geos.context, g, halfWidth, 8));
                lines.push_back(g);
            }
        GEOSGeometry* bufferSet = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, buffers.data(),
                                                              static_cast<unsigned>(buffers.size()));
        m_widened = GEOSUnaryUnion_r(geos.context, bufferSet);
        GEOSGeom_destroy_r(geos.context, bufferSet);
        m_lines = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, lines.data(),
                                              static_cast<unsigned>(lines.size()));
        m_preparedWidened = GEOSPrepare_r(geos.context, m_widened);
        m_preparedLines = GEOSPrepare_r(geos.context, m_lines);
    }
    PplRealRoads(const PplRealRoads&) = delete;
    PplRealRoads& operator=(const PplRealRoads&) = delete;
    ~PplRealRoads()
    {
        GEOSPreparedGeom_destroy_r(m_geos.context, m_preparedWidened);
        GEOSPreparedGeom_destroy_r(m_geos.context, m_preparedLines);
        GEOSGeom_destroy_r(m_geos.context, m_widened);
        GEOSGeom_destroy_r(m_geos.context, m_lines);
    }

    bool boxMeetsWidened(double x, double y, double half) const
    {
        GEOSGeometry* box = GEOSGeom_createRectangle_r(m_geos.context, x - half, y - half, x + half, y + half);
        const bool meets = GEOSPreparedIntersects_r(m_geos.context, m_preparedWidened, box) == 1;
        GEOSGeom_destroy_r(m_geos.context, box);
        return meets;
    }
    double distance(double x, double y) const
    {
        GEOSGeometry* p = GEOSGeom_createPointFromXY_r(m_geos.context, x, y);
        double d = 0;
        GEOSPreparedDistance_r(m_geos.context, m_preparedLines, p, &d);
        GEOSGeom_destroy_r(m_geos.context, p);
        return d;
    }

private:
    GeosSession& m_geos;
    GEOSGeometry* m_widened = nullptr;
    GEOSGeometry* m_lines = nullptr;
    const GEOSPreparedGeometry* m_preparedWidened = nullptr;
    const GEOSPreparedGeometry* m_preparedLines = nullptr;
};

struct PplRealPoint {
    double x = 0;
    double y = 0;
    std::string osmId;
    std::string building;
    std::string flag;
};

std::vector<PplRealPoint> pplRealPoints(DataStore* store)
{
    std::vector<PplRealPoint> points;
    const int osm = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int building = store->GetFeatureSchema()->GetFieldIndex("building");
    const int flag = store->GetFeatureSchema()->GetFieldIndex("FlagID");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        PplRealPoint p;
        if (const auto* point = dynamic_cast<const Vel::Geometries::Point*>(feature->GetGeometry())) {
            p.x = point->getX();
            p.y = point->getY();
        } else {
            p.x = p.y = NAN;
        }
        for (const auto& [index, text] : {std::make_pair(osm, &p.osmId), std::make_pair(building, &p.building),
                                          std::make_pair(flag, &p.flag)})
            if (index >= 0 && feature->Attributemap().find(index)) {
                const char* value = feature->Attributemap().at(index).toString();
                *text = value != nullptr ? value : "";
            }
        points.push_back(p);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return points;
}

class PointPolylineConflictSolverRealDataTest : public RefineOpsFolderTest {
public:
    PointPolylineConflictSolverRealDataTest() : RefineOpsFolderTest("refineops-pointline-real") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        for (const char* name : {"roads", "buildings"})
            if (!copySharedLayer("liechtenstein", name, liechtensteinTestWindow()))
                GTEST_SKIP() << "the Liechtenstein layers are missing";
        // One point on the surface of every building outline, with its
        // osm_id and building type.
        DataStore* buildings = openShapefile(m_data + "/buildings.shp");
        ASSERT_NE(buildings, nullptr);
        GeosSession geos;
        GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.context);
        std::vector<TextRow> rows;
        for (const PplRealPoint& b : pplRealBuildingRows(buildings, geos, writer))
            rows.push_back({b.flag, {b.osmId, b.building}});
        GEOSWKTWriter_destroy_r(geos.context, writer);
        ASSERT_GT(rows.size(), 100u);
        ASSERT_NE(textLayer("points", Geometries::GeometryType_Point, {"osm_id", "building"}, rows), nullptr);
        releaseAll();
        m_gpkg = m_data + "/liechtenstein.gpkg";
        ASSERT_TRUE(copyIntoGeoPackage(m_data + "/roads.shp", m_gpkg, "roads"));
        // Points stay points (the roads' copy promotes to multi-lines).
        commandOutput("ogr2ogr -q -update -f GPKG '" + m_gpkg + "' '" + m_data + "/points.shp' -nln points 2>&1");
        ASSERT_GE(ogrFeatureCount(m_gpkg, "points"), 100);
    }

    // The building rows: WKT of the point in flag, osm_id, building.
    static std::vector<PplRealPoint> pplRealBuildingRows(DataStore* buildings, GeosSession& geos, GEOSWKTWriter* writer)
    {
        std::vector<PplRealPoint> rows;
        const int osm = buildings->GetFeatureSchema()->GetFieldIndex("osm_id");
        const int type = buildings->GetFeatureSchema()->GetFieldIndex("building");
        buildings->ResetReading();
        while (Feature* feature = buildings->GetNextFeature()) {
            GEOSGeometry* outline = geos.read(wktOf(feature->GetGeometry()));
            GEOSGeometry* inside = outline != nullptr ? GEOSPointOnSurface_r(geos.context, outline) : nullptr;
            if (inside != nullptr && GEOSisEmpty_r(geos.context, inside) == 0) {
                PplRealPoint row;
                char* text = GEOSWKTWriter_write_r(geos.context, writer, inside);
                row.flag = text;
                GEOSFree_r(geos.context, text);
                if (osm >= 0 && feature->Attributemap().find(osm))
                    row.osmId = feature->Attributemap().at(osm).toString();
                if (type >= 0 && feature->Attributemap().find(type)) {
                    const char* value = feature->Attributemap().at(type).toString();
                    row.building = value != nullptr ? value : "";
                }
                rows.push_back(row);
            }
            if (inside != nullptr)
                GEOSGeom_destroy_r(geos.context, inside);
            if (outline != nullptr)
                GEOSGeom_destroy_r(geos.context, outline);
            Feature::DestroyFeature(feature);
        }
        buildings->ResetReading();
        return rows;
    }

    // One run into <folder>/<name>.shp; the written points.
    std::vector<PplRealPoint> pplRealRun(bool geoPackage, bool mode, const std::string& name)
    {
        DataStore* points = geoPackage ? openDatabaseLayer(m_gpkg, "points") : openShapefile(m_data + "/points.shp");
        DataStore* roads = geoPackage ? openDatabaseLayer(m_gpkg, "roads") : openShapefile(m_data + "/roads.shp");
        EXPECT_NE(points, nullptr);
        EXPECT_NE(roads, nullptr);
        if (points == nullptr || roads == nullptr)
            return {};
        DataStore* result = emptyLike(points, m_folder + "/" + name + ".shp");
        PointPolylineConflictSolver* solver = PointPolylineConflictSolver::create();
        solver->addSourcePointLayer(points);
        solver->addResultLayer(result);
        solver->addRestrictLineLayer(roads);
        solver->setSrsDistanceEpsilon(kPplRealSymbolMm);
        solver->setResDistanceEpsilon(kPplRealRoadMm);
        solver->setScale(kPplRealScale);
        solver->setMode(mode);
        solver->setDivSection(4);
        solver->setFlagField("FlagID");
        EXPECT_TRUE(solver->process()) << LastError::text();
        PointPolylineConflictSolver::StoreList results;
        solver->getDstDataStore(results);
        for (DataStore* store : results)
            if (store != result)
                keep(store);
        PointPolylineConflictSolver::destroy(solver);
        releaseAll();
        const std::string path = m_folder + "/" + name + ".shp";
        EXPECT_EQ(ogrFeatureCount(path, name), ogrFeatureCount(m_data + "/points.shp", "points"));
        DataStore* written = openShapefile(path);
        EXPECT_NE(written, nullptr);
        if (written == nullptr)
            return {};
        EXPECT_EQ(firstInvalidGeometry(written), "");
        std::vector<PplRealPoint> out = pplRealPoints(written);
        releaseAll();
        return out;
    }

    std::vector<std::string> pplRealRoadLines()
    {
        std::vector<std::string> lines;
        DataStore* roads = openShapefile(m_data + "/roads.shp");
        roads->ResetReading();
        while (Feature* feature = roads->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr)
                lines.push_back(wktOf(feature->GetGeometry()));
            Feature::DestroyFeature(feature);
        }
        releaseAll();
        return lines;
    }

    std::string m_gpkg;
};

TEST_F(PointPolylineConflictSolverRealDataTest, MovedSymbolsKeepOffTheRoadsAndEachOther)
{
    DataStore* source = openShapefile(m_data + "/points.shp");
    ASSERT_NE(source, nullptr);
    const std::vector<PplRealPoint> inputs = pplRealPoints(source);
    releaseAll();
    const double c = PointPolylineConflictSolver::convertEpsilon(kPplRealSymbolMm, kPplRealScale);
    const double a = PointPolylineConflictSolver::convertEpsilon(kPplRealRoadMm, kPplRealScale);
    const double fan = 1.5 * 1.01 * (c + a);
    GeosSession geos;
    const PplRealRoads roads(geos, pplRealRoadLines(), a);
    std::size_t before = 0;
    std::vector<double> lineDistance;
    for (const PplRealPoint& p : inputs) {
        before += roads.boxMeetsWidened(p.x, p.y, c) ? 1 : 0;
        lineDistance.push_back(roads.distance(p.x, p.y));
    }
    std::multiset<std::string> inputKeys;
    for (const PplRealPoint& p : inputs)
        inputKeys.insert(p.osmId + "|" + p.building);

    for (const bool geoPackage : {false, true}) {
        // The shapefiles keep to P's side, the GeoPackage run may cross.
        const bool mode = !geoPackage;
        SCOPED_TRACE(geoPackage ? "GeoPackage, both sides" : "shapefiles, own side");
        const std::vector<PplRealPoint> out = pplRealRun(geoPackage, mode, geoPackage ? "gpkg_moved" : "shp_moved");
        ASSERT_EQ(out.size(), inputs.size());
        std::multiset<std::string> outputKeys;
        for (const PplRealPoint& p : out)
            outputKeys.insert(p.osmId + "|" + p.building);
        EXPECT_EQ(outputKeys, inputKeys) << "every building point written once with its attributes";

        // Written in read order: output i is input i.
        std::size_t after = 0, moved = 0, flagged = 0, movedOnRoad = 0, tooFar = 0, unflaggedMoved = 0, tooClose = 0;
        std::vector<std::size_t> movedIndexes;
        std::vector<std::size_t> obstacleIndexes;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const PplRealPoint& p = out[i];
            ASSERT_EQ(p.osmId, inputs[i].osmId);
            after += roads.boxMeetsWidened(p.x, p.y, c) ? 1 : 0;
            flagged += p.flag == "1" ? 1 : 0;
            const double shift = std::hypot(p.x - inputs[i].x, p.y - inputs[i].y);
            if (shift == 0.0) {
                if (p.flag.empty())
                    obstacleIndexes.push_back(i);
                continue;
            }
            ++moved;
            movedIndexes.push_back(i);
            unflaggedMoved += p.flag != "1" ? 1 : 0;
            movedOnRoad += roads.boxMeetsWidened(p.x, p.y, c) ? 1 : 0;
            tooClose += roads.distance(p.x, p.y) < c + a - 1e-6 ? 1 : 0;
            const double reach = lineDistance[i] + fan + (mode ? 0.0 : lineDistance[i]);
            tooFar += shift > reach + 1e-6 ? 1 : 0;
        }
        std::printf("[ pointline ] %s: %zu points, %zu symbol boxes on a widened road before, %zu after, %zu "
                    "doubtful, %zu moved, %zu moved boxes meeting a widened road\n",
                    geoPackage ? "gpkg" : "shp", out.size(), before, after, flagged, moved, movedOnRoad);
        EXPECT_LT(after, before);
        EXPECT_GT(moved, 0u);
        EXPECT_EQ(unflaggedMoved, 0u);
        EXPECT_EQ(tooFar, 0u) << "a point moved farther than its fan reaches";
        // The clearance a target must keep is c + a from the nearest road
        // line, a circle: the corners of a symbol box (c x sqrt 2 from its
        // point) still reach into a widened road that does not run along
        // an axis. Only the circle is checked; the box count is printed.
        EXPECT_EQ(tooClose, 0u) << "a moved point nearer than c + a to a road";

        // Boxes of moved points against the obstacles (points written
        // unchanged and unflagged) and each other.
        auto meet = [&](std::size_t i, std::size_t j) {
            return std::fabs(out[i].x - out[j].x) <= 2 * c && std::fabs(out[i].y - out[j].y) <= 2 * c;
        };
        std::size_t onObstacle = 0, onMoved = 0;
        for (std::size_t k = 0; k < movedIndexes.size(); ++k) {
            for (std::size_t j : obstacleIndexes)
                onObstacle += meet(movedIndexes[k], j) ? 1 : 0;
            for (std::size_t m = k + 1; m < movedIndexes.size(); ++m)
                onMoved += meet(movedIndexes[k], movedIndexes[m]) ? 1 : 0;
        }
        EXPECT_EQ(onObstacle, 0u) << "a moved box meets an obstacle box";
        EXPECT_EQ(onMoved, 0u) << "two moved boxes meet";
    }
}

TEST_F(PointPolylineConflictSolverRealDataTest, TwoRunsWriteTheSameLayer)
{
    const std::vector<PplRealPoint> first = pplRealRun(false, false, "first");
    const std::vector<PplRealPoint> second = pplRealRun(false, false, "second");
    ASSERT_EQ(first.size(), second.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differ += first[i].x != second[i].x || first[i].y != second[i].y || first[i].flag != second[i].flag ? 1 : 0;
    EXPECT_EQ(differ, 0u);
}

} // namespace
