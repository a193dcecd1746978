// The buffer overlay operator over stores: the single- and multi-layer
// modes (tool, class, district, proximity, one group), obstacle lines
// keeping features apart, and the written copies with their info texts.

#include "../match/MatchTestSupport.h"
#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/buffer/DataBufferOverlay.h>
#include <OverlayOps/fusion/FusionValues.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace OverlayOpsTests {
namespace {

using OverlayOps::DataBufferOverlay;

constexpr const char* kBufferOverlayInfo = "SRC";

std::string bufferOverlayRect(double x0, double y0, double x1, double y1)
{
    auto n = [](double v) { return std::to_string(v); };
    return "POLYGON ((" + n(x0) + " " + n(y0) + ", " + n(x1) + " " + n(y0) + ", " + n(x1) + " " + n(y1) + ", "
        + n(x0) + " " + n(y1) + ", " + n(x0) + " " + n(y0) + "))";
}

std::string bufferOverlaySquare(double x, double y, double size = 1.0)
{
    return bufferOverlayRect(x, y, x + size, y + size);
}

// One written feature: its info text ("" without the field), its area, its
// geometry type and its envelope's size.
struct BufferOverlayRow {
    std::string info;
    double area;
    int type;
    double width;
    double height;
};

std::vector<BufferOverlayRow> bufferOverlayRows(DataStore* store, const char* infoField = kBufferOverlayInfo)
{
    std::vector<BufferOverlayRow> rows;
    const int info = store->GetFeatureSchema()->GetFieldIndex(infoField);
    store->SetAttributeFilter(nullptr);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        BufferOverlayRow row{"", 0.0, 0, 0.0, 0.0};
        if (info >= 0 && feature->Attributemap().find(info))
            row.info = OverlayOps::variantToString(feature->Attributemap().at(info));
        if (const Geometries::Geometry* g = feature->GetGeometry()) {
            row.area = Algorithm::GeometryAlgorithm::cacGeometryArea(g);
            row.type = g->getGeometryType();
            const Geometries::Envelope e = g->getEnvelope();
            row.width = e.getMaxX() - e.getMinX();
            row.height = e.getMaxY() - e.getMinY();
        }
        rows.push_back(row);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return rows;
}

std::multiset<std::string> bufferOverlayInfos(const std::vector<DataStore*>& stores)
{
    std::multiset<std::string> infos;
    for (DataStore* store : stores)
        for (const BufferOverlayRow& row : bufferOverlayRows(store))
            infos.insert(row.info);
    return infos;
}

// Rows of squares (x, size 1 unless given) with the text fields.
struct BufferOverlayFeature {
    std::string shape;
    std::vector<const char*> values;
};

class DataBufferOverlayTest : public MatchLayerTest {
protected:
    static constexpr const char* kFields[] = {"NAME", "CLS", "ROT", "BD", "HL"};

    DataStore* layer(const char* name, Geometries::GeometryType type, const std::vector<BufferOverlayFeature>& features)
    {
        std::vector<MatchLayerRow> rows;
        for (const BufferOverlayFeature& f : features)
            rows.push_back({f.values, f.shape.c_str()});
        return matchTextLayer(name, type, std::vector<const char*>(std::begin(kFields), std::end(kFields)), rows);
    }
    DataStore* squares(const char* name, const std::vector<std::pair<double, const char*>>& xs)
    {
        std::vector<BufferOverlayFeature> features;
        for (const auto& [x, cls] : xs)
            features.push_back({bufferOverlaySquare(x, 0), {"n", cls}});
        return layer(name, Geometries::GeometryType_Polygon, features);
    }
    DataStore* result(const char* name) { return layer(name, Geometries::GeometryType_Polygon, {}); }

