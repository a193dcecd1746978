#include <RefineOps/Skeleton/DataSkeletonLineClipRepair.h>
#include <RefineOps/Skeleton/DataSkeletonLineExtendRepair.h>
#include <RefineOps/Skeleton/SkeletonLineRepairTool.h>

#include "SkeletonTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

using namespace SkeletonTestSupport;
using Vel::RefineOps::DataSkeletonLineClipRepair;
using Vel::RefineOps::DataSkeletonLineExtendRepair;
using Vel::RefineOps::SkeletonLineRepairTool;

namespace {

template <class Op>
struct RepairOpDeleter {
    void operator()(Op* op) const { Op::destroy(op); }
};
template <class Op>
using RepairOpPtr = std::unique_ptr<Op, RepairOpDeleter<Op>>;

// A 200 x 20 strip at (x, y).
std::string repairStrip(double x, double y)
{
    auto p = [&](double px, double py) { return numberText(x + px) + " " + numberText(y + py); };
    return "POLYGON ((" + p(0, 0) + ", " + p(200, 0) + ", " + p(200, 20) + ", " + p(0, 20) + ", " + p(0, 0) + "))";
}

// The skeleton of the strip at (x, y) with a short branch, the names
// prefixed.
std::vector<std::pair<std::string, std::string>> repairSkeleton(double x, double y, const std::string& prefix)
{
    auto p = [&](double px, double py) { return numberText(x + px) + " " + numberText(y + py); };
    return {{"LINESTRING (" + p(5, 10) + ", " + p(100, 10) + ", " + p(195, 10) + ")", prefix + "centre"},
            {"LINESTRING (" + p(100, 10) + ", " + p(100, 17) + ")", prefix + "branch"}};
}

// The NAMEs of the features of a store.
std::multiset<std::string> repairNames(DataStore* store)
{
    std::multiset<std::string> names;
    for (const NamedGeometry& g : namedGeometriesOf(store))
        names.insert(g.name);
    return names;
}

// The WKT of the features of a store with the NAME.
std::vector<std::string> repairShapesNamed(DataStore* store, const std::string& name)
{
    std::vector<std::string> shapes;
    for (const NamedGeometry& g : namedGeometriesOf(store))
        if (g.name == name)
            shapes.push_back(wktOf(g.geometry.get()));
    return shapes;
}

class SkeletonRepairOperatorsTest : public SkeletonLayersTest {
public:
    SkeletonRepairOperatorsTest() : SkeletonLayersTest("vel-skeletonrepair") {}

    DataStore* lineOutput(const std::string& name) { return empty(name, Geometries::GeometryType_LineString); }
    DataStore* polygonOutput(const std::string& name) { return empty(name, Geometries::GeometryType_Polygon); }

