#include "BlockGroupRealDataSupport.h"

#include <RefineOps/BlockGroup/DataPolylineStrokeGroup.h>
#include <RefineOps/BlockGroup/ParallelCanalSelector.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// The roads of Liechtenstein with their parallel strokes merged, and its
// canal districts thinned, municipality by municipality.

namespace {

using namespace RefineOpsTestSupport;
using namespace BlockGroupTestSupport;
using Vel::RefineOps::DataPolylineStrokeGroup;
using Vel::RefineOps::ParallelCanalSelector;

#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
// Around Vaduz, smaller than the other data tests: the runs are made twice.
const char* const kParallelRealWindow = "541000 5227000 545000 5232000";
#else
const char* const kParallelRealWindow = "";
#endif
const double kParallelRealFuzzy = 0.001;
// Arcs are joined at pseudo nodes only within one feature, so that every
// piece written belongs to one line.
const unsigned char kParallelRealLinkArcStyle = 0x1 | 0x4;
const double kParallelRealInterval = 30;
// The drains of the Rhine valley lie a few hundred metres apart.
const double kParallelRealCanalInterval = 400;
// The kernel runs the branch roads of a removed carriageway on to the kept
// one, across the gap and at an angle: a merged road lies within a few
// intervals of its input (68 m at most here, with and without blocks).
const double kParallelRealReach = 3 * kParallelRealInterval;

class ParallelBlocksRealDataTest : public BlockGroupRealDataTest {
public:
    ParallelBlocksRealDataTest() : BlockGroupRealDataTest("refineops-parallelreal", kParallelRealWindow) {}

    // The waterways split into the artificial ones (canals, ditches and
    // drains) and the others.
    void splitWaterways()
    {
        const std::string from = m_data + "/waterways_cut.shp";
        commandOutput("ogr2ogr -q -where \"waterway IN ('canal', 'ditch', 'drain')\" '" + m_data
                      + "/artificial.shp' '" + from + "' 2>&1");
        commandOutput("ogr2ogr -q -where \"waterway NOT IN ('canal', 'ditch', 'drain')\" '" + m_data
                      + "/natural.shp' '" + from + "' 2>&1");
    }

    // The largest distance of a point of the piece from the line (the
    // directed Hausdorff distance), the piece sampled every metre (in at
    // most 200 steps) and at its end.
    static double directedDistance(BlockRealGeos& geos, const GEOSGeometry* piece, const GEOSGeometry* line)
    {
        double largest = 0;
        const double length = geos.length(piece);
        const double step = std::max(1.0, length / 200);
        for (double at = 0; at <= length + step; at += step) {
            GEOSGeometry* point = GEOSInterpolate_r(geos.context, piece, std::min(at, length));
            double distance = 0;
            GEOSDistance_r(geos.context, point, line, &distance);
            largest = std::max(largest, distance);
            GEOSGeom_destroy_r(geos.context, point);
        }
        return largest;
    }

    // Every piece lies within reach of its input and the pieces of one input do not
    // overlap nor add up to more than it; with whole, they add up to it.
    // Answers the number of inputs written.
    int expectPiecesOnTheirInputs(const std::vector<DataStore*>& inputs, const std::vector<DataStore*>& written,
                                  double reach, bool whole)
    {
        BlockRealGeos geos;
        std::map<std::string, const GEOSGeometry*> byId;
        for (const auto& line : blockRealLines(inputs))
            byId[line.first] = geos.read(line.second);
        std::map<std::string, std::vector<GEOSGeometry*>> pieces;
        for (const auto& line : blockRealLines(written)) {
            EXPECT_EQ(byId.count(line.first), 1u) << "a line of no input: " << line.first;
            pieces[line.first].push_back(geos.read(line.second));
        }
        for (const auto& entry : pieces) {
            SCOPED_TRACE("line " + entry.first);
            const auto input = byId.find(entry.first);
            if (input == byId.end())
                continue;
            double total = 0;
            std::vector<GEOSGeometry*> copies;
            for (GEOSGeometry* piece : entry.second) {
                total += geos.length(piece);
                EXPECT_LE(directedDistance(geos, piece, input->second), reach);
                EXPECT_EQ(GEOSisValid_r(geos.context, piece), 1);
                copies.push_back(GEOSGeom_clone_r(geos.context, piece));
            }
            GEOSGeometry* all = geos.keep(
                GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, copies.data(), copies.size()));
            const double merged = geos.length(geos.keep(GEOSUnaryUnion_r(geos.context, all)));
            const double length = geos.length(input->second);
            EXPECT_NEAR(merged, total, 1e-6 * length + 1e-6) << "pieces overlap";
            if (whole) {
                EXPECT_NEAR(total, length, 1e-6 * length + 1e-6);
            }
        }
        return static_cast<int>(pieces.size());
    }
};

