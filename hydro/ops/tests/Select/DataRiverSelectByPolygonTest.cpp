// Rivers selected by polygon: each select type over one small network (a
// main river with two tributaries and two separate pieces), a polyline as
// selector, no selector at all, a refused writing reported, and re-runs
// that write what a fresh operator writes.

#include "HydroOpsTestSupport.h"

#include <HydroOps/Select/DataRiverSelectByPolygon.h>

#include <StoreCore/LastError.h>

#include <cstdio>

namespace {

using namespace HydroOpsTestSupport;
using Vel::HydroOps::DataRiverSelectByPolygon;

// Main river CODE 0 flowing east to its mouth at (100 0); tributaries
// CODE 1 (40 long, joins at 50 0) and CODE 2 (10 long, joins at 25 0);
// separate pieces CODE 3 (30 long) and CODE 4 (5 long).
std::vector<std::string> selectNetwork()
{
    // Tributary 1 ends on the middle vertex 50 0 of the main line. The type 1 case relies on an
    // arc boundary there: the touched arc runs from 50 to 100, so its row is 0:50 and not 0:100.
    // Tributary 2 ends at 25 0, which is no vertex of the main line.
    return {"LINESTRING (0 0, 50 0, 100 0)", "LINESTRING (50 40, 50 0)", "LINESTRING (25 10, 25 0)",
            "LINESTRING (0 80, 30 80)", "LINESTRING (70 80, 75 80)"};
}
// One box on the main river downstream of the first tributary; the second
// set adds a box over both separate pieces.
std::vector<std::string> selectBoxes(bool withPieces)
{
    // The box spans x 60 to 70, so it crosses the main line and stays clear of the tributary at x
    // 50. Moving it west past 50 would change the expected rows.
    std::vector<std::string> boxes = {"POLYGON ((60 -5, 70 -5, 70 5, 60 5, 60 -5))"};
    // Piece 3 starts at x 0, outside this box, which begins at x 5. Its expected row is still
    // 3:30, because a selected arc is kept whole and not clipped to the box.
    if (withPieces)
        boxes.push_back("POLYGON ((5 75, 80 75, 80 85, 5 85, 5 75))");
    return boxes;
}

// CODE:length of every written feature.
std::multiset<std::string> selectWritten(DataStore* store)
{
    // A multiset makes the comparison independent of writing order, while two features with the
    // same CODE and length still count twice.
    std::multiset<std::string> rows;
    const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The lengths of a feature's parts are summed, so a feature of several parts gives one
        // row.
        double length = 0;
        for (const Geometries::LineString* line : linePartsOf(feature->GetGeometry()))
            length += line->getLength();
        char text[64];
        // %g drops trailing zeros, so a length of 50.0 gives "0:50", the form used in the expected
        // sets. It also rounds to six significant digits, which hides tiny coordinate noise.
        std::snprintf(text, sizeof text, "%s:%g", valueText(*feature, code).c_str(), length);
        rows.insert(text);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

// Shared driver for the select tests. An operator given to run() must be new or just reset,
// because run() adds its layers to whatever the operator holds and then reads result store 0.
class DataRiverSelectByPolygonTest : public HydroOpsFolderTest {
protected:
    // One run of a configured operator into a new result layer.
    std::multiset<std::string> run(DataRiverSelectByPolygon& op, DataStore* rivers, DataStore* polygons,
                                   DataStore* polylines, int type, double length)
    {
        // The counter goes up for the result layer and again for the error layer, so the first run
        // uses result0 and errors1 and the next result2 and errors3. Repeated runs in one test
        // therefore never share a layer name.
        DataStore* result = emptyLines("result" + std::to_string(m_run++));
        op.addSourceLayer(rivers);
        if (polygons != nullptr)
            op.addPolygonLayer(polygons);
        if (polylines != nullptr)
            op.addPolylineLayer(polylines);
        op.addResultLayer(result);
        op.addResultErrorLayer(emptyLines("errors" + std::to_string(m_run++)));
        op.setSelectType(type);
        op.setSelectLength(length);
        // The order matters: process() selects among the arcs that buildTopology() made, and
        // exportResultData() writes what is left of them.
        op.buildTopology();
        op.process();
        // A non-fatal check, since a fatal one cannot be used in a function that returns a value.
        EXPECT_TRUE(op.exportResultData()) << StoreCore::LastError::text();
        // The rows are read from the store adoptReplacedIn returns, not through the pointer
        // created above. This has to happen while the operator still exists, as its store list is
        // consulted.
        return selectWritten(adoptReplacedIn(m_stores, result, op.getResultDataStores()[0]));
    }
    std::multiset<std::string> fresh(DataStore* rivers, DataStore* polygons, int type, double length)
    {
        // Gives the baseline for the re-run test: an operator with no earlier run behind it. The
        // rows are held by value, so they outlive the operator.
        DataRiverSelectByPolygon* op = DataRiverSelectByPolygon::create();
        const std::multiset<std::string> rows = run(*op, rivers, polygons, nullptr, type, length);
        DataRiverSelectByPolygon::destroy(op);
        return rows;
    }
    int m_run = 0;
};

// One row of the type table. The larger types are sums with 1, such as 9 = 8 + 1 and 17 = 16 + 1,
// and the cases with 16 or 32 alone show that nothing is selected without the 1.
struct SelectCase {
    const char* name;
    int type;
    double length;
    // Has no effect when polyline or noSelector is set, since no box layer is made then.
    bool piecesBoxed;
    bool polyline;
    // Leave polyline false with this flag, otherwise a polyline layer is still created and the
    // case has a selector after all.
    bool noSelector;
    std::multiset<std::string> written;
};

TEST_F(DataRiverSelectByPolygonTest, SelectTypesKeepTheirArcsAndDeleteTheRest)
{
    // With type 9, tributary 1 (40 long) passes a length of 20 but not 45, and tributary 2 (10
    // long) fails both. Type 17 with length 20 keeps piece 3 (30) and drops piece 4 (5). Type 33
    // leaves nothing, not even the touched arc 0:50 that 17 keeps. Without a selector layer the
    // type does not matter: type 3 writes all five rivers.
    const std::vector<SelectCase> cases = {
        {"1: the touched arcs only", 1, 0, false, false, false, {"0:50"}},
        {"3: the whole main course, no tributary", 3, 0, false, false, false, {"0:100"}},
        {"5: upstream from every mouth too", 5, 0, false, false, false, {"0:100", "3:30", "4:5"}},
        {"9: a side branch at least as long as the select length", 9, 20, false, false, false, {"0:100", "1:40"}},
        {"9: shorter side branches deleted", 9, 45, false, false, false, {"0:100"}},
        {"17: separate pieces shorter than the length deleted", 17, 20, true, false, false, {"0:50", "3:30"}},
        {"33: every separate piece deleted", 33, 0, true, false, false, {}},
        {"16 alone selects nothing", 16, 20, true, false, false, {}},
        {"32 alone selects nothing", 32, 0, true, false, false, {}},
        {"0 deletes every arc", 0, 0, false, false, false, {}},
        {"1 by a polyline crossing a tributary", 1, 0, false, true, false, {"1:40"}},
        {"no polygon or polyline layer: the whole topology", 3, 0, false, false, true,
         {"0:100", "1:40", "2:10", "3:30", "4:5"}},
    };
    int n = 0;
    for (const SelectCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string tag = std::to_string(n++);
        DataStore* rivers = lines("rivers" + tag, selectNetwork());
        DataStore* polygons =
            test.polyline || test.noSelector
                ? nullptr
                : codedLayer("boxes" + tag, Geometries::GeometryType_Polygon, selectBoxes(test.piecesBoxed), 100);
        // The cut runs along y 20 from x 40 to 60 and meets tributary 1 at 50 20, away from the
        // main river.
        DataStore* polylines = test.polyline ? lines("cut" + tag, {"LINESTRING (40 20, 60 20)"}, 200) : nullptr;
        DataRiverSelectByPolygon* op = DataRiverSelectByPolygon::create();
        EXPECT_EQ(run(*op, rivers, polygons, polylines, test.type, test.length), test.written);
        DataRiverSelectByPolygon::destroy(op);
    }
}

TEST_F(DataRiverSelectByPolygonTest, RefusedWritingIsReportedWithItsReason)
{
    DataStore* rivers = lines("rivers", selectNetwork());
    DataStore* boxes = codedLayer("boxes", Geometries::GeometryType_Polygon, selectBoxes(false), 100);
    DataRiverSelectByPolygon* op = DataRiverSelectByPolygon::create();
    op->addSourceLayer(rivers);
    op->addPolygonLayer(boxes);
    // More result layers than source layers: the arc builder writes nothing.
    op->addResultLayer(emptyLines("a"));
    op->addResultLayer(emptyLines("b"));
    op->setSelectType(3);
    op->buildTopology();
    op->process();
    // Cleared after process(), so the text checked below can only come from the export.
    StoreCore::LastError::clear();
    EXPECT_FALSE(op->exportResultData());
    EXPECT_NE(StoreCore::LastError::text().find("river selection by polygon"), std::string::npos)
        << StoreCore::LastError::text();
    DataRiverSelectByPolygon::destroy(op);
}

TEST_F(DataRiverSelectByPolygonTest, RerunsAndRunsAfterResetWriteWhatAFreshOperatorWrites)
{
    DataStore* rivers = lines("rivers", selectNetwork());
    DataStore* boxes = codedLayer("boxes", Geometries::GeometryType_Polygon, selectBoxes(false), 100);
    // A second, different network, so that arcs or selections left over from the first would show
    // up in the rows. Its box, x 12 to 14, touches the line from 10 0 to 20 0.
    DataStore* others = lines("others", {"LINESTRING (0 0, 10 0)", "LINESTRING (10 0, 20 0)", "LINESTRING (5 5, 10 0)"});
    DataStore* otherBoxes = codedLayer("otherboxes", Geometries::GeometryType_Polygon,
                                       {"POLYGON ((12 -1, 14 -1, 14 1, 12 1, 12 -1))"}, 100);
    const std::multiset<std::string> first = fresh(rivers, boxes, 9, 20);
    const std::multiset<std::string> second = fresh(others, otherBoxes, 3, 0);
    // Two empty results would compare equal and prove nothing, so both baselines must hold rows.
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    DataRiverSelectByPolygon* op = DataRiverSelectByPolygon::create();
    EXPECT_EQ(run(*op, rivers, boxes, nullptr, 9, 20), first);
    // Needed before run() is called again: it adds the source, polygon and result layers anew and
    // reads result store 0.
    op->reset();
    EXPECT_EQ(run(*op, rivers, boxes, nullptr, 9, 20), first);
    op->reset();
    EXPECT_EQ(run(*op, others, otherBoxes, nullptr, 3, 0), second);
    DataRiverSelectByPolygon::destroy(op);

    // Built and processed twice before the writing: the second build starts
    // from empty sets.
    op = DataRiverSelectByPolygon::create();
    DataStore* result = emptyLines("twice");
    op->addSourceLayer(rivers);
    op->addPolygonLayer(boxes);
    op->addResultLayer(result);
    op->setSelectType(9);
    op->setSelectLength(20);
    op->buildTopology();
    op->process();
    // No reset() here, so the layers and settings stay in place. Doubled arcs or a stale selection
    // would make the rows differ from the single run.
    op->buildTopology();
    op->process();
    EXPECT_TRUE(op->exportResultData()) << StoreCore::LastError::text();
    EXPECT_EQ(selectWritten(adoptReplacedIn(m_stores, result, op->getResultDataStores()[0])), first);
    DataRiverSelectByPolygon::destroy(op);
}

TEST_F(DataRiverSelectByPolygonTest, StartsWithTypeAndLengthZeroAndExportsNothingBeforeARun)
{
    DataStore* rivers = lines("rivers", selectNetwork());
    DataStore* boxes = codedLayer("boxes", Geometries::GeometryType_Polygon, selectBoxes(false), 100);
    DataStore* result = emptyLines("result");
    DataRiverSelectByPolygon* op = DataRiverSelectByPolygon::create();
    op->addSourceLayer(rivers);
    op->addPolygonLayer(boxes);
    op->addResultLayer(result);
    // Exporting before any build counts as success and leaves the result layer empty.
    EXPECT_TRUE(op->exportResultData());
    EXPECT_EQ(featureCount(result), 0);
    // Type 0 by default: every arc deleted.
    op->buildTopology();
    op->process();
    // Looks at the topology in memory, so the deletion is seen without an export.
    EXPECT_TRUE(op->getResultTopology()->getTopoArcs().empty());
    DataRiverSelectByPolygon::destroy(op);
}

} // namespace
