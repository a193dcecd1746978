#include "BlockGroupRealDataSupport.h"
#include "DirGroupKernelProbe.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryCollection.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The waterways of Liechtenstein thinned by direction groups, municipality
// by municipality and land-use polygon by land-use polygon, with the roads
// as the name layer.

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;
using Vel::RefineOps::BlockPolygonFrame;

#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
const char* const kDirRealWindow = "540000 5226000 546000 5234000";
#else
const char* const kDirRealWindow = "";
#endif
const double kDirRealFuzzy = 0.001;
const std::uint64_t kDirRealDistrictCount = 4;
// Arcs are joined at pseudo nodes only within one feature (same layer,
// same feature), so that every piece written belongs to one waterway.
const unsigned char kDirRealLinkArcStyle = 0x1 | 0x4;
// The drains of the Rhine valley lie a few hundred metres apart.
const double kDirRealInterval = 400;

using DirRealGeos = BlockRealGeos;

inline std::multimap<std::string, std::string> dirRealLines(const std::vector<DataStore*>& stores)
{
    return blockRealLines(stores);
}

class DataPolylineDirGroupRealDataTest : public BlockGroupRealDataTest {
public:
    DataPolylineDirGroupRealDataTest() : BlockGroupRealDataTest("refineops-dirreal", kDirRealWindow) {}

    DataStore* dirRealLayer(bool geoPackage, const std::string& layer) { return realLayer(geoPackage, layer); }

    struct DirRealRun {
        DataStore* waterways = nullptr;
        DataStore* selected = nullptr;
        DataStore* unselected = nullptr;
        DataStore* identify = nullptr;
    };

    // Mission 251's set-up: the waterways as line layer (canals, ditches
    // and drains as artificial features), the roads as name layer and again
    // as line layer after them; outputs into folder.
    DirRealRun dirRealRun(bool geoPackage, const std::string& blockLayer, const std::string& folder,
                          std::uint64_t stepNumber, bool& ok)
    {
        std::filesystem::create_directories(folder);
        DirRealRun run;
        run.waterways = dirRealLayer(geoPackage, "waterways_cut");
        DataStore* roads = dirRealLayer(geoPackage, "roads_cut");
        DataStore* blocks = dirRealLayer(geoPackage, blockLayer);
        ok = run.waterways != nullptr && roads != nullptr && blocks != nullptr;
        if (!ok)
            return run;
        run.selected = emptyLike(run.waterways, folder + "/selected.shp");
        run.unselected = emptyLike(run.waterways, folder + "/unselected.shp");
        run.identify = emptyLike(blocks, folder + "/identify.shp");
        DirGroupPtr op = makeDirGroup();
        op->addLineSourceLayer(run.waterways);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(run.selected);
        op->addNoSelectOutputLayer(run.unselected);
        op->addNameLayer(roads);
        op->addLineSourceLayer(roads);
        op->addArtificialDataStore(run.waterways);
        op->addFilterArtificial(run.waterways, "waterway IN ('canal', 'ditch', 'drain')");
        op->addIdentifyPolygonDataStore(run.identify);
        op->setFuzzyTolerance(kDirRealFuzzy);
        op->setLinkArcStyle(kDirRealLinkArcStyle);
        op->setStepNumber(stepNumber);
        op->setInterValDis(kDirRealInterval);
        op->setParallelDistrictCount(kDirRealDistrictCount);
        op->setIdentifyFieldName("PARALLEL");
        ok = op->process2();
        EXPECT_TRUE(ok) << LastError::text();
        run.identify = op->getIdentifyPolygonDataStores()[0];
        return run;
    }

};

