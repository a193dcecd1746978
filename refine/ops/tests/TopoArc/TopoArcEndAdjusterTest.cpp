#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcEndAdjuster.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcEndAdjuster;

// Two squares side by side, A (0-100) and B (100-200), sharing x = 100.
const std::vector<std::string> kEndAdjustSquares = {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))",
                                                    "POLYGON ((100 0, 200 0, 200 100, 100 100, 100 0))"};
// Line 0 ends 3 m short of A's top; line 1 lies in B, touching A at its
// start, and ends 3 m short of B's top; line 2 lies in neither square.
const std::vector<std::string> kEndAdjustLines = {"LINESTRING (50 50, 50 95, 50 97)",
                                                  "LINESTRING (100 50, 150 50, 150 95, 150 97)",
                                                  "LINESTRING (300 0, 300 50, 300 52)"};

class TopoArcEndAdjusterTest : public RefineOpsFolderTest {
public:
    TopoArcEndAdjusterTest() : RefineOpsFolderTest("refineops-endadjust") {}

    DataStore* endAdjustSquares(const std::string& name)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_Polygon),
                                                                        FeatureSchema::DestroyFeatureSchema);
        DataStore* store = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false));
        for (const std::string& polygon : kEndAdjustSquares) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.SetGeometry(wkt(polygon).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return store;
    }

    // The fixture's lines and squares, result layers for both, the
    // distances of the fixture.
    struct EndAdjustRun {
        TopoArcEndAdjuster* op = nullptr;
        DataStore* lines = nullptr;
        DataStore* squares = nullptr;
        DataStore* lineResult = nullptr;
        DataStore* squareResult = nullptr;
    };
    EndAdjustRun endAdjustRun(const std::string& name, unsigned char mode)
    {
        EndAdjustRun run;
        run.op = TopoArcEndAdjuster::create();
        run.lines = lineLayer(name + "_lines", kEndAdjustLines);
        run.squares = endAdjustSquares(name + "_squares");
        run.op->addLineLayer(run.lines);
        run.op->addPolygonLayer(run.squares);
        addEndAdjustResults(run, name);
        run.op->setProcessMode(mode);
        run.op->setDistanceEpsilon(5);
        run.op->setExtendEpsilon(10);
        run.op->setTopoProcessType(63);
        return run;
    }
    void addEndAdjustResults(EndAdjustRun& run, const std::string& name)
    {
        run.lineResult = emptyLike(run.lines, m_data + "/" + name + "_lines_out.shp");
        run.squareResult = emptyLike(run.squares, m_data + "/" + name + "_squares_out.shp");
        run.op->addResultLayer(run.lineResult);
        run.op->addResultLayer(run.squareResult);
    }

    // CODE -> written geometry; every line must be there once.
    std::map<int, std::string> endAdjustWritten(DataStore* result)
    {
        const StoreContent content = contentOf(result);
        std::map<int, std::string> byCode;
        std::multiset<int> codes;
        for (const auto& entry : content.codes) {
            codes.insert(entry.second);
            byCode[entry.second] = content.geometries.at(entry.first);
        }
        EXPECT_EQ(codes, (std::multiset<int>{0, 1, 2})) << "every line written once";
        return byCode;
    }
};

double endAdjustDistance(GeosSession& geos, const std::string& a, const std::string& b)
{
    GEOSGeometry* ga = geos.read(a);
    GEOSGeometry* gb = geos.read(b);
    double distance = -1;
    if (ga != nullptr && gb != nullptr)
        GEOSDistance_r(geos.context, ga, gb, &distance);
    GEOSGeom_destroy_r(geos.context, ga);
    GEOSGeom_destroy_r(geos.context, gb);
    return distance;
}

bool endAdjustEquals(GeosSession& geos, const std::string& a, const std::string& b)
{
    GEOSGeometry* ga = geos.read(a);
    GEOSGeometry* gb = geos.read(b);
    const bool equal = ga != nullptr && gb != nullptr && GEOSEquals_r(geos.context, ga, gb) == 1;
    GEOSGeom_destroy_r(geos.context, ga);
    GEOSGeom_destroy_r(geos.context, gb);
    return equal;
}

