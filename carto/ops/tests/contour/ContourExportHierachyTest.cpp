/*
 * Runs the exporter over a small shapefile of nested square contours and checks which heights end
 * up in which result file. The fixture writes the contours, reopens them as the source store,
 * passes source and result stores to the exporter, then builds the topology, processes and exports
 * in that order. Results are judged from the files on disk, so the exporter and the result stores
 * are released before anything is read back. The last test looks instead at settings made before a
 * source layer exists and at what a clone carries over.
 */
#include "ContourTestSupport.h"

#include <CartoOps/contour/ContourExportHierachy.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <map>

namespace CartoOpsTests {
namespace {

using Vel::CartoKernel::ContourExportHierachy;

// Exporters come from the static create() and go back through the static destroy(), so the smart
// pointer needs this instead of plain delete.
struct HierachyDeleter {
    void operator()(ContourExportHierachy* exporter) const { ContourExportHierachy::destroy(exporter); }
};
using HierachyPtr = std::unique_ptr<ContourExportHierachy, HierachyDeleter>;

class ContourExportHierachyTest : public ContourFolderTest {
protected:
    static Geometries::LineString* squareLine(double x, double y, double side)
    {
        // The first corner is repeated at the end, which makes the line a closed contour.
        return line({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
    }

    // Two hills: closed contours 100 round 110 (peak at the left), 100 round
    // 110 round 120 (peak at the right); and a lone knoll of 90.
    void writeHills()
    {
        SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        StorePtr store = createLayer("hills", schema.get());
        ASSERT_NE(store, nullptr);
        // The squares nest without touching: 110 spans x 30 to 70 inside 100's 0 to 100, and on
        // the right 240 to 260 lies in 220 to 280 in 200 to 300. The knoll at x 400 is clear of
        // both.
        addFeature(store.get(), {100}, squareLine(0, 0, 100));
        addFeature(store.get(), {110}, squareLine(30, 30, 40));
        addFeature(store.get(), {100}, squareLine(200, 0, 100));
        addFeature(store.get(), {110}, squareLine(220, 20, 60));
        addFeature(store.get(), {120}, squareLine(240, 40, 20));
        addFeature(store.get(), {90}, squareLine(400, 0, 10));
    }

    // The heights written to each result, by file name.
    std::map<std::string, std::vector<double>> runOn(bool withGroup1)
    {
        writeHills();
        SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
        StorePtr source(OverlayOps::DataStoreImport::importDataStore(path("hills.shp").c_str(), "hills",
            Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_ASCII, false));
        EXPECT_NE(source, nullptr);
        StorePtr group0 = createLayer("group0", schema.get());
        // Without group1 no store and no file are made, and the exporter is given a null layer
        // below.
        StorePtr group1 = withGroup1 ? createLayer("group1", schema.get()) : nullptr;
        StorePtr group2 = createLayer("group2", schema.get());
        HierachyPtr exporter(ContourExportHierachy::create());
        exporter->addSourceLayer(source.get());
        exporter->addResultLayer0(group0.get());
        exporter->addResultLayer1(group1.get());
        exporter->addResultLayer2(group2.get());
        EXPECT_TRUE(exporter->buildTopology());
        exporter->process();
        EXPECT_TRUE(exporter->exportResultData());
        exporter.reset();
        group0.reset();
        group1.reset();
        group2.reset();
        std::map<std::string, std::vector<double>> heights;
        for (const char* name : {"group0", "group1", "group2"}) {
            if (!std::filesystem::exists(path(std::string(name) + ".shp")))
                continue;
            // Taking the reference creates the entry even if the file holds no lines, so an empty
            // result differs from a missing one.
            std::vector<double>& found = heights[name];
            for (const ReadLine& read : readLines(path(std::string(name) + ".shp")))
                found.push_back(read.height);
            // Sorted so that expectations don't depend on the order of writing.
            std::sort(found.begin(), found.end());
        }
        return heights;
    }
};

TEST_F(ContourExportHierachyTest, ExtremumAndSimpleContoursAreWrittenOnceEach)
{
    const auto heights = runOn(true);
    // The innermost contours inside others are the extrema, each written
    // once; the knoll inside none is the simple group's; the rings around
    // others are in neither.
    EXPECT_EQ(heights.at("group0"), (std::vector<double>{110, 120}));
    EXPECT_EQ(heights.at("group1"), (std::vector<double>{90}));
    EXPECT_TRUE(heights.at("group2").empty());
}

TEST_F(ContourExportHierachyTest, AGroupWithoutResultLayersWritesNothing)
{
    const auto heights = runOn(false);
    // The knoll of 90 has nowhere to go here, while the extrema still reach group0.
    EXPECT_EQ(heights.count("group1"), 0u);
    EXPECT_FALSE(std::filesystem::exists(path("group1.shp")));
    EXPECT_EQ(heights.at("group0"), (std::vector<double>{110, 120}));
}

TEST_F(ContourExportHierachyTest, SettingsBeforeTheFirstLayerAndClones)
{
    HierachyPtr exporter(ContourExportHierachy::create());
    EXPECT_EQ(exporter->getDataSpatialCheck(), nullptr);
    // There is no spatial check to receive these values yet; the assertions after addSourceLayer
    // show that they are kept and handed to it.
    exporter->setFuzzyTolerance(0.25);
    exporter->setIntersectionEpsilon(1e-7);
    exporter->setRedundancyVertexTolerance(0.5);
    EXPECT_FALSE(exporter->buildTopology());
    EXPECT_FALSE(exporter->exportResultData());
    SchemaPtr schema = doubleSchema({"height"}, Geometries::GeometryType_LineString);
    StorePtr source = createLayer("source", schema.get());
    exporter->addSourceLayer(source.get());
    ASSERT_NE(exporter->getDataSpatialCheck(), nullptr);
    EXPECT_EQ(exporter->getDataSpatialCheck()->getFuzzyTolerance(), 0.25);
    EXPECT_EQ(exporter->getDataSpatialCheck()->getIntersectionEpsilon(), 1e-7);
    EXPECT_EQ(exporter->getDataSpatialCheck()->getRedundancyVertexTolerance(), 0.5);

    ContourExportHierachy* copy = exporter->clone();
    ASSERT_NE(copy, nullptr);
    // The original has its spatial check by now, but the clone starts without one and so has
    // nothing to export.
    EXPECT_EQ(copy->getDataSpatialCheck(), nullptr);
    EXPECT_FALSE(copy->exportResultData());
    copy->dispose();
}

} // namespace
} // namespace CartoOpsTests