// Municipality by municipality with nothing thinned away: the pieces of
// every waterway add up to it without overlapping, lie on it, and no road
// is written; the identify layer holds one valid copy per municipality
// part with lines, flagged where the kernel found enough parallel arcs.
TEST_F(DataPolylineDirGroupRealDataTest, MunicipalityBlocksPartitionEveryWaterwayAndFlagTheirCopies)
{
    bool ok = false;
    const DirRealRun run = dirRealRun(false, "municipalities", m_folder + "/m", 0, ok);
    ASSERT_TRUE(ok);
    DirRealGeos geos;
    std::map<std::string, const GEOSGeometry*> inputs;
    for (const auto& line : dirRealLines({run.waterways}))
        inputs[line.first] = geos.read(line.second);
    ASSERT_GT(inputs.size(), 10u);
    const auto written = dirRealLines({run.selected, run.unselected});
    std::map<std::string, std::vector<const GEOSGeometry*>> pieces;
    for (const auto& line : written) {
        ASSERT_EQ(inputs.count(line.first), 1u) << "a line that is no waterway: " << line.first;
        pieces[line.first].push_back(geos.read(line.second));
    }
    GEOSGeometry* reach = nullptr;
    for (const auto& input : inputs) {
        SCOPED_TRACE("waterway " + input.first);
        const double length = geos.length(input.second);
        double total = 0;
        std::vector<GEOSGeometry*> copies;
        reach = geos.keep(GEOSBuffer_r(geos.context, input.second, 2 * kDirRealFuzzy, 4));
        for (const GEOSGeometry* piece : pieces[input.first]) {
            total += geos.length(piece);
            EXPECT_EQ(GEOSCovers_r(geos.context, reach, piece), 1);
            copies.push_back(GEOSGeom_clone_r(geos.context, piece));
        }
        EXPECT_NEAR(total, length, 1e-9 * length);
        GEOSGeometry* all = geos.keep(
            GEOSGeom_createCollection_r(geos.context, GEOS_MULTILINESTRING, copies.data(), copies.size()));
        GEOSGeometry* merged = geos.keep(GEOSUnaryUnion_r(geos.context, all));
        EXPECT_NEAR(geos.length(merged), total, 1e-9 * length) << "pieces overlap";
    }
    EXPECT_EQ(firstInvalidGeometry(run.selected), "");
    EXPECT_EQ(firstInvalidGeometry(run.unselected), "");

    // The flags follow the kernel's parallel arcs, block by block.
    BlockGroupProbe::DirGroupKernelProbe probe;
    probe.kernel().setInterValDis(kDirRealInterval);
    {
        BlockPolygonFrame frame;
        DataStore* roads = dirRealLayer(false, "roads_cut");
        frame.addLineSourceLayer(run.waterways);
        frame.addLineSourceLayer(roads);
        frame.addNameLayer(roads);
        frame.addArtificialDataStore(run.waterways);
        frame.addPolygonDataStore(dirRealLayer(false, "municipalities"));
        frame.setFuzzyTolerance(kDirRealFuzzy);
        frame.setLinkArcStyle(kDirRealLinkArcStyle);
        ASSERT_TRUE(frame.runBlockLoop(probe, false, "")) << LastError::text();
    }
    std::vector<std::string> expectedFlags;
    for (std::size_t count : probe.parallelCounts)
        expectedFlags.push_back(count >= kDirRealDistrictCount ? "1" : "");
    std::vector<std::string> flags;
    const int key = run.identify->GetFeatureSchema()->GetFieldIndex("PARALLEL");
    ASSERT_GE(key, 0);
    run.identify->ResetReading();
    while (Feature* feature = run.identify->GetNextFeature()) {
        const char* text = feature->Attributemap().find(key) ? feature->Attributemap().at(key).toString() : nullptr;
        flags.push_back(text != nullptr ? text : "");
        Feature::DestroyFeature(feature);
    }
    run.identify->ResetReading();
    EXPECT_EQ(flags, expectedFlags);
    EXPECT_GE(static_cast<int>(flags.size()), m_municipalityCount / 2);
    // A window cuts the rows of drains the flags need.
    if (*kDirRealWindow == '\0') {
        EXPECT_EQ(std::count(flags.begin(), flags.end(), "1"), 1);
    }
    EXPECT_EQ(firstInvalidGeometry(run.identify), "");

    releaseAll();
    for (const char* layer : {"selected", "unselected", "identify"})
        EXPECT_GE(ogrFeatureCount(m_folder + "/m/" + layer + ".shp", layer), 0) << layer;
}

// Land-use polygons as blocks, the rows thinned: a waterway that meets no
// land-use polygon comes out whole; two runs write the same layers, from
// the shapefiles and from the GeoPackage.
TEST_F(DataPolylineDirGroupRealDataTest, LandUseBlocksPassWaterwaysOutsideThemThroughAndRunsRepeat)
{
    std::map<std::string, std::string> runs;
    std::multimap<std::string, std::string> firstLines;
    for (const bool geoPackage : {false, true}) {
        // The GeoPackage is read once: its lines must be the shapefiles'.
        for (const char* tag : {"a", "b"}) {
            if (geoPackage && *tag == 'b')
                continue;
            SCOPED_TRACE(std::string(geoPackage ? "GeoPackage " : "shapefiles ") + tag);
            const std::string folder = m_folder + "/" + (geoPackage ? "g" : "s") + tag;
            bool ok = false;
            const DirRealRun run = dirRealRun(geoPackage, "landuse", folder, 2, ok);
            ASSERT_TRUE(ok);
            const auto lines = dirRealLines({run.selected, run.unselected});
            if (firstLines.empty()) {
                firstLines = lines;
                // The waterways outside every land-use polygon, whole.
                DirRealGeos geos;
                const GEOSGeometry* landuse = nullptr;
                {
                    GeometryPtr all = unionOf(dirRealLayer(false, "landuse"));
                    landuse = geos.read(wktOf(all.get()));
                }
                int outside = 0;
                const auto unselected = dirRealLines({run.unselected});
                for (const auto& input : dirRealLines({run.waterways})) {
                    if (GEOSIntersects_r(geos.context, geos.read(input.second), landuse) != 0)
                        continue;
                    ++outside;
                    SCOPED_TRACE("waterway " + input.first);
                    ASSERT_EQ(lines.count(input.first), 1u);
                    const auto piece = unselected.find(input.first);
                    ASSERT_NE(piece, unselected.end());
                    EXPECT_EQ(GEOSEqualsExact_r(geos.context, geos.read(piece->second), geos.read(input.second), 0), 1);
                }
                EXPECT_GT(outside, 0);
            } else {
                EXPECT_EQ(lines, firstLines);
            }
            releaseAll();
            if (!geoPackage) {
                // What ogrinfo reads, without the folder's name.
                std::string text;
                for (const char* layer : {"selected", "unselected", "identify"})
                    text += commandOutput("cd '" + folder + "' && ogrinfo -ro -al " + layer + ".shp 2>&1");
                runs[tag] = text;
            }
        }
    }
    EXPECT_NE(runs["a"].find("Feature Count"), std::string::npos);
    EXPECT_EQ(runs["a"], runs["b"]);
}

} // namespace