// The modes: per polygon with the middle-point rule (the default 6) gives
// line 1 to B only, though it touches A; by intersection A takes it first
// and B does not write it again; the whole mode adjusts only with the
// kernel's extend mode, which gathers the dangling ends. Line 2 lies in no
// polygon and is written unchanged every time.
TEST_F(TopoArcEndAdjusterTest, ModesChooseTheLinesOfEachPolygonAndWriteEveryLineOnce)
{
    static_assert(!std::is_copy_constructible<TopoArcEndAdjuster>::value, "end adjuster copied");
    static_assert(!std::is_copy_assignable<TopoArcEndAdjuster>::value, "end adjuster assigned");
    const struct {
        const char* name;
        bool defaultMode;
        unsigned char mode;
        bool line0Moved, line1Moved;
    } cases[] = {
        {"default", true, 0, true, true},
        {"intersects", false, 0x2, true, false},
        {"whole", false, 0x7, false, false},
        {"whole extend", false, 0xF, true, true},
    };
    GeosSession geos;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndAdjustRun run = endAdjustRun("mode" + std::to_string(n++), c.mode);
        if (c.defaultMode) {
            TopoArcEndAdjuster* fresh = TopoArcEndAdjuster::create();
            EXPECT_EQ(fresh->getProcessMode(), 6);
            TopoArcEndAdjuster::destroy(fresh);
            run.op->setProcessMode(6);
        }
        ASSERT_TRUE(run.op->process()) << LastError::text();
        const std::map<int, std::string> written = endAdjustWritten(run.lineResult);
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(endAdjustDistance(geos, written.at(0), "POINT (50 100)") < 1e-9, c.line0Moved) << written.at(0);
        EXPECT_EQ(endAdjustDistance(geos, written.at(1), "POINT (150 100)") < 1e-9, c.line1Moved) << written.at(1);
        for (int i : {0, 1}) {
            if (!(i == 0 ? c.line0Moved : c.line1Moved)) {
                EXPECT_TRUE(endAdjustEquals(geos, written.at(i), kEndAdjustLines[i])) << written.at(i);
            }
        }
        EXPECT_TRUE(endAdjustEquals(geos, written.at(2), kEndAdjustLines[2])) << written.at(2);
        // Per polygon only the line layers are written.
        EXPECT_EQ(contentOf(run.squareResult).geometries.size(), (c.mode & 1) != 0 ? 2u : 0u);
        TopoArcEndAdjuster::destroy(run.op);
        EXPECT_EQ(run.op, nullptr);
    }
}

