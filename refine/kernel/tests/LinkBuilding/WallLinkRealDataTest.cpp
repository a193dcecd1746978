// Wall linking over Liechtenstein: buildings, land use as attachments,
// footways and paths as walls; each land-use polygon with what lies within
// 20 m of it as one group.

#include <RefineKernel/LinkBuilding/WallLinkBuilding.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

const int kWallRealWall = 1;
const int kWallRealBuilding = 2;
const int kWallRealAttachment = 3;
const double kWallRealGroupDistance = 20.0;
const double kWallRealLinkLength = 15.0;

bool wallRealNear(const Geometries::Envelope& a, const Geometries::Envelope& b)
{
    return a.getMinX() - kWallRealGroupDistance <= b.getMaxX() && b.getMinX() <= a.getMaxX() + kWallRealGroupDistance
        && a.getMinY() - kWallRealGroupDistance <= b.getMaxY() && b.getMinY() <= a.getMaxY() + kWallRealGroupDistance;
}

struct WallRealLink {
    double x0, y0, x1, y1;
    int featureId;
    int layerId;
    bool operator==(const WallRealLink& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && featureId == o.featureId
            && layerId == o.layerId;
    }
};

std::vector<WallRealLink> wallRealRun(Geometries::Geometry* attachment, const std::vector<Geometries::Geometry*>& houses,
                                      const std::vector<Geometries::Geometry*>& walls)
{
    CartoKernel::GeometryRTree* index = CartoKernel::GeometryRTree::create();
    WallLinkBuilding linker;
    linker.setProcessType(0xF);
    linker.setFilterLinkLengthMode(0xF);
    linker.setLinkLengthEpsilon(kWallRealLinkLength);
    linker.setDangleSearchDis(kWallRealLinkLength);
    linker.addWallLayerID(kWallRealWall);
    linker.addBuildingLayerID(kWallRealBuilding);
    linker.addAttachmentLayerID(kWallRealAttachment);
    linker.addGeometry(attachment, 0, kWallRealAttachment);
    index->insert(attachment, 0, kWallRealAttachment);
    LinkInputModel::GeometryList near;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        linker.addGeometry(walls[i], static_cast<int>(i), kWallRealWall);
        index->insert(walls[i], static_cast<int>(i), kWallRealWall);
        near.push_back(walls[i]);
    }
    for (std::size_t i = 0; i < houses.size(); ++i) {
        linker.addGeometry(houses[i], static_cast<int>(i), kWallRealBuilding);
        index->insert(houses[i], static_cast<int>(i), kWallRealBuilding);
        near.push_back(houses[i]);
    }
    linker.addGeometrySpatialInfo(attachment, near);
    linker.setGeometryRTree(index);
    EXPECT_TRUE(linker.process());
    std::vector<WallRealLink> links;
    for (std::size_t r = 0; r < linker.getResLinkLineCount(); ++r) {
        Geometries::LineString* line = nullptr;
        int featureId = 0;
        int layerId = 0;
        EXPECT_TRUE(linker.getResLinkLine(r, line, featureId, layerId));
        EXPECT_EQ(line->getPointsCount(), 2u);
        if (line->getPointsCount() != 2)
            continue;
        links.push_back(WallRealLink{line->getPoint(0).getX(), line->getPoint(0).getY(), line->getPoint(1).getX(),
                                     line->getPoint(1).getY(), featureId, layerId});
    }
    linker.reset();
    CartoKernel::GeometryRTree::destroy(index);
    return links;
}