// Canal districts: the artificial lines thinned where the kernel finds a
// district, every other block passed through; nothing written twice. At
// the ratio 0 every municipality the kernel recognises is a district.
TEST_F(ParallelBlocksRealDataTest, CanalSelectorWritesEveryBlockOnceSelectedOrUnchanged)
{
    splitWaterways();
    struct Row {
        const char* tag;
        double ratio;
    };
    std::map<std::string, std::string> runs;
    long districtLinesAt08 = 0;
    for (const Row& row : {Row{"a", 0.8}, Row{"b", 0.8}, Row{"any", 0.0}}) {
        SCOPED_TRACE(row.tag);
        const std::string folder = m_folder + "/c" + row.tag;
        std::filesystem::create_directories(folder);
        DataStore* artificial = openShapefile(m_data + "/artificial.shp");
        DataStore* natural = openShapefile(m_data + "/natural.shp");
        DataStore* roads = openShapefile(m_data + "/roads_cut.shp");
        DataStore* blocks = openShapefile(m_data + "/municipalities.shp");
        ASSERT_TRUE(artificial != nullptr && natural != nullptr && roads != nullptr && blocks != nullptr);
        std::vector<DataStore*> selected, rest;
        for (const char* name : {"artificial", "natural"}) {
            selected.push_back(emptyLike(artificial, folder + "/selected_" + name + ".shp"));
            rest.push_back(emptyLike(artificial, folder + "/rest_" + name + ".shp"));
        }
        {
            Vel::RefineOps::KernelPtr<ParallelCanalSelector> op(ParallelCanalSelector::create());
            op->addLineSourceLayer(artificial);
            op->addLineSourceLayer(natural);
            op->addLineSourceLayer(roads);
            op->addNameLayer(roads);
            op->addArtificialDataStore(artificial);
            op->addPolygonDataStore(blocks);
            for (std::size_t i = 0; i < 2; ++i) {
                op->addOutputLayer(selected[i]);
                op->addNoSelectOutputLayer(rest[i]);
            }
            op->addNameFields("osm_id");
            op->setFuzzyTolerance(kParallelRealFuzzy);
            op->setLinkArcStyle(kParallelRealLinkArcStyle);
            op->setInterValDis(kParallelRealCanalInterval);
            op->setParallelInterValDis(kParallelRealCanalInterval);
            op->setArtificialRiverRatio(row.ratio);
            ASSERT_TRUE(op->process2()) << LastError::text();
        }
        // Without a district every line passes through whole.
        const long districtLines = selected[0]->GetFeatureCount(true) + selected[1]->GetFeatureCount(true);
        RecordProperty(std::string("canal_district_lines_") + row.tag, static_cast<int>(districtLines));
        const int written = expectPiecesOnTheirInputs({artificial, natural}, {selected[0], selected[1], rest[0], rest[1]},
                                                      2 * kParallelRealFuzzy, districtLines == 0);
        std::set<std::string> inputIds;
        for (const auto& line : blockRealLines({artificial, natural}))
            inputIds.insert(line.first);
        EXPECT_GT(inputIds.size(), 5u);
        // A window cuts the rows of drains a district needs.
        if (*kParallelRealWindow == '\0') {
            EXPECT_GT(districtLines, 0);
        }
        EXPECT_GT(written, 0);
        // A district at the ratio 0.8 is one at 0, with the same selection.
        if (row.ratio == 0.0)
            EXPECT_GE(districtLines, districtLinesAt08);
        else
            districtLinesAt08 = districtLines;
        for (DataStore* store : {selected[0], selected[1], rest[0], rest[1]})
            EXPECT_EQ(firstInvalidGeometry(store), "");
        releaseAll();
        std::string text;
        for (const char* layer : {"selected_artificial", "selected_natural", "rest_artificial", "rest_natural"}) {
            EXPECT_GE(ogrFeatureCount(folder + "/" + layer + ".shp", layer), 0) << layer;
            text += commandOutput("cd '" + folder + "' && ogrinfo -ro -al " + layer + ".shp 2>&1");
        }
        runs[row.tag] = text;
    }
    EXPECT_EQ(runs["a"], runs["b"]);
}

// Parallel strokes of the roads merged municipality by municipality:
// every road written once, valid, within reach of its input; two runs
// write the same layer, and the GeoPackage the same lines.
TEST_F(ParallelBlocksRealDataTest, StrokeGroupWritesEveryRoadOnceNearItsInput)
{
    std::map<std::string, std::string> runs;
    std::multimap<std::string, std::string> firstLines;
    for (const char* tag : {"a", "b", "g"}) {
        SCOPED_TRACE(tag);
        const bool geoPackage = *tag == 'g';
        const std::string folder = m_folder + "/s" + tag;
        std::filesystem::create_directories(folder);
        DataStore* roads = realLayer(geoPackage, "roads_cut");
        DataStore* blocks = realLayer(geoPackage, "municipalities");
        ASSERT_TRUE(roads != nullptr && blocks != nullptr);
        DataStore* out = emptyLike(roads, folder + "/grouped.shp");
        {
            Vel::RefineOps::KernelPtr<DataPolylineStrokeGroup> op(DataPolylineStrokeGroup::create());
            op->addLineSourceLayer(roads);
            op->addPolygonDataStore(blocks);
            op->addOutputLayer(out);
            op->addNameFields("name");
            op->setFuzzyTolerance(kParallelRealFuzzy);
            op->setLinkArcStyle(kParallelRealLinkArcStyle);
            op->setInterValDis(kParallelRealInterval);
            op->setStepNumber(3);
            ASSERT_TRUE(op->process2()) << LastError::text();
        }
        if (geoPackage) {
            EXPECT_EQ(blockRealLines({out}), firstLines);
            continue;
        }
        EXPECT_GT(expectPiecesOnTheirInputs({roads}, {out}, kParallelRealReach, false), 100);
        EXPECT_EQ(firstInvalidGeometry(out), "");
        if (firstLines.empty())
            firstLines = blockRealLines({out});
        releaseAll();
        EXPECT_GT(ogrFeatureCount(folder + "/grouped.shp", "grouped"), 0);
        runs[tag] = commandOutput("cd '" + folder + "' && ogrinfo -ro -al grouped.shp 2>&1");
    }
    EXPECT_EQ(runs["a"], runs["b"]);
}

} // namespace