// A second process, in the same or the other mode, writes what a fresh
// operator writes: the kernel's layer ids and the reader's layers are not
// those of the earlier run. After reset, new layers take ids again.
TEST_F(TopoArcEndAdjusterTest, ASecondProcessAndAResetRunAsAFreshOperator)
{
    const struct {
        const char* name;
        unsigned char first, second;
        bool reset;
    } cases[] = {{"whole twice", 0xF, 0xF, false},      {"polygon then whole", 0x6, 0xF, false},
                 {"whole then polygon", 0xF, 0x6, false}, {"polygon twice", 0x6, 0x6, false},
                 {"reset, whole", 0xF, 0xF, true},        {"reset, polygon", 0x6, 0x6, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "again" + std::to_string(n++);
        EndAdjustRun fresh = endAdjustRun(name + "f", c.second);
        ASSERT_TRUE(fresh.op->process()) << LastError::text();
        const std::map<int, std::string> expected = endAdjustWritten(fresh.lineResult);
        const std::size_t freshArcs = (c.second & 1) != 0 ? fresh.op->getTopology()->getTopoArcsSize() : 0;
        TopoArcEndAdjuster::destroy(fresh.op);

        EndAdjustRun run = endAdjustRun(name, c.first);
        ASSERT_TRUE(run.op->process()) << LastError::text();
        run.op->setProcessMode(c.second);
        if (c.reset) {
            run.op->reset();
            run.op->addLineLayer(run.lines);
            run.op->addPolygonLayer(run.squares);
            addEndAdjustResults(run, name + "r");
            run.op->setTopoProcessType(63);
        }
        // The second run's features follow the first run's in the layer.
        const std::size_t before = contentOf(run.lineResult).geometries.size();
        ASSERT_TRUE(run.op->process()) << LastError::text();
        const StoreContent content = contentOf(run.lineResult);
        std::map<int, std::string> second;
        std::size_t index = 0;
        for (const auto& entry : content.geometries)
            if (index++ >= before)
                second[content.codes.at(entry.first)] = entry.second;
        EXPECT_EQ(second, expected);
        if ((c.second & 1) != 0) {
            EXPECT_EQ(run.op->getTopology()->getTopoArcsSize(), freshArcs);
            EXPECT_EQ(run.op->getDataSpatialCheck()->getOriginDataStoreCount(), 2u);
            // A line layer added since comes before the polygons: the third
            // run reads it, with the squares' ids after it.
            DataStore* more = lineLayer(name + "_more", {"LINESTRING (120 20, 120 95, 120 97)"}, 10);
            run.op->addLineLayer(more);
            ASSERT_TRUE(run.op->process()) << LastError::text();
            EXPECT_EQ(run.op->getDataSpatialCheck()->getOriginDataStoreCount(), 3u);
            EXPECT_EQ(run.op->getDataSpatialCheck()->getOriginDataStore(1), more);
        }
        TopoArcEndAdjuster::destroy(run.op);
    }
}

// Whole mode with an import connection string that names a readable
// topology store reads no layer: the stored topology is adjusted, though
// the line layer now holds other lines.
TEST_F(TopoArcEndAdjusterTest, WholeModeWithAStoredTopologyReadsNoLayer)
{
    const std::string stored = m_folder + "/stored.shp";
    EndAdjustRun first = endAdjustRun("store", 0x7);
    first.op->setExportTopoConnectionString(stored.c_str());
    ASSERT_TRUE(first.op->process()) << LastError::text();
    ASSERT_TRUE(std::filesystem::exists(m_folder + "/stored_arc_vel.shp"));
    const std::size_t storedArcs = first.op->getTopology()->getTopoArcsSize();
    TopoArcEndAdjuster::destroy(first.op);

    TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
    DataStore* other = lineLayer("other", {"LINESTRING (1000 1000, 1100 1000, 1100 1010)"});
    op->addLineLayer(other);
    op->addPolygonLayer(endAdjustSquares("other_squares"));
    op->addResultLayer(emptyLike(other, m_data + "/other_out.shp"));
    op->setProcessMode(0x7);
    op->setImportTopoConnectionString(stored.c_str());
    op->process();
    ASSERT_NE(op->getTopology(), nullptr);
    EXPECT_EQ(op->getTopology()->getTopoArcsSize(), storedArcs);
    for (Algorithm::TopoArc* arc : op->getTopology()->getTopoArcs()) {
        if (arc != nullptr) {
            EXPECT_LT(arc->getEnvelope().getMaxX(), 1000) << "an arc of the line layer was read";
        }
    }
    TopoArcEndAdjuster::destroy(op);
}

// The per-polygon build pairs each line layer with the lines that belong to
// the polygon by the mode's rule; given the polygon's store and feature id
// it pairs that feature too, after the line layers, and each reference
// layer with what meets the polygon.
TEST_F(TopoArcEndAdjusterTest, ThePerPolygonBuildPairsTheLinesOfThePolygon)
{
    const struct {
        unsigned char mode;
        bool withPolygon;
        std::vector<int> lines;
    } cases[] = {{6, false, {0}}, {2, false, {0, 1}}, {6, true, {0}}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "pairs" + std::to_string(n++);
        TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
        DataStore* lines = lineLayer(name + "_lines", kEndAdjustLines);
        DataStore* squares = endAdjustSquares(name + "_squares");
        DataStore* reference = lineLayer(name + "_reference", {"LINESTRING (10 10, 20 10)", "LINESTRING (500 0, 510 0)"});
        op->addLineLayer(lines);
        op->addPolygonLayer(squares);
        op->addRefLayer(reference);
        op->setProcessMode(c.mode);
        GeometryPtr squareA = wkt(kEndAdjustSquares[0]);
        TopoArcEndAdjuster::LayerSelections pairs;
        ASSERT_TRUE(op->buildTopology(squareA.get(), pairs, c.withPolygon ? squares : nullptr, c.withPolygon ? 0 : -1));
        ASSERT_EQ(pairs.size(), c.withPolygon ? 3u : 1u);
        EXPECT_EQ(pairs[0].store, lines);
        EXPECT_EQ(std::vector<int>(pairs[0].fids.begin(), pairs[0].fids.end()), c.lines);
        std::set<int> layersBuilt;
        for (Algorithm::TopoArc* arc : op->getDataSpatialCheck()->getTopology()->getTopoArcs())
            if (arc != nullptr)
                layersBuilt.insert(arc->getLayerID());
        if (c.withPolygon) {
            EXPECT_EQ(pairs[1].store, squares);
            EXPECT_EQ(std::vector<int>(pairs[1].fids.begin(), pairs[1].fids.end()), std::vector<int>{0});
            EXPECT_EQ(pairs[2].store, reference);
            EXPECT_EQ(std::vector<int>(pairs[2].fids.begin(), pairs[2].fids.end()), std::vector<int>{0});
            EXPECT_EQ(layersBuilt, (std::set<int>{0, 1, 2}));
        } else {
            EXPECT_EQ(layersBuilt, std::set<int>{0});
        }
        TopoArcEndAdjuster::destroy(op);
    }
    TopoArcEndAdjuster* none = TopoArcEndAdjuster::create();
    GeometryPtr squareA = wkt(kEndAdjustSquares[0]);
    TopoArcEndAdjuster::LayerSelections pairs;
    EXPECT_FALSE(none->buildTopology(squareA.get(), pairs)) << "no line layer";
    TopoArcEndAdjuster::destroy(none);
}

// Per-polygon mode needs a result layer per line layer; it writes them
// with their index kept up (a box query finds the written lines); without
// a successful kernel run it answers false, having written every line; and
// a result layer that refuses the lines fails the run with the reason, the
// staged output left as it was.
TEST_F(TopoArcEndAdjusterTest, PerPolygonModeNeedsAResultLayerPerLineLayer)
{
    {
        TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
        op->addLineLayer(lineLayer("none_lines", kEndAdjustLines));
        op->addPolygonLayer(endAdjustSquares("none_squares"));
        LastError::set("an earlier reason");
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("one per line layer"), std::string::npos) << LastError::text();
        TopoArcEndAdjuster::destroy(op);
    }
    {
        EndAdjustRun run = endAdjustRun("index", 6);
        ASSERT_TRUE(run.op->process()) << LastError::text();
        GeometryPtr box = wkt("POLYGON ((140 90, 160 90, 160 110, 140 110, 140 90))");
        EXPECT_EQ(StoreTools::DataStoreFilter::spatialFilterQuery(run.lineResult, box.get(),
                                                                  SpatialOperations_Intersects, false)
                      .size(),
                  1u);
        TopoArcEndAdjuster::destroy(run.op);
    }
    {
        // No polygon takes a line: no kernel run succeeds, and every line
        // is still written, unchanged.
        TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
        DataStore* far = lineLayer("far_lines", {kEndAdjustLines[2]});
        op->addLineLayer(far);
        op->addPolygonLayer(endAdjustSquares("far_squares"));
        DataStore* result = emptyLike(far, m_data + "/far_out.shp");
        op->addResultLayer(result);
        EXPECT_FALSE(op->process());
        EXPECT_NE(LastError::text().find("arc end adjustment"), std::string::npos) << LastError::text();
        const StoreContent written = contentOf(result);
        ASSERT_EQ(written.geometries.size(), 1u);
        GeosSession geos;
        EXPECT_TRUE(endAdjustEquals(geos, written.geometries.begin()->second, kEndAdjustLines[2]));
        TopoArcEndAdjuster::destroy(op);
    }
    DataStore* lines = lineLayer("refused_lines", kEndAdjustLines);
    RefusedRun refused;
    stageRefusedRun(lines, "refused_lines", "adjusted", refused);
    ASSERT_FALSE(HasFatalFailure());
    TopoArcEndAdjuster* op = TopoArcEndAdjuster::create();
    op->addLineLayer(lines);
    op->addPolygonLayer(endAdjustSquares("refused_squares"));
    op->addResultLayer(refused.refusing);
    op->setDistanceEpsilon(5);
    op->setExtendEpsilon(10);
    LastError::set("an earlier reason");
    EXPECT_FALSE(op->process());
    EXPECT_TRUE(LastError::has());
    EXPECT_EQ(LastError::text().find("an earlier reason"), std::string::npos) << LastError::text();
    TopoArcEndAdjuster::destroy(op);
    abandonRefusedRun(refused);
}

} // namespace
