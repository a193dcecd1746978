// Missions 141, 144, 171 and 178 through the taskrunner program on copies of
// the Liechtenstein roads, waterways, buildings and land use: roads moved off the
// waterways come no nearer to them anywhere and every road is written (a
// road lying on another one as that one's arc); the
// roads split by class keep their nodes where they were; building points
// are sorted into visible and hidden ones each once, none moved further
// than the remove radius; points moved off the land-use outlines stay on
// their side of each. Each output read back with GDAL.

#include "../MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#if defined(VEL_OGRINFO) && defined(VEL_OGR2OGR)

#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace MissionTest {
namespace {

const char kConflictRealDataMissions[] = R"(
  <Mission id="141" note="线冲突处理：">
    <ParaIn>
      <Layers>
        <FilePath>data/roads</FilePath>
        <FilePath note="restrict">data/waterways</FilePath>
      </Layers>
      <Parameter>
        <Scale>25000</Scale>
        <SrsDistanceEpsilon>0.5</SrsDistanceEpsilon>
        <ResDistanceEpsilon>0.3</ResDistanceEpsilon>
        <DistanceEpsilon>0.2</DistanceEpsilon>
        <FuzzyTolerance>0.001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/roads_off_water</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="31" note="道路按等级分层：">
    <ParaIn><FilePath field="highway" filterValues="primary,secondary,tertiary,residential">data/roads</FilePath></ParaIn>
  </Mission>
  <Mission id="144" note="道路冲突处理：">
    <ParaIn>
      <Layers>
        <FilePath>data/roads_primary</FilePath>
        <FilePath>data/roads_secondary</FilePath>
        <FilePath>data/roads_tertiary</FilePath>
        <FilePath>data/roads_residential</FilePath>
      </Layers>
      <Parameter>
        <Scale>10000</Scale>
        <SrsDistanceEpsilon>0.5</SrsDistanceEpsilon>
        <ResDistanceEpsilon>0.8</ResDistanceEpsilon>
        <DistanceEpsilon>0.2</DistanceEpsilon>
        <RestrictLayerCount>1</RestrictLayerCount>
        <FuzzyTolerance>0.001</FuzzyTolerance>
      </Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="DstDataStores">
        <FilePath>out/primary</FilePath><FilePath>out/secondary</FilePath>
        <FilePath>out/tertiary</FilePath><FilePath>out/residential</FilePath>
      </Layers>
    </ParaOut>
  </Mission>
  <Mission id="171" note="点冲突处理：">
    <ParaIn>
      <Layers><FilePath>data/building_points</FilePath></Layers>
      <Parameter><Scale>10000</Scale><Width>2</Width><Height>2</Height><RemoveRadius>1</RemoveRadius></Parameter>
    </ParaIn>
    <ParaOut>
      <Layers note="VisiblePointsDataStore"><FilePath>out/points_visible</FilePath></Layers>
      <Layers note="InvisiblePointsDataStore"><FilePath>out/points_hidden</FilePath></Layers>
    </ParaOut>
  </Mission>
  <Mission id="178" note="点面冲突处理：">
    <ParaIn>
      <Layers>
        <FilePath>data/building_points</FilePath>
        <FilePath note="restrictPolygon">data/landuse</FilePath>
      </Layers>
      <Parameter><Scale>10000</Scale><PointSymbolX>2</PointSymbolX><PointSymbolY>2</PointSymbolY></Parameter>
    </ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/points_off_landuse</FilePath></Layers></ParaOut>
  </Mission>
  <Mission id="178" note="缺少点图层：">
    <ParaIn><Layers><FilePath note="restrictPolygon">data/landuse</FilePath></Layers></ParaIn>
    <ParaOut><Layers note="DstDataStores"><FilePath>out/never_points</FilePath></Layers></ParaOut>
  </Mission>
)";

struct ConflictFeature {
    std::string id;
    OGRGeometryH geometry = nullptr; // owned by the layer read
    OGREnvelope box;
};

