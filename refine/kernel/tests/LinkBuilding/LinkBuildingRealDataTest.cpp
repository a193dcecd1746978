// The link kernels over Liechtenstein: land use as attachments, buildings,
// footways and paths as walls of the cross-road repair, drains and ditches
// as pipes; each land-use polygon with what lies within 20 m of it as one
// group.

#include <RefineKernel/LinkBuilding/CrossRoadRepair.h>
#include <RefineKernel/LinkBuilding/PipeLinkBuilding.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <CartoKernel/index/GeometryRTree.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

const int kLinkRealWall = 1;
const int kLinkRealBuilding = 2;
const int kLinkRealAttachment = 3;
// Used three ways: as the margin when groups are gathered, as the linkers' buffer distance, and as
// the limit on how far a link line's pipe end may lie from the attachment.
const double kLinkRealGroupDistance = 20.0;

bool linkRealNear(const Geometries::Envelope& a, const Geometries::Envelope& b)
{
    return a.getMinX() - kLinkRealGroupDistance <= b.getMaxX() && b.getMinX() <= a.getMaxX() + kLinkRealGroupDistance
        && a.getMinY() - kLinkRealGroupDistance <= b.getMaxY() && b.getMinY() <= a.getMaxY() + kLinkRealGroupDistance;
}

// Owns the geometries that the test passes on as bare pointers, so it has to outlive the repairs,
// linkers and indexes that use them.
struct LinkRealData {
    std::vector<KernelTest::OwnedGeometry> landUse;
    std::vector<KernelTest::OwnedGeometry> buildings;
    std::vector<KernelTest::OwnedGeometry> walls;
    std::vector<KernelTest::OwnedGeometry> pipes;
    // Entry i belongs to buildings[i]; the two lists must grow together.
    std::vector<Geometries::Envelope> buildingBoxes;

    // Returns false only when one of the four layers does not open. A layer without fitting
    // features still counts as loaded, so the lists may be empty.
    bool load()
    {
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        KernelTest::ShapeLayerReader landReader(folder, "landuse");
        KernelTest::ShapeLayerReader buildingReader(folder, "buildings");
        KernelTest::ShapeLayerReader roadReader(folder, "roads");
        KernelTest::ShapeLayerReader waterReader(folder, "waterways");
        if (!landReader.isOpen() || !buildingReader.isOpen() || !roadReader.isOpen() || !waterReader.isOpen())
            return false;
        for (int i = 0; i < landReader.count(); ++i) {
            KernelTest::OwnedGeometry g = landReader.polygon(i);
            // The test casts these to Polygon without checking again, so null geometries and other
            // types have to be dropped here.
            if (g && g->getGeometryType() == Geometries::GeometryType_Polygon)
                landUse.push_back(std::move(g));
        }
        for (int i = 0; i < buildingReader.count(); ++i) {
            KernelTest::OwnedGeometry g = buildingReader.polygon(i);
            if (g && g->getGeometryType() == Geometries::GeometryType_Polygon) {
                // The box is taken before the move below, which leaves g empty.
                buildingBoxes.push_back(g->getEnvelope());
                buildings.push_back(std::move(g));
            }
        }
        for (int i = 0; i < roadReader.count(); ++i) {
            const std::string kind = roadReader.text(i, "highway");
            if (kind != "footway" && kind != "path")
                continue;
            // A road feature can yield several lines; each becomes a wall of its own.
            for (KernelTest::OwnedGeometry& g : roadReader.linesOf(i))
                walls.push_back(std::move(g));
        }
        for (int i = 0; i < waterReader.count(); ++i) {
            const std::string kind = waterReader.text(i, "waterway");
            if (kind != "drain" && kind != "ditch")
                continue;
            for (KernelTest::OwnedGeometry& g : waterReader.linesOf(i))
                pipes.push_back(std::move(g));
        }
        return true;
    }
};