    std::unique_ptr<DataBufferOverlay> m_overlay{new DataBufferOverlay()};
};

TEST_F(DataBufferOverlayTest, SingleLayerMergePairsResultStoresByPosition)
{
    struct Case {
        int results;
        std::vector<size_t> expected; // features per result store
    };
    const Case cases[] = {{3, {1, 1, 1}}, {1, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results);
        m_overlay->reset();
        for (int i = 0; i < 3; ++i) {
            const std::string name = "single" + std::to_string(c.results) + "_" + std::to_string(i);
            m_overlay->addOriginDataStore(squares(name.c_str(), {{0.0, "a"}, {1.5, "a"}}));
        }
        std::vector<DataStore*> results;
        for (int i = 0; i < c.results; ++i)
            results.push_back(result(("singleres" + std::to_string(c.results) + "_" + std::to_string(i)).c_str()));
        for (DataStore* r : results)
            m_overlay->addResultDataStore(r);
        m_overlay->setBufferDis(1.0);
        m_overlay->setSingleLayerMerge(true);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(bufferOverlayRows(m_overlay->getResultDataStores()[i]).size(), c.expected[i]) << i;
        EXPECT_EQ(m_overlay->getOriginDataStoreCount(), 3u);
    }
}

TEST_F(DataBufferOverlayTest, ClassGroupsNeverMergeAcrossClassesAndEveryStoreGetsItsList)
{
    struct Case {
        const char* name;
        bool byClass;
        bool selectSecondOfFirst;
        std::multiset<std::string> infos;
    };
    // First store: 1 "x" at 0, 2 "y" at 1.5; second store: 1 "y" at 3, and
    // "z" (only in the second store) at 10 and 11.5. D 1 joins gaps below 2.
    const Case cases[] = {
        {"one group", false, false, {"0,1,0,2,1,1", "1,2,1,3"}},
        {"by class", true, false, {"0,1", "0,2,1,1", "1,2,1,3"}},
        {"by class, first store selected", true, true, {"0,2,1,1", "1,2,1,3"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        m_overlay->reset();
        DataStore* a = squares(("classa" + std::to_string(run)).c_str(), {{0.0, "x"}, {1.5, "y"}});
        DataStore* b = squares(("classb" + std::to_string(run)).c_str(), {{3.0, "y"}, {10.0, "z"}, {11.5, "z"}});
        m_overlay->addOriginDataStore(a, c.byClass ? "CLS" : nullptr);
        m_overlay->addOriginDataStore(b, c.byClass ? "CLS" : nullptr);
        if (c.selectSecondOfFirst)
            m_overlay->addFilterSelections(a, idList({2}));
        m_overlay->addResultDataStore(result(("classra" + std::to_string(run)).c_str()));
        m_overlay->addResultDataStore(result(("classrb" + std::to_string(run)).c_str()));
        m_overlay->setBufferDis(1.0);
        m_overlay->setResultInfoField(kBufferOverlayInfo);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        std::vector<DataStore*> results(m_overlay->getResultDataStores().begin(),
                                        m_overlay->getResultDataStores().end());
        EXPECT_EQ(bufferOverlayInfos(results), c.infos);
    }
}

TEST_F(DataBufferOverlayTest, OverlappingFeaturesOfAnotherClassAreNeverCredited)
{
    // The second store's square of class y overlaps the first store's
    // square of class x: the x area names only its own source, though the
    // second store has nothing in the x group.
    DataStore* a = squares("overlapa", {{0.0, "x"}});
    DataStore* b = squares("overlapb", {{0.5, "y"}});
    m_overlay->addOriginDataStore(a, "CLS");
    m_overlay->addOriginDataStore(b, "CLS");
    m_overlay->addResultDataStore(result("overlapra"));
    m_overlay->addResultDataStore(result("overlaprb"));
    m_overlay->setBufferDis(1.0);
    m_overlay->setIsolateDataMode(false);
    m_overlay->setResultInfoField(kBufferOverlayInfo);
    ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
    std::vector<DataStore*> results(m_overlay->getResultDataStores().begin(), m_overlay->getResultDataStores().end());
    EXPECT_EQ(bufferOverlayInfos(results), (std::multiset<std::string>{"0,1", "1,1"}));
}

TEST_F(DataBufferOverlayTest, ToolRegionsKeepStoresWithoutSelectionWholeAndTheRestMergesAfterwards)
{
    // Under the tool polygon: first store 1 (selected) at 0 and 2 (not
    // selected) at 1.5; second store 1 at 2.5. Outside: second store 2, 3.
    DataStore* a = squares("toola", {{0.0, "n"}, {1.5, "n"}});
    DataStore* b = squares("toolb", {{2.5, "n"}, {20.0, "n"}, {21.5, "n"}});
    DataStore* tool = layer("tool", Geometries::GeometryType_Polygon, {{bufferOverlayRect(-1, -1, 5, 2), {}}});
    m_overlay->addOriginDataStore(a);
    m_overlay->addOriginDataStore(b);
    m_overlay->addFilterSelections(a, idList({1}));
    m_overlay->setToolDataStore(tool);
    m_overlay->addResultDataStore(result("toolra"));
    m_overlay->addResultDataStore(result("toolrb"));
    m_overlay->setBufferDis(1.0);
    m_overlay->setResultInfoField(kBufferOverlayInfo);
    ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
    std::vector<DataStore*> results(m_overlay->getResultDataStores().begin(), m_overlay->getResultDataStores().end());
    // The first store's second square never takes part: the bridge of 1.5
    // from the first store's first square reaches the second store's.
    EXPECT_EQ(bufferOverlayInfos(results), (std::multiset<std::string>{"0,1,1,1", "1,2,1,3"}));
}

TEST_F(DataBufferOverlayTest, DistrictsExpandByTheirOwnDistanceWithSymbolsScaled)
{
    // Two districts: buffer distance 10 around x 0..50 and 20 around
    // x 100..200; the operator's own distance is 5.
    DataStore* districts = layer("district", Geometries::GeometryType_Polygon,
                                 {{bufferOverlayRect(-10, -10, 50, 10), {"d", "", "", "10", "0"}},
                                  {bufferOverlayRect(100, -20, 200, 20), {"d", "", "", "20", "0"}}});
    // Symbols 2 by 2: scaled 2 (4 by 4) and 4 (8 by 8). Gaps of 16 and 27
    // join under 20 and 40, but would not under 5.
    DataStore* points = layer("districtpts", Geometries::GeometryType_Point,
                              {{"POINT (0 0)", {"p"}},
                               {"POINT (20 0)", {"p"}},
                               {"POINT (150 0)", {"p"}},
                               {"POINT (185 0)", {"p"}}});
    m_overlay->addOriginDataStore(points);
    m_overlay->setDistrictIndexDataStore(districts);
    m_overlay->setBufferDisField("BD");
    m_overlay->setRemoveIslandAreaEpsilonField("HL");
    m_overlay->addResultDataStore(result("districtres"));
    m_overlay->setBufferDis(5.0);
    m_overlay->setPointSymbolSize(2.0, 2.0);
    m_overlay->setIsolateDataMode(false);
    ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
    std::vector<BufferOverlayRow> rows = bufferOverlayRows(m_overlay->getResultDataStores()[0]);
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.width < y.width; });
    EXPECT_NEAR(rows[0].width, 24.0, 1e-6);
    EXPECT_NEAR(rows[0].height, 4.0, 1e-6);
    EXPECT_NEAR(rows[1].width, 43.0, 1e-6);
    EXPECT_NEAR(rows[1].height, 8.0, 1e-6);
}

TEST_F(DataBufferOverlayTest, ObstacleLinesKeepFeaturesApart)
{
    struct Case {
        const char* name;
        const char* obstacle;
        bool isolate;
        std::vector<int> types; // written geometry types
    };
    // Points 5 apart, D 4, symbol 0 (so 4 by 4 at each point), mode 7.
    const Case cases[] = {
        {"line between, isolate", "LINESTRING (2.5 -10, 2.5 10)", true, {}},
        {"line between, no isolate", "LINESTRING (2.5 -10, 2.5 10)", false, {1, 1}},
        {"line far away", "LINESTRING (100 -10, 100 10)", false, {4}},
        // The link between the points passes below the line's end, but the
        // areas' overlap, which the merge fills, holds the line.
        {"line through the overlap beside the link", "LINESTRING (2.5 1, 2.5 10)", false, {1, 1}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        m_overlay->reset();
        m_overlay->addOriginDataStore(layer(("obstpts" + std::to_string(run)).c_str(), Geometries::GeometryType_Point,
                                            {{"POINT (0 0)", {"p"}}, {"POINT (5 0)", {"p"}}}));
        m_overlay->addObstacleDataStore(layer(("obstlines" + std::to_string(run)).c_str(),
                                              Geometries::GeometryType_LineString, {{c.obstacle, {"r"}}}));
        m_overlay->addResultDataStore(layer(("obstres" + std::to_string(run)).c_str(), Geometries::GeometryType_Unknow, {}));
        m_overlay->setBufferDis(4.0);
        m_overlay->setIsolateDataMode(c.isolate);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        std::vector<int> types;
        for (const BufferOverlayRow& row : bufferOverlayRows(m_overlay->getResultDataStores()[0]))
            types.push_back(row.type);
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(DataBufferOverlayTest, ALonePolygonBesideAnObstacleIsWrittenUnbuffered)
{
    m_overlay->addOriginDataStore(squares("lonepoly", {{0.0, "n"}, {30.0, "n"}}));
    m_overlay->addObstacleDataStore(
        layer("lonelines", Geometries::GeometryType_LineString, {{"LINESTRING (1.5 -10, 1.5 10)", {"r"}}}));
    m_overlay->addResultDataStore(result("loneres"));
    m_overlay->setBufferDis(1.0);
    m_overlay->setIsolateDataMode(false);
    ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
    const std::vector<BufferOverlayRow> rows = bufferOverlayRows(m_overlay->getResultDataStores()[0]);
    ASSERT_EQ(rows.size(), 2u);
    for (const BufferOverlayRow& row : rows) {
        EXPECT_NEAR(row.area, 1.0, 1e-9);
        EXPECT_NEAR(row.width, 1.0, 1e-9);
    }
}

TEST_F(DataBufferOverlayTest, InfoTextsNameEverySourceOfAnArea)
{
    struct Case {
        int results;
        const char* info;
    };
    const Case cases[] = {{1, "3,7"}, {2, "0,3,0,7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results);
        m_overlay->reset();
        std::vector<BufferOverlayFeature> features;
        for (int i = 1; i <= 7; ++i)
            features.push_back({bufferOverlaySquare(i == 3 ? 0.0 : i == 7 ? 1.5 : 100.0 + 10.0 * i, 0), {"n"}});
        DataStore* a = layer(("infoa" + std::to_string(c.results)).c_str(), Geometries::GeometryType_Polygon, features);
        m_overlay->addOriginDataStore(a);
        m_overlay->addFilterSelections(a, idList({3, 7}));
        if (c.results == 2)
            m_overlay->addOriginDataStore(squares(("infob" + std::to_string(c.results)).c_str(), {}));
        for (int i = 0; i < c.results; ++i)
            m_overlay->addResultDataStore(result(("infor" + std::to_string(c.results) + std::to_string(i)).c_str()));
        m_overlay->setBufferDis(1.0);
        m_overlay->setResultInfoField(kBufferOverlayInfo);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        std::vector<DataStore*> results(m_overlay->getResultDataStores().begin(),
                                        m_overlay->getResultDataStores().end());
        EXPECT_EQ(bufferOverlayInfos(results), (std::multiset<std::string>{c.info}));
    }
}

TEST_F(DataBufferOverlayTest, IsolateSwitchWritesACoveredSourceItself)
{
    // A U with a slot 1 wide: mode 7 at D 1 fills the slot.
    const std::string u = "POLYGON ((0 0, 3 0, 3 3, 2 3, 2 1, 1 1, 1 3, 0 3, 0 0))";
    struct Case {
        const char* name;
        bool isolate;
        Geometries::GeometryType type;
        const char* shape;
        std::vector<double> areas;
    };
    const Case cases[] = {
        {"polygon, isolate", true, Geometries::GeometryType_Polygon, u.c_str(), {7.0}},
        {"polygon, no isolate", false, Geometries::GeometryType_Polygon, u.c_str(), {9.0}},
        {"point, isolate", true, Geometries::GeometryType_Point, "POINT (0 0)", {}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        m_overlay->reset();
        m_overlay->addOriginDataStore(layer(("isoa" + std::to_string(run)).c_str(), c.type, {{c.shape, {"n"}}}));
        m_overlay->addResultDataStore(result(("isor" + std::to_string(run)).c_str()));
        m_overlay->setBufferDis(1.0);
        m_overlay->setIsolateDataMode(c.isolate);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        std::vector<double> areas;
        for (const BufferOverlayRow& row : bufferOverlayRows(m_overlay->getResultDataStores()[0]))
            areas.push_back(row.area);
        ASSERT_EQ(areas.size(), c.areas.size());
        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], c.areas[i], 1e-6);
    }
}

TEST_F(DataBufferOverlayTest, EveryGroupIsWrittenAndTheResultStoresCarryTheInfoField)
{
    m_overlay->addOriginDataStore(squares("groupsa", {{0.0, "x"}, {1.5, "x"}, {20.0, "y"}, {40.0, "z"}}), "CLS");
    m_overlay->addResultDataStore(result("groupsr"));
    m_overlay->setBufferDis(1.0);
    m_overlay->setResultInfoField(kBufferOverlayInfo);
    ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
    DataStore* written = m_overlay->getResultDataStores()[0];
    EXPECT_GE(written->GetFeatureSchema()->GetFieldIndex(kBufferOverlayInfo), 0);
    EXPECT_EQ(bufferOverlayInfos({written}), (std::multiset<std::string>{"1,2", "3", "4"}));
}

TEST_F(DataBufferOverlayTest, LayerBufferDistancesExpandEachFeatureBeforeTheUnion)
{
    struct Case {
        double layerDistance;
        std::vector<double> widths;
    };
    // Squares 3 wide 1.5 apart at D 0.5: the group's expansion leaves them
    // apart, a layer distance of 1 joins them; the union then shrinks by D
    // only (the merged area stands 0.5 out on either side).
    const Case cases[] = {{0.0, {3.0, 3.0}}, {-1.0, {3.0, 3.0}}, {1.0, {8.5}}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerDistance);
        ++run;
        m_overlay->reset();
        DataStore* a = layer(("layerd" + std::to_string(run)).c_str(), Geometries::GeometryType_Polygon,
                             {{bufferOverlaySquare(0, 0, 3), {"n"}}, {bufferOverlaySquare(4.5, 0, 3), {"n"}}});
        m_overlay->addOriginDataStore(a);
        m_overlay->addBufferDis(a, c.layerDistance);
        m_overlay->addResultDataStore(result(("layerr" + std::to_string(run)).c_str()));
        m_overlay->setBufferDis(0.5);
        m_overlay->setIsolateDataMode(false);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        const std::vector<BufferOverlayRow> rows = bufferOverlayRows(m_overlay->getResultDataStores()[0]);
        ASSERT_EQ(rows.size(), c.widths.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i].width, c.widths[i], 1e-6);
    }
}

TEST_F(DataBufferOverlayTest, PointRotationTurnsTheSymbol)
{
    struct Case {
        const char* rotation;
        double width;
        double height;
    };
    const Case cases[] = {{"90", 1.0, 2.0}, {"", 2.0, 1.0}, {"abc", 2.0, 1.0}, {"0", 2.0, 1.0}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        ++run;
        m_overlay->reset();
        m_overlay->addOriginDataStore(layer(("rot" + std::to_string(run)).c_str(), Geometries::GeometryType_Point,
                                            {{"POINT (5 5)", {"p", "", c.rotation}}}));
        m_overlay->addResultDataStore(result(("rotr" + std::to_string(run)).c_str()));
        m_overlay->setPointSymbolSize(2.0, 1.0);
        m_overlay->setPointRotateField("ROT");
        m_overlay->setIsolateDataMode(false);
        ASSERT_TRUE(m_overlay->mergeBufferOverlay()) << LastError::text();
        const std::vector<BufferOverlayRow> rows = bufferOverlayRows(m_overlay->getResultDataStores()[0]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].width, c.width, 1e-9);
        EXPECT_NEAR(rows[0].height, c.height, 1e-9);
    }
}

TEST_F(DataBufferOverlayTest, FailuresAreReported)
{
    // No stores.
    EXPECT_FALSE(m_overlay->mergeBufferOverlay());
    EXPECT_FALSE(LastError::text().empty());
    // A result store refusing its second insert: the first class is
    // written, the second group fails and the run says so.
    DataStore* a = squares("faila", {{0.0, "x"}, {20.0, "y"}});
    DataStore* r = result("failr");
    OperatorRunSupport::RefusingStore refusing(r, 1);
    m_overlay->addOriginDataStore(a, "CLS");
    m_overlay->addResultDataStore(&refusing);
    m_overlay->setBufferDis(1.0);
    EXPECT_FALSE(m_overlay->mergeBufferOverlay());
    EXPECT_NE(LastError::text().find("refusing"), std::string::npos) << LastError::text();
    EXPECT_EQ(bufferOverlayRows(r).size(), 1u);
    // A where selection the store refuses: nothing is written.
    m_overlay->reset();
    DataStore* r2 = result("failr2");
    m_overlay->addOriginDataStore(a);
    m_overlay->addFilterSelections(a, "NO_SUCH_FIELD = 1");
    m_overlay->addResultDataStore(r2);
    EXPECT_FALSE(m_overlay->mergeBufferOverlay());
    EXPECT_TRUE(bufferOverlayRows(r2).empty());
}

} // namespace
} // namespace OverlayOpsTests