TEST(WallLinkRealData, FootwaysToBuildingsAcrossLandUse)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader landReader(folder, "landuse");
    KernelTest::ShapeLayerReader buildingReader(folder, "buildings");
    KernelTest::ShapeLayerReader roadReader(folder, "roads");
    if (!landReader.isOpen() || !buildingReader.isOpen() || !roadReader.isOpen())
        GTEST_SKIP() << "Liechtenstein data not found";
    std::vector<KernelTest::OwnedGeometry> landUse;
    std::vector<KernelTest::OwnedGeometry> buildings;
    std::vector<Geometries::Envelope> buildingBoxes;
    std::vector<KernelTest::OwnedGeometry> walls;
    for (int i = 0; i < landReader.count(); ++i) {
        KernelTest::OwnedGeometry g = landReader.polygon(i);
        if (g && g->getGeometryType() == Geometries::GeometryType_Polygon)
            landUse.push_back(std::move(g));
    }
    for (int i = 0; i < buildingReader.count(); ++i) {
        KernelTest::OwnedGeometry g = buildingReader.polygon(i);
        if (g && g->getGeometryType() == Geometries::GeometryType_Polygon) {
            buildingBoxes.push_back(g->getEnvelope());
            buildings.push_back(std::move(g));
        }
    }
    for (int i = 0; i < roadReader.count(); ++i) {
        const std::string kind = roadReader.text(i, "highway");
        if (kind != "footway" && kind != "path")
            continue;
        for (KernelTest::OwnedGeometry& g : roadReader.linesOf(i))
            walls.push_back(std::move(g));
    }
    ASSERT_FALSE(landUse.empty());

    std::size_t total = 0;
    std::size_t toBuildings = 0;
    for (const KernelTest::OwnedGeometry& land : landUse) {
        Geometries::Geometry* attachment = land.get();
        const Geometries::Envelope box = attachment->getEnvelope();
        std::vector<Geometries::Geometry*> houses;
        std::vector<Geometries::Geometry*> groupWalls;
        for (std::size_t i = 0; i < buildings.size(); ++i)
            if (wallRealNear(box, buildingBoxes[i]))
                houses.push_back(buildings[i].get());
        for (const KernelTest::OwnedGeometry& g : walls)
            if (wallRealNear(box, g->getEnvelope()))
                groupWalls.push_back(g.get());
        if (groupWalls.empty())
            continue;
        const std::vector<WallRealLink> links = wallRealRun(attachment, houses, groupWalls);
        EXPECT_TRUE(links == wallRealRun(attachment, houses, groupWalls)) << "a second run differs";
        std::map<std::pair<double, double>, int> linksAtEnd;
        for (const WallRealLink& link : links) {
            ++total;
            const Geometries::Point a(link.x0, link.y0);
            const Geometries::Point b(link.x1, link.y1);
            EXPECT_LE(std::sqrt((a.getX() - b.getX()) * (a.getX() - b.getX())
                                + (a.getY() - b.getY()) * (a.getY() - b.getY())),
                      kWallRealLinkLength + 1e-9);
            auto isWallEnd = [&](const Geometries::Point& p) {
                for (Geometries::Geometry* w : groupWalls) {
                    const auto* l = static_cast<const Geometries::LineString*>(w);
                    if (Geometries::Point::Equal2(p, l->getPoint(0), 0)
                        || Geometries::Point::Equal2(p, l->getPoint(l->getPointsCount() - 1), 0))
                        return true;
                }
                return false;
            };
            auto onHouse = [&](const Geometries::Point& p) {
                for (Geometries::Geometry* h : houses)
                    if (GeosBridge::GeometryAlgo::distance(&p, h) < 1e-6)
                        return true;
                return false;
            };
            const bool aEnd = isWallEnd(a);
            const bool bEnd = isWallEnd(b);
            EXPECT_TRUE(aEnd || bEnd);
            // The end the link leaves from, the other on a house or a wall end.
            const bool fromA = aEnd && (bEnd || onHouse(b));
            const bool fromB = bEnd && onHouse(a);
            EXPECT_TRUE(fromA || fromB) << link.x0 << "," << link.y0 << " " << link.x1 << "," << link.y1;
            if (aEnd && bEnd) {
                ++linksAtEnd[std::make_pair(a.getX(), a.getY())];
                ++linksAtEnd[std::make_pair(b.getX(), b.getY())];
            } else {
                ++toBuildings;
                const Geometries::Point& end = aEnd ? a : b;
                ++linksAtEnd[std::make_pair(end.getX(), end.getY())];
            }
        }
        for (const auto& entry : linksAtEnd)
            EXPECT_EQ(entry.second, 1) << entry.first.first << "," << entry.first.second;
    }
    RecordProperty("links", static_cast<int>(total));
    RecordProperty("toBuildings", static_cast<int>(toBuildings));
    std::printf("WallLinkRealData: %zu link lines, %zu to buildings\n", total, toBuildings);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