    // Runs the repair or the extension operator over one line layer.
    template <class Op>
    bool runRepair(DataStore* lines, const std::vector<DataStore*>& polygonLayers, DataStore* result,
                   DataStore* noIntersect, DataStore* noInLine, const std::function<void(Op&)>& configure = nullptr)
    {
        RepairOpPtr<Op> op(Op::create());
        op->addSrcLineDataStore(lines);
        for (DataStore* layer : polygonLayers)
            op->addPolygonDataStore(layer);
        op->addResLineDataStore(result);
        op->setNoIntersectPolygonDataStore(noIntersect);
        op->addNoInLinePolygonDataStore(noInLine);
        if (configure)
            configure(*op);
        return op->process();
    }
};

// Both operators: the layer lists they cannot run with are refused before
// anything is written.
TEST_F(SkeletonRepairOperatorsTest, LayerListsThatDoNotPairAreRefused)
{
    DataStore* polygons = this->polygons("p", {{repairStrip(0, 0), "strip"}});
    DataStore* lines = this->lines("l", repairSkeleton(0, 0, ""));
    DataStore* more = this->lines("m", repairSkeleton(0, 0, "m"));
    DataStore* result = lineOutput("r");
    ASSERT_TRUE(polygons && lines && more && result);
    struct Row {
        const char* name;
        std::vector<DataStore*> sources, polygonLayers, results;
    };
    const Row rows[] = {
        {"two line layers, one result", {lines, more}, {polygons}, {result}},
        {"no polygon layer", {lines}, {}, {result}},
        {"no line layer", {}, {polygons}, {result}},
        {"no result layer", {lines}, {polygons}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RepairOpPtr<SkeletonLineRepairTool> repair(SkeletonLineRepairTool::create());
        RepairOpPtr<DataSkeletonLineExtendRepair> extend(DataSkeletonLineExtendRepair::create());
        RepairOpPtr<DataSkeletonLineClipRepair> clip(DataSkeletonLineClipRepair::create());
        for (DataStore* s : row.sources) {
            repair->addSrcLineDataStore(s);
            extend->addSrcLineDataStore(s);
            clip->addLineLayer(s);
        }
        for (DataStore* s : row.polygonLayers) {
            repair->addPolygonDataStore(s);
            extend->addPolygonDataStore(s);
            clip->addPolygonLayer(s);
        }
        for (DataStore* s : row.results) {
            repair->addResLineDataStore(s);
            extend->addResLineDataStore(s);
            clip->addResultLayer(s);
        }
        EXPECT_FALSE(repair->process());
        EXPECT_FALSE(extend->process());
        EXPECT_FALSE(clip->process());
        EXPECT_TRUE(LastError::has());
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

// Polygon by polygon: a polygon no line meets goes to the no-intersect
// layer (or is passed over), a polygon the kernel cannot repair (its only
// line touches it from outside) to the no-in-line layer, and a line that
// meets no polygon is copied unchanged.
TEST_F(SkeletonRepairOperatorsTest, PolygonsAreReportedAndUnmetLinesKept)
{
    DataStore* polygons = this->polygons(
        "p", {{repairStrip(0, 0), "strip"}, {repairStrip(0, 100), "lonely"}, {repairStrip(0, 200), "touched"}});
    auto rows = repairSkeleton(0, 0, "");
    rows.push_back({"LINESTRING (-50 210, 0 210)", "toucher"});
    rows.push_back({"LINESTRING (500 0, 600 0)", "far"});
    DataStore* lines = this->lines("l", rows);
    ASSERT_TRUE(polygons && lines);
    for (int kind = 0; kind < 2; ++kind) {
        for (bool reports : {true, false}) {
            SCOPED_TRACE(std::string(kind == 0 ? "repair" : "extension") + (reports ? " with" : " without")
                         + " report layers");
            const std::string tag = std::to_string(kind) + (reports ? "r" : "n");
            DataStore* result = lineOutput("r" + tag);
            DataStore* noIntersect = reports ? polygonOutput("n" + tag) : nullptr;
            DataStore* noInLine = reports ? polygonOutput("f" + tag) : nullptr;
            const bool ok = kind == 0 ? runRepair<SkeletonLineRepairTool>(lines, {polygons}, result, noIntersect, noInLine)
                                      : runRepair<DataSkeletonLineExtendRepair>(lines, {polygons}, result, noIntersect,
                                                                                noInLine);
            ASSERT_TRUE(ok) << LastError::text();
            if (reports) {
                EXPECT_EQ(repairNames(noIntersect), (std::multiset<std::string>{"lonely"}));
                EXPECT_EQ(repairNames(noInLine), (std::multiset<std::string>{"touched"}));
                const std::vector<std::string> lonely = repairShapesNamed(noIntersect, "lonely");
                ASSERT_EQ(lonely.size(), 1u);
                GeometryPtr written = wkt(lonely[0]);
                GeometryPtr own = wkt(repairStrip(0, 100));
                EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(written.get(), own.get())
                            && GeosBridge::GeometryAlgo::covers(own.get(), written.get()));
            }
            EXPECT_EQ(repairShapesNamed(result, "far"),
                      (std::vector<std::string>{wktOf(wkt("LINESTRING (500 0, 600 0)").get())}));
            EXPECT_TRUE(result->GetUpdateSpatialIndex());
        }
    }
}

// Per-layer branch lengths and switches are used for their layer only:
// once the run is over the kernel holds its starting values again.
TEST_F(SkeletonRepairOperatorsTest, PerLayerSettingsLeaveTheStartingValues)
{
    DataStore* first = polygons("a", {{repairStrip(0, 0), "a"}});
    DataStore* second = polygons("b", {{repairStrip(0, 100), "b"}});
    auto rows = repairSkeleton(0, 0, "a");
    for (const auto& row : repairSkeleton(0, 100, "b"))
        rows.push_back(row);
    DataStore* lines = this->lines("l", rows);
    DataStore* result = lineOutput("r");
    ASSERT_TRUE(first && second && lines && result);
    RepairOpPtr<SkeletonLineRepairTool> op(SkeletonLineRepairTool::create());
    op->addSrcLineDataStore(lines);
    op->addPolygonDataStore(first);
    op->addPolygonDataStore(second);
    op->addResLineDataStore(result);
    op->setBranchLength(3);
    op->setBranchIterator(true);
    op->addPolygonDataStoreBranchLength(first, 40);
    op->addPolygonDataStoreBranchLength(first, 80);
    op->addPolygonDataStoreBranchIterator(first, false);
    op->addPolygonDataStoreBranchLength(nullptr, 80);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->kernel().getBranchLength(), 3);
    EXPECT_TRUE(op->kernel().getBranchIterator());
    const std::multiset<std::string> names = repairNames(result);
    EXPECT_TRUE(names.count("acentre") + names.count("abranch") > 0);
    EXPECT_TRUE(names.count("bcentre") + names.count("bbranch") > 0);

    RepairOpPtr<DataSkeletonLineExtendRepair> extend(DataSkeletonLineExtendRepair::create());
    extend->addSrcLineDataStore(lines);
    extend->addPolygonDataStore(first);
    extend->addResLineDataStore(lineOutput("e"));
    extend->setBufferLength(2);
    extend->addPolygonDataStoreBranchLength(first, 40);
    ASSERT_TRUE(extend->process()) << LastError::text();
    EXPECT_EQ(extend->kernel().getBufferLength(), 2);
}

// The extension searches lines within the outward buffer of each polygon
// under process-mode bit 4: with a buffer of 10 a line 5 units outside is
// taken (and no longer copied whole), with 0 only lines meeting the
// polygon are.
TEST_F(SkeletonRepairOperatorsTest, TheOutwardBufferWidensTheSearch)
{
    DataStore* polygons = this->polygons("p", {{repairStrip(0, 0), "strip"}});
    DataStore* lines = this->lines("l", {{"LINESTRING (-50 10, -5 10)", "near"}});
    DataStore* restricts = this->lines("x", {{"LINESTRING (-8 -50, -8 50)", "wall"}});
    ASSERT_TRUE(polygons && lines && restricts);
    struct Row {
        double buffer;
        bool taken;
    };
    for (const Row& row : {Row{10, true}, Row{0, false}}) {
        SCOPED_TRACE(row.buffer);
        const std::string tag = std::to_string(static_cast<int>(row.buffer));
        DataStore* result = lineOutput("r" + tag);
        DataStore* noIntersect = polygonOutput("n" + tag);
        ASSERT_TRUE(runRepair<DataSkeletonLineExtendRepair>(lines, {polygons}, result, noIntersect, nullptr,
                                                            [&](DataSkeletonLineExtendRepair& op) {
                                                                op.setProcessMode(6);
                                                                op.setOutExtendBuffer(row.buffer);
                                                                op.addRistrictLineDataStore(restricts);
                                                            }))
            << LastError::text();
        EXPECT_EQ(noIntersect->GetFeatureCount(true), row.taken ? 0 : 1);
        EXPECT_EQ(repairShapesNamed(result, "near").size() == 1
                      && repairShapesNamed(result, "near")[0] == wktOf(wkt("LINESTRING (-50 10, -5 10)").get()),
                  !row.taken);
        EXPECT_EQ(repairNames(result).count("wall"), 0u) << "restrict lines are never written";
    }
}

// Clip repair: a line meeting no polygon is copied unchanged; a line
// crossing two polygons is not copied but written as arcs for each; a line
// lying inside gets all its arcs written.
TEST_F(SkeletonRepairOperatorsTest, ClipRepairWritesArcsPerPolygonAndKeepsUnmetLines)
{
    DataStore* polygons = this->polygons("p", {{repairStrip(0, 0), "low"}, {repairStrip(0, 100), "high"}});
    DataStore* lines = this->lines("l", {{"LINESTRING (5 10, 100 10, 195 10)", "inside"},
                                         {"LINESTRING (150 -20, 150 130)", "crossing"},
                                         {"LINESTRING (500 0, 600 0)", "far"}});
    DataStore* result = lineOutput("r");
    ASSERT_TRUE(polygons && lines && result);
    RepairOpPtr<DataSkeletonLineClipRepair> op(DataSkeletonLineClipRepair::create());
    op->addLineLayer(lines);
    op->addPolygonLayer(polygons);
    op->addResultLayer(result);
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(repairShapesNamed(result, "far"), (std::vector<std::string>{wktOf(wkt("LINESTRING (500 0, 600 0)").get())}));
    const std::vector<std::string> crossing = repairShapesNamed(result, "crossing");
    EXPECT_GE(crossing.size(), 2u);
    for (const std::string& arc : crossing)
        EXPECT_NE(arc, wktOf(wkt("LINESTRING (150 -20, 150 130)").get()));
    // Arcs of the inside line cover it exactly (its split at the crossing
    // line's node aside).
    double insideLength = 0;
    for (const std::string& arc : repairShapesNamed(result, "inside")) {
        GeometryPtr line = wkt(arc);
        insideLength += static_cast<const Geometries::LineString*>(line.get())->getLength();
        GeometryPtr strip = wkt(repairStrip(0, 0));
        EXPECT_TRUE(GeosBridge::GeometryAlgo::covers(strip.get(), line.get())) << arc;
    }
    EXPECT_NEAR(insideLength, 190, 1e-9);
}

// The length ratio chooses the query for the lines: 0 the plain
// intersection (a line mostly outside is taken), 0.5 the overlap length (it
// is not, and is copied whole), a negative ratio the overlap length that any
// stretch inside passes. No ratio set is 0.
TEST_F(SkeletonRepairOperatorsTest, TheLengthRatioChoosesTheLineQuery)
{
    DataStore* polygons = this->polygons("p", {{repairStrip(0, 0), "strip"}});
    const std::string mostlyOutside = "LINESTRING (180 10, 300 10)";
    DataStore* lines = this->lines("l", {{mostlyOutside, "poking"}});
    ASSERT_TRUE(polygons && lines);
    struct Row {
        const char* name;
        bool set;
        double ratio;
        bool copiedWhole;
    };
    const Row rows[] = {{"ratio 0", true, 0, false},
                        {"ratio 0.5", true, 0.5, true},
                        {"negative ratio", true, -1, false},
                        {"no ratio set", false, 0, false}};
    int layer = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataStore* result = lineOutput("r" + std::to_string(layer++));
        RepairOpPtr<DataSkeletonLineClipRepair> op(DataSkeletonLineClipRepair::create());
        op->addLineLayer(lines);
        op->addPolygonLayer(polygons);
        op->addResultLayer(result);
        if (row.set)
            op->setLengthRatio(row.ratio);
        ASSERT_TRUE(op->process()) << LastError::text();
        const std::vector<std::string> written = repairShapesNamed(result, "poking");
        EXPECT_EQ(written.size() == 1 && written[0] == wktOf(wkt(mostlyOutside).get()), row.copiedWhole);
    }
}

// A polygon layer at a position the line keys start from (one line layer,
// two polygon layers) keeps its outline apart from the lines: only the
// line's own arcs are written.
TEST_F(SkeletonRepairOperatorsTest, ClipRepairKeepsOutlinesApartFromLinesOfTheSameKey)
{
    DataStore* first = this->polygons("a", {{repairStrip(0, 100), "elsewhere"}});
    DataStore* second = this->polygons("b", {{repairStrip(0, 0), "strip"}});
    DataStore* lines = this->lines("l", {{"LINESTRING (5 10, 195 10)", "inside"}});
    DataStore* result = lineOutput("r");
    ASSERT_TRUE(first && second && lines && result);
    RepairOpPtr<DataSkeletonLineClipRepair> op(DataSkeletonLineClipRepair::create());
    op->addLineLayer(lines);
    op->addPolygonLayer(first);
    op->addPolygonLayer(second);
    op->addResultLayer(result);
    ASSERT_TRUE(op->process()) << LastError::text();
    double length = 0;
    for (const NamedGeometry& g : namedGeometriesOf(result)) {
        EXPECT_EQ(g.name, "inside");
        length += static_cast<const Geometries::LineString*>(g.geometry.get())->getLength();
    }
    EXPECT_NEAR(length, 190, 1e-9);
}

} // namespace