// Runs each land-use polygon through three stages: the repair on a copy of the polygon, pipe
// snapping on copies of the pipes, and link lines from the unmoved pipes. The expected shapes are
// not known for real data, so the test checks rules that must hold for whatever comes out. The
// last two stages share one spatial index per polygon.
TEST(LinkBuildingRealData, CrossRoadRepairAndPipeSnapping)
{
    LinkRealData data;
    if (!data.load())
        GTEST_SKIP() << "Liechtenstein data not found";
    ASSERT_FALSE(data.landUse.empty());
    std::size_t reported = 0;
    std::size_t edited = 0;
    std::size_t snappedEnds = 0;
    std::size_t linkLines = 0;
    for (const KernelTest::OwnedGeometry& land : data.landUse) {
        Geometries::Polygon* attachment = static_cast<Geometries::Polygon*>(land.get());
        const Geometries::Envelope box = attachment->getEnvelope();
        std::vector<Geometries::Geometry*> houses;
        std::vector<Geometries::Geometry*> walls;
        std::vector<Geometries::Geometry*> pipes;
        // Building boxes were stored at load time because each land-use polygon is compared with
        // the whole list.
        for (std::size_t i = 0; i < data.buildings.size(); ++i)
            if (linkRealNear(box, data.buildingBoxes[i]))
                houses.push_back(data.buildings[i].get());
        for (const KernelTest::OwnedGeometry& g : data.walls)
            if (linkRealNear(box, g->getEnvelope()))
                walls.push_back(g.get());
        for (const KernelTest::OwnedGeometry& g : data.pipes)
            if (linkRealNear(box, g->getEnvelope()))
                pipes.push_back(g.get());

        // Cross-road repair on a copy of the attachment.
        KernelTest::OwnedGeometry original(attachment->clone());
        // The repair changes this clone in place, while the other one stays as the reference for
        // area and cover. The loaded polygon itself is left as it was for the pipe stages.
        KernelTest::OwnedGeometry edit(attachment->clone());
        CrossRoadRepair repair;
        repair.setLinkAngleEpsilon(M_PI / 6);
        repair.addWallLayerID(kLinkRealWall);
        repair.addBuildingLayerID(kLinkRealBuilding);
        repair.addAttachmentLayerID(kLinkRealAttachment);
        repair.addGeometry(edit.get(), 0, kLinkRealAttachment);
        LinkInputModel::GeometryList near;
        for (std::size_t i = 0; i < walls.size(); ++i) {
            // IDs restart at 0 for each kind, so a feature ID identifies a geometry only together
            // with its layer.
            repair.addGeometry(walls[i], static_cast<int>(i), kLinkRealWall);
            near.push_back(walls[i]);
        }
        for (std::size_t i = 0; i < houses.size(); ++i) {
            repair.addGeometry(houses[i], static_cast<int>(i), kLinkRealBuilding);
            near.push_back(houses[i]);
        }
        repair.addGeometrySpatialInfo(edit.get(), near);
        ASSERT_TRUE(repair.process());
        reported += repair.getResGeometryCount();
        const double before = GeosBridge::GeometryAlgo::getArea(original.get());
        const double after = GeosBridge::GeometryAlgo::getArea(edit.get());
        // An exact comparison is enough to spot an edit: two clones with the same coordinates give
        // the same area.
        if (after != before) {
            ++edited;
            EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(edit.get()), 1);
            // A cut may only take land away, so the result has to lie within the original.
            EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(original.get(), edit.get()));
            EXPECT_LE(after, before + 1e-6);
        }
        repair.clear();

        // Pipe snapping on copies of the pipes near the attachment.
        if (pipes.empty() || houses.empty())
            continue;
        // Snapping moves the pipe ends in place. Copies keep the loaded pipes fit for the
        // comparison below, for the link lines, and for the next land-use polygon near the same
        // pipe.
        std::vector<KernelTest::OwnedGeometry> copies;
        for (Geometries::Geometry* pipe : pipes)
            copies.emplace_back(pipe->clone());
        CartoKernel::GeometryRTree* index = CartoKernel::GeometryRTree::create();
        PipeLinkBuilding linker;
        // This run is checked for moved pipe ends only; the link lines are read from the runs with
        // modes 0x2 and 0xA.
        linker.setLinkMode(0);
        linker.setBufferDistance(kLinkRealGroupDistance);
        linker.addWallLayerID(kLinkRealWall);
        linker.addBuildingLayerID(kLinkRealBuilding);
        linker.addAttachmentLayerID(kLinkRealAttachment);
        linker.addGeometry(attachment, 0, kLinkRealAttachment);
        // The index gets the same pointer, feature ID and layer as the linker.
        index->insert(attachment, 0, kLinkRealAttachment);
        LinkInputModel::GeometryList pipeNear;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            // Pipes take the wall layer here, the role that footways and paths have in the repair.
            linker.addGeometry(copies[i].get(), static_cast<int>(i), kLinkRealWall);
            index->insert(copies[i].get(), static_cast<int>(i), kLinkRealWall);
            pipeNear.push_back(copies[i].get());
        }
        for (std::size_t i = 0; i < houses.size(); ++i) {
            linker.addGeometry(houses[i], static_cast<int>(i), kLinkRealBuilding);
            index->insert(houses[i], static_cast<int>(i), kLinkRealBuilding);
            pipeNear.push_back(houses[i]);
        }
        linker.addGeometrySpatialInfo(attachment, pipeNear);
        linker.setGeometryRTree(index);
        ASSERT_TRUE(linker.process());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const auto* was = static_cast<const Geometries::LineString*>(pipes[i]);
            const auto* now = static_cast<const Geometries::LineString*>(copies[i].get());
            // The vertices are compared index by index, which needs equal counts. Snapping may
            // move a vertex but not add or remove one.
            ASSERT_EQ(was->getPointsCount(), now->getPointsCount());
            const std::size_t n = now->getPointsCount();
            for (std::size_t k = 0; k < n; ++k) {
                // A tolerance of 0 lets even the smallest shift count as a move.
                if (Geometries::Point::Equal2(was->getPoint(k), now->getPoint(k), 0))
                    continue;
                // Only ends move, and onto a building.
                EXPECT_TRUE(k == 0 || k + 1 == n) << k;
                double nearest = 1e300;
                for (Geometries::Geometry* house : houses)
                    nearest = std::min(nearest, GeosBridge::GeometryAlgo::distance(&now->getPoint(k), house));
                // The moved end must lie on one of the houses gathered for this group, up to
                // rounding.
                EXPECT_LT(nearest, 1e-6);
                ++snappedEnds;
            }
        }
        // Lets go of the pipe copies, which are destroyed at the end of this round.
        linker.clear();

        // Link lines, pipe end to pipe end and to crossing points.
        for (unsigned char mode : {static_cast<unsigned char>(0x2), static_cast<unsigned char>(0xA)}) {
            // A new linker for each mode keeps the results of one run out of the next.
            PipeLinkBuilding links;
            links.setLinkMode(mode);
            links.setLinkAngleEpsilon(M_PI / 6);
            links.setBufferDistance(kLinkRealGroupDistance);
            links.addWallLayerID(kLinkRealWall);
            links.addBuildingLayerID(kLinkRealBuilding);
            links.addAttachmentLayerID(kLinkRealAttachment);
            links.addGeometry(attachment, 0, kLinkRealAttachment);
            for (std::size_t i = 0; i < pipes.size(); ++i)
                links.addGeometry(pipes[i], static_cast<int>(i), kLinkRealWall);
            LinkInputModel::GeometryList pipeList;
            for (Geometries::Geometry* pipe : pipes)
                pipeList.push_back(pipe);
            // The neighbour list holds pipes alone; the houses are not registered with this linker
            // and are present only in the index.
            links.addGeometrySpatialInfo(attachment, pipeList);
            links.setGeometryRTree(index);
            ASSERT_TRUE(links.process());
            for (std::size_t r = 0; r < links.getResLinkLineCount(); ++r) {
                Geometries::LineString* line = nullptr;
                int featureId = 0;
                int layerId = 0;
                ASSERT_TRUE(links.getResLinkLine(r, line, featureId, layerId));
                ASSERT_EQ(line->getPointsCount(), 2u);
                ++linkLines;
                // The first point has to be a pipe end. The second may be another pipe end or a
                // crossing point, and a crossing point must be covered by the attachment.
                for (std::size_t k = 0; k < 2; ++k) {
                    const Geometries::Point& p = line->getPoint(k);
                    bool pipeEnd = false;
                    for (Geometries::Geometry* pipe : pipes) {
                        const auto* l = static_cast<const Geometries::LineString*>(pipe);
                        // Compared with tolerance 0, since a link line is expected to take over
                        // the pipe's end coordinates unchanged.
                        pipeEnd = pipeEnd || Geometries::Point::Equal2(p, l->getPoint(0), 0)
                            || Geometries::Point::Equal2(p, l->getPoint(l->getPointsCount() - 1), 0);
                    }
                    // The distance is 0 for a point inside the polygon. A pipe end may lie outside
                    // it, but by no more than the group distance.
                    const double away = GeosBridge::GeometryAlgo::distance(&p, attachment);
                    if (k == 0 || pipeEnd)
                        EXPECT_TRUE(pipeEnd && away <= kLinkRealGroupDistance + 1e-9) << away;
                    else
                        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(attachment, &p));
                }
            }
        }
        // Destroyed only after the last linker that was given this index has finished its run.
        CartoKernel::GeometryRTree::destroy(index);
    }
    // The counts depend on the data, so they are recorded and printed instead of being compared
    // with fixed numbers.
    RecordProperty("reported", static_cast<int>(reported));
    RecordProperty("edited", static_cast<int>(edited));
    RecordProperty("snappedEnds", static_cast<int>(snappedEnds));
    RecordProperty("linkLines", static_cast<int>(linkLines));
    std::printf("LinkBuildingRealData: %zu attachments reported, %zu edited, %zu pipe ends snapped, %zu link lines\n",
                reported, edited, snappedEnds, linkLines);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