// Every feature of a shapefile with its id (the named field) and geometry.
class ConflictLayerRead {
public:
    explicit ConflictLayerRead(const std::string& file, const char* idField = "osm_id")
    {
        GDALAllRegister();
        GDALDatasetH dataset
            = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        EXPECT_NE(dataset, nullptr) << file;
        if (dataset == nullptr)
            return;
        OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            ConflictFeature read;
            const int field = OGR_F_GetFieldIndex(feature, idField);
            if (field >= 0)
                read.id = OGR_F_GetFieldAsString(feature, field);
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                read.geometry = OGR_G_Clone(g);
                OGR_G_GetEnvelope(read.geometry, &read.box);
            }
            features.push_back(read);
            OGR_F_Destroy(feature);
        }
        GDALClose(dataset);
    }
    ~ConflictLayerRead()
    {
        for (ConflictFeature& feature : features)
            OGR_G_DestroyGeometry(feature.geometry);
    }
    ConflictLayerRead(const ConflictLayerRead&) = delete;
    ConflictLayerRead& operator=(const ConflictLayerRead&) = delete;

    std::vector<ConflictFeature> features;
};

// The vertices of a line or multi-line.
std::vector<std::pair<double, double>> conflictVertices(OGRGeometryH g)
{
    std::vector<std::pair<double, double>> points;
    if (g == nullptr)
        return points;
    for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k) {
        const auto part = conflictVertices(OGR_G_GetGeometryRef(g, k));
        points.insert(points.end(), part.begin(), part.end());
    }
    for (int p = 0; p < OGR_G_GetPointCount(g); ++p)
        points.emplace_back(OGR_G_GetX(g, p), OGR_G_GetY(g, p));
    return points;
}

// The end points of each part of a line or multi-line.
std::vector<std::pair<double, double>> conflictEnds(OGRGeometryH g)
{
    std::vector<std::pair<double, double>> ends;
    if (g == nullptr)
        return ends;
    for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k) {
        const auto part = conflictEnds(OGR_G_GetGeometryRef(g, k));
        ends.insert(ends.end(), part.begin(), part.end());
    }
    if (const int n = OGR_G_GetPointCount(g); n > 0) {
        ends.emplace_back(OGR_G_GetX(g, 0), OGR_G_GetY(g, 0));
        ends.emplace_back(OGR_G_GetX(g, n - 1), OGR_G_GetY(g, n - 1));
    }
    return ends;
}

// The distance from the point to the nearest of the features, capped at
// `cap`: only features whose box comes within the cap are measured.
double conflictNearest(const std::vector<ConflictFeature>& features, double x, double y, double cap)
{
    double nearest = cap;
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, x, y);
    for (const ConflictFeature& feature : features) {
        if (feature.geometry == nullptr || x < feature.box.MinX - nearest || x > feature.box.MaxX + nearest
            || y < feature.box.MinY - nearest || y > feature.box.MaxY + nearest)
            continue;
        nearest = std::min(nearest, OGR_G_Distance(point, feature.geometry));
    }
    OGR_G_DestroyGeometry(point);
    return nearest;
}

// The polygons (by their place in the list) the point lies inside.
std::vector<std::size_t> conflictContaining(const std::vector<ConflictFeature>& polygons, double x, double y)
{
    OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(point, 0, x, y);
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const ConflictFeature& polygon = polygons[i];
        if (polygon.geometry != nullptr && x >= polygon.box.MinX && x <= polygon.box.MaxX && y >= polygon.box.MinY
            && y <= polygon.box.MaxY && OGR_G_Contains(polygon.geometry, point))
            inside.push_back(i);
    }
    OGR_G_DestroyGeometry(point);
    return inside;
}

class ConflictRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("data"));
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein/";
        for (const char* layer : {"roads", "waterways", "buildings", "landuse"})
            copyShapefileSet(shared + layer, path("data/") + layer);
        // One point inside each building, so that a point the mission
        // moves has left its building; most buildings carry no `osm_id`,
        // so the points are told apart by the building's row.
        m_ready = exists(path("data/roads.shp")) && exists(path("data/waterways.shp"))
            && exists(path("data/buildings.shp")) && exists(path("data/landuse.shp"))
            && command(std::string(VEL_OGR2OGR)
                   + " -dialect sqlite -sql \"SELECT ROWID AS bid, ST_PointOnSurface(geometry) AS geometry FROM buildings\" '"
                   + path("data/building_points.shp") + "' '" + path("data/buildings.shp") + "'")
                == 0;
    }

    bool m_ready = false;
};

TEST_F(ConflictRealDataTest, ConflictMissionsMoveOnlyWhatTheyMustAndKeepEveryFeature)
{
    if (!m_ready)
        GTEST_SKIP() << "the Liechtenstein layers or ogr2ogr are missing";
    EXPECT_NE(runMissions(kConflictRealDataMissions), 0) << "the last mission fails";
    const std::string log = readFile(path(TaskRunner::kBatchLogFileName));
    for (const char* line : {"线冲突处理：任务执行成功!", "道路冲突处理：任务执行成功!", "点冲突处理：任务执行成功!",
             "点面冲突处理：任务执行成功!", "缺少点图层：任务执行失败!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_FALSE(exists(path("out/never_points.shp")));

    // 141: every road is written (arc by arc), and no vertex the pass moved
    // off its road lies nearer a waterway than the road's nearest vertex
    // off the water did before (vertices the topology adds on a road, where
    // other roads meet it, are not moved).
    {
        const ConflictLayerRead roads(path("data/roads.shp"));
        const ConflictLayerRead waterways(path("data/waterways.shp"));
        const ConflictLayerRead moved(path("out/roads_off_water.shp"));
        constexpr double kCap = 30.0;
        constexpr double kOnWater = 0.01; // crossings and shared nodes
        std::map<std::string, std::vector<ConflictFeature>> given;
        std::map<std::string, double> before;
        for (const ConflictFeature& road : roads.features) {
            given[road.id].push_back(road);
            double& least = before.try_emplace(road.id, kCap).first->second;
            for (const auto& [x, y] : conflictVertices(road.geometry)) {
                const double d = conflictNearest(waterways.features, x, y, kCap);
                if (d > kOnWater)
                    least = std::min(least, d);
            }
        }
        std::set<std::string> written;
        int movedVertices = 0;
        int nearer = 0;
        for (const ConflictFeature& arc : moved.features) {
            written.insert(arc.id);
            const auto road = given.find(arc.id);
            ASSERT_NE(road, given.end()) << "an arc of no road: " << arc.id;
            for (const auto& [x, y] : conflictVertices(arc.geometry)) {
                if (conflictNearest(road->second, x, y, 1.0) <= 1e-6)
                    continue;
                ++movedVertices;
                const double d = conflictNearest(waterways.features, x, y, kCap);
                nearer += d > kOnWater && d < before.at(arc.id) - 1e-6 ? 1 : 0;
            }
        }
        EXPECT_GT(movedVertices, 100);
        EXPECT_EQ(nearer, 0) << "moved vertices nearer a waterway than their road was";
        // A road lying exactly on another one (the data has such copies)
        // is the same arc of the topology, written under the other's id.
        auto writtenCopy = [&](const ConflictFeature& road) {
            for (const ConflictFeature& other : roads.features) {
                if (other.id != road.id && written.count(other.id) != 0 && other.geometry != nullptr
                    && OGR_G_Within(other.geometry, road.geometry) && OGR_G_Within(road.geometry, other.geometry))
                    return true;
            }
            return false;
        };
        int copies = 0;
        for (const ConflictFeature& road : roads.features) {
            if (written.count(road.id) == 0) {
                EXPECT_TRUE(writtenCopy(road)) << "road " << road.id << " is not written";
                ++copies;
            }
        }
        EXPECT_LE(copies, 5);
        EXPECT_EQ(written.size() + copies, given.size());
    }

    // 144: the nodes stay where they were: every end of an arc written
    // lies on the roads of the four classes as they were given.
    {
        std::vector<ConflictLayerRead*> given;
        std::vector<std::unique_ptr<ConflictLayerRead>> held;
        for (const char* layer : {"primary", "secondary", "tertiary", "residential"}) {
            held.push_back(std::make_unique<ConflictLayerRead>(path("data/roads_") + layer + ".shp"));
            given.push_back(held.back().get());
        }
        std::vector<ConflictFeature> allGiven;
        for (const ConflictLayerRead* layer : given)
            allGiven.insert(allGiven.end(), layer->features.begin(), layer->features.end());
        int ends = 0;
        int movedEnds = 0;
        for (const char* layer : {"primary", "secondary", "tertiary", "residential"}) {
            const ConflictLayerRead written(path("out/") + layer + ".shp");
            EXPECT_FALSE(written.features.empty()) << layer;
            for (const ConflictFeature& arc : written.features) {
                for (const auto& [x, y] : conflictEnds(arc.geometry)) {
                    ++ends;
                    movedEnds += conflictNearest(allGiven, x, y, 1.0) > 1e-6 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(ends, 1000);
        EXPECT_EQ(movedEnds, 0);
    }

    // 171: every point is visible or hidden, once, near where it was.
    const ConflictLayerRead points(path("data/building_points.shp"), "bid");
    std::map<std::string, std::pair<double, double>> given;
    for (const ConflictFeature& point : points.features)
        given[point.id] = {OGR_G_GetX(point.geometry, 0), OGR_G_GetY(point.geometry, 0)};
    {
        const ConflictLayerRead visible(path("out/points_visible.shp"), "bid");
        const ConflictLayerRead hidden(path("out/points_hidden.shp"), "bid");
        EXPECT_FALSE(visible.features.empty());
        EXPECT_FALSE(hidden.features.empty());
        std::multiset<std::string> sorted;
        for (const ConflictLayerRead* layer : {&visible, &hidden}) {
            for (const ConflictFeature& point : layer->features) {
                sorted.insert(point.id);
                const auto found = given.find(point.id);
                ASSERT_NE(found, given.end()) << point.id;
                // Labels give way to each other by at most the remove
                // radius: 1 mm at 1:10000.
                EXPECT_LE(std::hypot(OGR_G_GetX(point.geometry, 0) - found->second.first,
                              OGR_G_GetY(point.geometry, 0) - found->second.second),
                    10.0 + 1e-3)
                    << point.id;
            }
        }
        EXPECT_EQ(sorted.size(), points.features.size());
        EXPECT_EQ(std::set<std::string>(sorted.begin(), sorted.end()).size(), sorted.size());
    }

    // 178: a point whose symbol met a land-use outline moves off it, by at
    // most the symbol's half diagonal, and stays on its side of every
    // outline: in the polygons it was in and in no other.
    {
        const ConflictLayerRead landuse(path("data/landuse.shp"));
        const ConflictLayerRead result(path("out/points_off_landuse.shp"), "bid");
        EXPECT_EQ(result.features.size(), points.features.size());
        int moved = 0;
        int crossed = 0;
        for (const ConflictFeature& point : result.features) {
            const auto found = given.find(point.id);
            ASSERT_NE(found, given.end()) << point.id;
            const double x = OGR_G_GetX(point.geometry, 0);
            const double y = OGR_G_GetY(point.geometry, 0);
            const double distance = std::hypot(x - found->second.first, y - found->second.second);
            if (distance <= 1e-9)
                continue;
            ++moved;
            // 2 mm by 2 mm at 1:10000: half sides of 10 m.
            EXPECT_LE(distance, std::hypot(10.0, 10.0) + 1e-3) << point.id;
            crossed += conflictContaining(landuse.features, x, y)
                    != conflictContaining(landuse.features, found->second.first, found->second.second)
                ? 1
                : 0;
        }
        EXPECT_GT(moved, 10);
        EXPECT_EQ(crossed, 0);
    }
}

} // namespace
} // namespace MissionTest

#endif
