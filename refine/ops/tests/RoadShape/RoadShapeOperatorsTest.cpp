#include "../RefineOpsTestSupport.h"

#include <RefineOps/RoadShape/DataAuxiRoadRecognize.h>
#include <RefineOps/RoadShape/DataColliearArcRemove.h>
#include <RefineOps/RoadShape/DataCrossRoadRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The three road-shape operators over small layers: which arcs each
// auxiliary-road run is given and what it finds, collinear copies removed
// from built and imported topologies, and the cross-road repair's layer
// ids, index and output.

namespace {

using namespace RefineOpsTestSupport;
using ShapeGeos = RefineOpsTestSupport::GeosSession;
using Vel::RefineOps::DataAuxiRoadRecognize;
using Vel::RefineOps::DataColliearArcRemove;
using Vel::RefineOps::DataCrossRoadRepair;

typedef std::pair<int, int> ShapeArcId; // (layer id, feature id)

// A road: its line, NAME and KIND.
struct ShapeRoad {
    std::string line;
    std::string name;
    std::string kind;
};

// A main road through the junction at (100, 0) and a service road that
// leaves it there and runs 5 beside it: FIDs 0 and 1 the main road, 2 the
// service road.
const std::vector<ShapeRoad> kShapeMainAndSide = {{"LINESTRING (0 0, 100 0)", "Main", "primary"},
                                                  {"LINESTRING (100 0, 300 0)", "Main", "primary"},
                                                  {"LINESTRING (100 0, 110 5, 240 5)", "Side", "service"}};

// A (written feature) NAME, KIND and geometry.
typedef std::tuple<std::string, std::string, std::string> ShapeWritten;

std::multiset<ShapeWritten> shapeWrittenRoads(DataStore* store)
{
    std::multiset<ShapeWritten> roads;
    const int name = store->GetFeatureSchema()->GetFieldIndex("NAME");
    const int kind = store->GetFeatureSchema()->GetFieldIndex("KIND");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        std::string texts[2];
        for (int i = 0; i < 2; ++i) {
            const int field = i == 0 ? name : kind;
            if (field >= 0 && feature->Attributemap().find(field)) {
                const char* text = feature->Attributemap().at(field).toString();
                texts[i] = text != nullptr ? text : "";
            }
        }
        roads.emplace(texts[0], texts[1], wktOf(feature->GetGeometry()));
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return roads;
}

std::multiset<ShapeWritten> shapeExpectedRoads(const std::vector<ShapeRoad>& roads)
{
    std::multiset<ShapeWritten> expected;
    for (const ShapeRoad& road : roads)
        expected.emplace(road.name, road.kind, wktOf(wkt(road.line).get()));
    return expected;
}

// The names written and the total length.
std::pair<std::set<std::string>, double> shapeNamesAndLength(DataStore* store)
{
    std::pair<std::set<std::string>, double> out;
    out.second = 0;
    ShapeGeos geos;
    for (const ShapeWritten& road : shapeWrittenRoads(store)) {
        out.first.insert(std::get<0>(road));
        out.second += geos.length(std::get<2>(road));
    }
    return out;
}

double shapeArea(const std::string& text)
{
    ShapeGeos geos;
    GEOSGeometry* g = geos.read(text);
    double area = -1;
    if (g != nullptr)
        GEOSArea_r(geos.context, g, &area);
    GEOSGeom_destroy_r(geos.context, g);
    return area;
}

template <class T>
std::unique_ptr<T, void (*)(T*)> shapeOperator()
{
    return {T::create(), [](T* op) { T::destroy(op); }};
}

class RoadShapeOperatorsTest : public RefineOpsFolderTest {
public:
    RoadShapeOperatorsTest() : RefineOpsFolderTest("refineops-roadshape") {}

    // A line layer with NAME and KIND at <data>/<layer>.shp.
    DataStore* namedRoads(const std::string& layer, const std::vector<ShapeRoad>& roads)
    {
        FeatureSchema* schema = FeatureSchema::CreateFeatureSchema("");
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        schema->AddField(1, Field::CreateField("NAME", "", DataType_String, 20, 0, ""), true);
        schema->AddField(2, Field::CreateField("KIND", "", DataType_String, 20, 0, ""), true);
        schema->AddField(3, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + layer + ".shp").c_str(), layer.c_str(), schema, "",
            SpatialReferenceType_Uknown, true, false);
        FeatureSchema::DestroyFeatureSchema(schema);
        if (store == nullptr)
            return nullptr;
        for (const ShapeRoad& road : roads) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(store->GetFeatureSchema()->GetFieldIndex("NAME"), Variant(road.name.c_str()));
            feature.AddAttribute(store->GetFeatureSchema()->GetFieldIndex("KIND"), Variant(road.kind.c_str()));
            feature.SetGeometry(wkt(road.line).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }

    // A new shapefile layer of the geometry type (CODE field) at
    // <data>/<name>.shp holding the geometries, FIDs from 0 in order,
    // CODE = code base + index.
    DataStore* layerOf(const std::string& name, Geometries::GeometryType type, const std::vector<std::string>& geometries,
                       int codeBase = 0)
    {
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(type),
                                                                          FeatureSchema::DestroyFeatureSchema);
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_data + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store == nullptr)
            return nullptr;
        const int code = store->GetFeatureSchema()->GetFieldIndex("CODE");
        for (size_t i = 0; i < geometries.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(code, Variant(codeBase + static_cast<int>(i)));
            feature.SetGeometry(wkt(geometries[i]).release(), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
        return keep(store);
    }

    DataStore* resultLike(DataStore* source)
    {
        return emptyLike(source, m_data + "/result" + std::to_string(m_stores.size()) + ".shp");
    }

    // The auxiliary-road settings of the fixture: NAME roads, KIND codes in
    // the priority primary, secondary, service, interval 10.
    static void auxiSettings(DataAuxiRoadRecognize& op)
    {
        op.addNameFields("NAME");
        op.setCodeFieldName("KIND");
        for (const char* value : {"primary", "secondary", "service"})
            op.addSemanticsFieldContent(value);
        op.addCodePair("primary", "service");
        op.setInterValDis(10.0);
        op.setFuzzyTolerance(0.001);
    }

    // The collinear removal of the copy layer against the roads, buffer 3,
    // each into a result layer of its own.
    std::unique_ptr<DataColliearArcRemove, void (*)(DataColliearArcRemove*)> collinearOp(DataStore* roads,
                                                                                          DataStore* copy)
    {
        auto op = shapeOperator<DataColliearArcRemove>();
        op->addLineSourceLayer(roads);
        op->addLineSourceLayer(copy);
        op->addOutputLayer(resultLike(roads));
        op->addOutputLayer(resultLike(copy));
        op->setBufferDistance(3.0);
        return op;
    }

    // The name id of the arc of the feature.
    static int nameIdOf(Algorithm::Topology* topology, int layer, int feature)
    {
        for (Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getLayerID() == layer && arc->getID() == feature)
                return arc->getNameID();
        return -2;
    }

    // Stores the topology of the layers (named by NAME) at path.
    void storeTopology(const std::vector<DataStore*>& layers, const std::string& path)
    {
        OverlayOps::DataSpatialCheck* check = OverlayOps::DataSpatialCheck::create();
        for (DataStore* layer : layers)
            check->addOriginDataStore(layer);
        check->addNameFields("NAME");
        check->setDistinguishLayerIDOfNameID(false);
        check->setVoidNameIDNegativeOne(true);
        check->setTopoProcessType(63);
        check->buildTopology(nullptr, false);
        check->setExportTopoConnectionString(path.c_str());
        EXPECT_TRUE(check->exportTopology(true, false));
        OverlayOps::DataSpatialCheck::destroy(check);
    }
};

// Over the whole network the kernel runs once on every arc; it finds the
// service road beside the main road only when both codes are ranked and
// the pair's texts are known to the sorter, in the kernel's order. Every
// road is written once with its attributes, whatever was found.
TEST_F(RoadShapeOperatorsTest, AuxiCodesDecideWhatTheNetworkRunFinds)
{
    DataStore* roads = namedRoads("roads", kShapeMainAndSide);
    struct Row {
        const char* name;
        const char* codeField;
        std::vector<const char*> priority;
        std::vector<std::pair<const char*, const char*>> pairs;
        bool found;
    };
    const std::vector<Row> rows = {
        {"ranked codes and a known pair", "KIND", {"primary", "secondary", "service"}, {{"primary", "service"}}, true},
        {"no code field", "", {"primary", "secondary", "service"}, {{"primary", "service"}}, false},
        {"a null code field", nullptr, {"primary", "secondary", "service"}, {{"primary", "service"}}, false},
        {"a main code the sorter does not know", "KIND", {"primary", "service"}, {{"motorway", "service"}}, false},
        {"an auxiliary code it does not know", "KIND", {"primary", "service"}, {{"primary", "track"}}, false},
        {"a known pair after an unknown one", "KIND", {"primary", "service"}, {{"track", "service"}, {"primary", "service"}}, true},
        {"without a priority list no text is known", "KIND", {}, {{"primary", "service"}}, false},
        {"the pair the wrong way round", "KIND", {"primary", "service"}, {{"service", "primary"}}, false},
        {"a pair with an empty text is not kept", "KIND", {"primary", "service"}, {{"primary", ""}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto op = shapeOperator<DataAuxiRoadRecognize>();
        op->addLineSourceLayer(roads);
        DataStore* result = resultLike(roads);
        op->addOutputLayer(result);
        op->addNameFields("NAME");
        op->setCodeFieldName(row.codeField);
        for (const char* value : row.priority)
            op->addSemanticsFieldContent(value);
        for (const auto& pair : row.pairs)
            op->addCodePair(pair.first, pair.second);
        op->setInterValDis(10.0);
        ASSERT_TRUE(op->process2()) << LastError::text();
        ASSERT_EQ(op->getRecognitionRuns().size(), 1u);
        const DataAuxiRoadRecognize::RecognitionRun& run = op->getRecognitionRuns()[0];
        EXPECT_EQ(run.blockLayer, -1);
        EXPECT_EQ(std::set<ShapeArcId>(run.arcs.begin(), run.arcs.end()),
                  (std::set<ShapeArcId>{{0, 0}, {0, 1}, {0, 2}}));
        if (row.found) {
            Algorithm::Topology* topology = op->getTopology();
            const std::vector<std::pair<int, int>> expected = {
                {nameIdOf(topology, 0, 0), nameIdOf(topology, 0, 2)}};
            EXPECT_EQ(run.pairs, expected);
        } else {
            EXPECT_TRUE(run.pairs.empty());
        }
        EXPECT_EQ(shapeWrittenRoads(op->getResultDataStores()[0]), shapeExpectedRoads(kShapeMainAndSide));
    }
}

// Code values given in UTF-8 find the ranks of a layer whose texts are in
// the data code page; reset forgets the codes and the blocks but keeps the
// layers.
TEST_F(RoadShapeOperatorsTest, AuxiCodesAcrossCodePagesAndReset)
{
    const char* const primary = "\xe4\xb8\xbb\xe5\xb9\xb2";  // "main line" in Chinese
    const char* const service = "\xe8\xbe\x85\xe8\xb7\xaf"; // "side road"
    std::vector<ShapeRoad> roads = kShapeMainAndSide;
    for (ShapeRoad& road : roads)
        road.kind = road.kind == "primary" ? primary : service;
    namedRoads("utf8", roads);
    releaseAll();
    commandOutput("ogr2ogr -q -lco ENCODING=CP936 '" + m_data + "/gbk.shp' '" + m_data + "/utf8.shp' 2>&1");
    DataStore* gbk = keep(static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_data + "/gbk.shp").c_str(), false, false, DatastoreType_SHP, Encoding_ASCII)));
    ASSERT_NE(gbk, nullptr);
    ASSERT_NE(gbk->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    DataStore* blocks = layerOf("blocks", Geometries::GeometryType_Polygon,
                                {"POLYGON ((-10 -20, 320 -20, 320 20, -10 20, -10 -20))"});
    auto op = shapeOperator<DataAuxiRoadRecognize>();
    op->addLineSourceLayer(gbk);
    op->addOutputLayer(resultLike(gbk));
    op->addPolygonDataStore(blocks);
    op->addNameFields("NAME");
    auto configure = [&] {
        op->setCodeFieldName("KIND");
        op->addSemanticsFieldContent(primary);
        op->addSemanticsFieldContent(service);
        op->addCodePair(primary, service);
    };
    configure();
    op->setInterValDis(10.0);
    ASSERT_TRUE(op->process2()) << LastError::text();
    ASSERT_EQ(op->getRecognitionRuns().size(), 1u);
    EXPECT_EQ(op->getRecognitionRuns()[0].blockLayer, 0);
    EXPECT_EQ(op->getRecognitionRuns()[0].pairs.size(), 1u);

    op->reset();
    ASSERT_TRUE(op->process2()) << LastError::text();
    ASSERT_EQ(op->getRecognitionRuns().size(), 1u);
    EXPECT_EQ(op->getRecognitionRuns()[0].blockLayer, -1) << "the blocks stayed after reset";
    EXPECT_EQ(op->getDataSpatialCheck()->getOriginDataStoreCount(), 1u);
    // Names given after a run reach the next build; the codes went with
    // reset, until they are given again.
    op->addNameFields("NAME");
    ASSERT_TRUE(op->process2()) << LastError::text();
    EXPECT_TRUE(op->getRecognitionRuns()[0].pairs.empty()) << "the codes stayed after reset";
    configure();
    ASSERT_TRUE(op->process2()) << LastError::text();
    EXPECT_EQ(op->getRecognitionRuns()[0].pairs.size(), 1u);
}

// Inside block polygons the kernel runs once per part of each block, on
// the arcs whose middles lie in the part or within the fuzzy tolerance of
// it; an arc that only crosses the part's box is not given. The roads are
// written once, as after a run over the whole network.
TEST_F(RoadShapeOperatorsTest, AuxiBlockRunsTakeTheArcsNearEachPart)
{
    DataStore* roads = namedRoads("roads", kShapeMainAndSide);
    // The main road's first arc has its middle at (50, 0); the second at
    // (200, 0), the service road at about (169.4, 5).
    const std::string west = "((-10 -20, 120 -20, 120 20, -10 20, -10 -20))";
    const std::string east = "((150 -20, 320 -20, 320 20, 150 20, 150 -20))";
    const std::string shortOfMiddle = "POLYGON ((-10 -20, 49.5 -20, 49.5 20, -10 20, -10 -20))";
    struct Row {
        const char* name;
        std::vector<std::string> blocks;
        double fuzzy;
        // Per run: (block feature, part) and the arcs given, in any order.
        std::vector<std::pair<std::pair<int, std::size_t>, std::set<ShapeArcId>>> runs;
    };
    const std::vector<Row> rows = {
        {"a block of two parts", {"MULTIPOLYGON (" + west + ", " + east + ")"}, 0.001,
         {{{0, 0}, {{0, 0}}}, {{0, 1}, {{0, 1}, {0, 2}}}}},
        {"two blocks", {"POLYGON " + east, "POLYGON " + west}, 0.001,
         {{{0, 0}, {{0, 1}, {0, 2}}}, {{1, 0}, {{0, 0}}}}},
        {"a middle within the fuzzy tolerance", {shortOfMiddle}, 1.0, {{{0, 0}, {{0, 0}}}}},
        {"a middle beyond the fuzzy tolerance", {shortOfMiddle}, 0.1, {{{0, 0}, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataStore* blocks = layerOf("blocks" + std::to_string(m_stores.size()), Geometries::GeometryType_MultiPolygon,
                                    row.blocks);
        ASSERT_NE(blocks, nullptr);
        auto op = shapeOperator<DataAuxiRoadRecognize>();
        op->addLineSourceLayer(roads);
        op->addPolygonDataStore(blocks);
        op->addOutputLayer(resultLike(roads));
        auxiSettings(*op);
        op->setFuzzyTolerance(row.fuzzy);
        ASSERT_TRUE(op->process2()) << LastError::text();
        // The parts come in the order the store gives them: the runs are
        // compared as (block feature, arcs) with the parts run apart.
        std::multiset<std::pair<int, std::set<ShapeArcId>>> runs;
        std::set<std::pair<int, std::size_t>> parts;
        for (const DataAuxiRoadRecognize::RecognitionRun& run : op->getRecognitionRuns()) {
            EXPECT_EQ(run.blockLayer, 0);
            runs.emplace(run.blockFeature, std::set<ShapeArcId>(run.arcs.begin(), run.arcs.end()));
            parts.emplace(run.blockFeature, run.blockPart);
        }
        std::multiset<std::pair<int, std::set<ShapeArcId>>> expectedRuns;
        std::set<std::pair<int, std::size_t>> expectedParts;
        for (const auto& run : row.runs) {
            expectedRuns.emplace(run.first.first, run.second);
            expectedParts.insert(run.first);
        }
        EXPECT_EQ(runs, expectedRuns);
        EXPECT_EQ(parts, expectedParts);
        EXPECT_EQ(shapeWrittenRoads(op->getResultDataStores()[0]), shapeExpectedRoads(kShapeMainAndSide));
    }
}

// Both topology operators build with process type 63 whatever the caller
// set, and find the same as with 63.
TEST_F(RoadShapeOperatorsTest, BuildsIgnoreTheCallersProcessType)
{
    DataStore* roads = namedRoads("roads", kShapeMainAndSide);
    DataStore* copy = namedRoads("copy", {{"LINESTRING (0 1, 100 1)", "Copy", "service"}});
    std::map<std::string, std::size_t> found;
    for (std::uint64_t type : {63ull, 0ull, 1023ull}) {
        SCOPED_TRACE(type);
        auto auxi = shapeOperator<DataAuxiRoadRecognize>();
        auxi->addLineSourceLayer(roads);
        auxi->addOutputLayer(resultLike(roads));
        auxiSettings(*auxi);
        auxi->setTopoProcessType(type);
        ASSERT_TRUE(auxi->process2()) << LastError::text();
        EXPECT_EQ(auxi->getDataSpatialCheck()->getTopoProcessType(), 63u);
        ASSERT_EQ(auxi->getRecognitionRuns().size(), 1u);
        EXPECT_EQ(auxi->getRecognitionRuns()[0].pairs.size(), 1u);

        auto collinear = collinearOp(roads, copy);
        collinear->setTopoProcessType(type);
        ASSERT_TRUE(collinear->process()) << LastError::text();
        EXPECT_EQ(collinear->getDataSpatialCheck()->getTopoProcessType(), 63u);
        // The copy 1 m beside the main road goes.
        EXPECT_EQ(collinear->getResultDataStores()[1]->GetFeatureCount(true), 0);
        EXPECT_EQ(shapeWrittenRoads(collinear->getResultDataStores()[0]), shapeExpectedRoads(kShapeMainAndSide));
    }
}

// A topology imported from a store: no line layer is read, the kernel runs
// on what was stored, and result i still receives the roads of line layer
// i. The stored service road runs 5 beside the main road, and the collinear
// copy 1 m beside it; the layers handed in hold them 50 away.
TEST_F(RoadShapeOperatorsTest, ImportedTopologyKeepsTheLayerPairing)
{
    DataStore* main = namedRoads("main", {kShapeMainAndSide[0], kShapeMainAndSide[1]});
    DataStore* side = namedRoads("side", {kShapeMainAndSide[2]});
    DataStore* copy = namedRoads("copy", {{"LINESTRING (0 1, 100 1)", "Copy", "service"}});
    const std::string sideStore = m_folder + "/side_topo.shp";
    const std::string copyStore = m_folder + "/copy_topo.shp";
    storeTopology({main, side}, sideStore);
    storeTopology({main, copy}, copyStore);
    DataStore* farSide = namedRoads("farside", {{"LINESTRING (100 50, 110 55, 240 55)", "Side", "service"}});
    DataStore* farCopy = namedRoads("farcopy", {{"LINESTRING (0 50, 100 50)", "Copy", "service"}});
    // Alone in its layer the main road may be one arc or two.
    const std::pair<std::set<std::string>, double> kShapeMainOnly = {{"Main"}, 300.0};
    for (bool import : {false, true}) {
        SCOPED_TRACE(import);
        auto auxi = shapeOperator<DataAuxiRoadRecognize>();
        auxi->addLineSourceLayer(main);
        auxi->addLineSourceLayer(farSide);
        auxi->addOutputLayer(resultLike(main));
        auxi->addOutputLayer(resultLike(farSide));
        auxiSettings(*auxi);
        if (import)
            auxi->setImportTopoConnectionString(sideStore.c_str());
        ASSERT_TRUE(auxi->process2()) << LastError::text();
        EXPECT_EQ(auxi->getDataSpatialCheck()->getOriginDataStoreCount(), import ? 0u : 2u);
        ASSERT_EQ(auxi->getRecognitionRuns().size(), 1u);
        EXPECT_EQ(auxi->getRecognitionRuns()[0].pairs.size(), import ? 1u : 0u);
        EXPECT_EQ(shapeNamesAndLength(auxi->getResultDataStores()[0]), kShapeMainOnly);
        EXPECT_EQ(shapeWrittenRoads(auxi->getResultDataStores()[1]),
                  shapeExpectedRoads({import ? kShapeMainAndSide[2]
                                             : ShapeRoad{"LINESTRING (100 50, 110 55, 240 55)", "Side", "service"}}));

        auto collinear = collinearOp(main, farCopy);
        if (import)
            collinear->setImportTopoConnectionString(copyStore.c_str());
        ASSERT_TRUE(collinear->process()) << LastError::text();
        EXPECT_EQ(collinear->getDataSpatialCheck()->getOriginDataStoreCount(), import ? 0u : 2u);
        EXPECT_EQ(collinear->getResultDataStores()[1]->GetFeatureCount(true), import ? 0 : 1);
        EXPECT_EQ(shapeNamesAndLength(collinear->getResultDataStores()[0]), kShapeMainOnly);
    }
}

// A second run reads every road once more, never twice: the same origin
// stores, the same topology, and as many features written again.
TEST_F(RoadShapeOperatorsTest, SecondRunsReadEveryRoadOnce)
{
    DataStore* roads = namedRoads("roads", kShapeMainAndSide);
    DataStore* copy = namedRoads("copy", {{"LINESTRING (0 1, 100 1)", "Copy", "service"}});
    DataStore* blocks = layerOf("blocks", Geometries::GeometryType_Polygon,
                                {"POLYGON ((-10 -20, 320 -20, 320 20, -10 20, -10 -20))"});
    for (bool withBlocks : {false, true}) {
        SCOPED_TRACE(withBlocks);
        auto auxi = shapeOperator<DataAuxiRoadRecognize>();
        auxi->addLineSourceLayer(roads);
        auxi->addOutputLayer(resultLike(roads));
        if (withBlocks)
            auxi->addPolygonDataStore(blocks);
        auxiSettings(*auxi);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(auxi->process2()) << LastError::text();
            EXPECT_EQ(auxi->getDataSpatialCheck()->getOriginDataStoreCount(), 1u);
            EXPECT_EQ(auxi->getTopology()->getTopoArcsSize(), 3u);
            ASSERT_EQ(auxi->getRecognitionRuns().size(), 1u);
            EXPECT_EQ(auxi->getRecognitionRuns()[0].arcs.size(), 3u);
            EXPECT_EQ(auxi->getRecognitionRuns()[0].pairs.size(), 1u);
            EXPECT_EQ(auxi->getResultDataStores()[0]->GetFeatureCount(true), 3 * run);
        }
    }
    auto collinear = collinearOp(roads, copy);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(collinear->process()) << LastError::text();
        EXPECT_EQ(collinear->getDataSpatialCheck()->getOriginDataStoreCount(), 2u);
        EXPECT_EQ(collinear->getTopology()->getTopoArcsSize(), 3u);
        EXPECT_EQ(collinear->getResultDataStores()[0]->GetFeatureCount(true), 3 * run);
        EXPECT_EQ(collinear->getResultDataStores()[1]->GetFeatureCount(true), 0);
    }
    // After reset the layers are read again from the start.
    collinear->reset();
    ASSERT_TRUE(collinear->process()) << LastError::text();
    EXPECT_EQ(collinear->getDataSpatialCheck()->getOriginDataStoreCount(), 2u);
}

// What the two topology operators refuse: no line or result layer, and a
// buffer distance of 0 for the collinear removal; each with its reason and
// nothing written.
TEST_F(RoadShapeOperatorsTest, TopologyOperatorsRefuseMissingInput)
{
    DataStore* roads = namedRoads("roads", kShapeMainAndSide);
    struct Row {
        const char* name;
        bool lines;
        bool results;
        double buffer;
        const char* reason;
    };
    for (const Row& row : {Row{"no line layer", false, true, 3.0, "no source layer"},
                           Row{"no result layer", true, false, 3.0, "no result layer"},
                           Row{"buffer distance 0", true, true, 0.0, "buffer distance"}}) {
        SCOPED_TRACE(row.name);
        DataStore* result = resultLike(roads);
        auto collinear = shapeOperator<DataColliearArcRemove>();
        auto auxi = shapeOperator<DataAuxiRoadRecognize>();
        auxiSettings(*auxi);
        auxi->addPolygonDataStore(layerOf("blocks" + std::to_string(m_stores.size()),
                                          Geometries::GeometryType_Polygon,
                                          {"POLYGON ((-10 -20, 320 -20, 320 20, -10 20, -10 -20))"}));
        if (row.lines) {
            collinear->addLineSourceLayer(roads);
            auxi->addLineSourceLayer(roads);
        }
        if (row.results) {
            collinear->addOutputLayer(result);
            auxi->addOutputLayer(result);
        }
        collinear->setBufferDistance(row.buffer);
        EXPECT_FALSE(collinear->process());
        EXPECT_NE(LastError::text().find(row.reason), std::string::npos) << LastError::text();
        if (row.buffer > 0) {
            EXPECT_FALSE(auxi->process2());
            EXPECT_NE(LastError::text().find(row.reason), std::string::npos) << LastError::text();
            EXPECT_TRUE(auxi->getRecognitionRuns().empty());
        }
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

// A result layer that cannot be written fails every operator's run with the
// reason, and the folder is left byte for byte as it was.
TEST_F(RoadShapeOperatorsTest, UnwritableResultFailsTheRun)
{
    namedRoads("roads", kShapeMainAndSide);
    layerOf("walls", Geometries::GeometryType_LineString,
            {"LINESTRING (50 50, -20 50)", "LINESTRING (50 50, 120 50)", "LINESTRING (50 50, 50 -20)"});
    layerOf("houses", Geometries::GeometryType_Polygon,
            {"POLYGON ((-30 30, 0 30, 0 70, -30 70, -30 30))", "POLYGON ((100 30, 130 30, 130 70, 100 70, 100 30))"});
    DataStore* yards = layerOf("yards", Geometries::GeometryType_Polygon,
                               {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))"});
    ASSERT_NE(emptyLike(m_stores[0], m_data + "/lines_ro.shp"), nullptr);
    ASSERT_NE(emptyLike(yards, m_data + "/yards_ro.shp"), nullptr);
    releaseAll();
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    DataStore* walls = openShapefile(m_data + "/walls.shp");
    DataStore* houses = openShapefile(m_data + "/houses.shp");
    yards = openShapefile(m_data + "/yards.shp");
    DataStore* linesOut = openShapefile(m_data + "/lines_ro.shp", false);
    DataStore* yardsOut = openShapefile(m_data + "/yards_ro.shp", false);
    ASSERT_NE(linesOut, nullptr);
    ASSERT_NE(yardsOut, nullptr);
    const auto before = folderBytes(m_data);
    for (bool withBlocks : {false, true}) {
        auto auxi = shapeOperator<DataAuxiRoadRecognize>();
        auxi->addLineSourceLayer(roads);
        auxi->addOutputLayer(linesOut);
        if (withBlocks)
            auxi->addPolygonDataStore(yards);
        auxiSettings(*auxi);
        EXPECT_FALSE(auxi->process2()) << withBlocks;
        EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
    }
    auto collinear = shapeOperator<DataColliearArcRemove>();
    collinear->addLineSourceLayer(roads);
    collinear->addOutputLayer(linesOut);
    collinear->setBufferDistance(3.0);
    EXPECT_FALSE(collinear->process());
    EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
    auto repair = shapeOperator<DataCrossRoadRepair>();
    repair->addWallLayer(walls);
    repair->addBuildingLayer(houses);
    repair->addAttachmentLayer(yards);
    repair->addResultLayer(yardsOut);
    EXPECT_FALSE(repair->process());
    EXPECT_NE(LastError::text().find("result layers"), std::string::npos) << LastError::text();
    EXPECT_EQ(linesOut->GetFeatureCount(true), 0);
    EXPECT_EQ(yardsOut->GetFeatureCount(true), 0);
    releaseAll();
    EXPECT_EQ(folderBytes(m_data), before);
}

// The cross-road repair fixture: three walls meeting in the middle of a
// yard 100 wide, two of them running into houses; the third leaves the
// yard without one, so the yard is cut back to its northern 70. The same
// houses as one building of two parts count as one building.
class CrossRoadRepairOperatorTest : public RoadShapeOperatorsTest {
public:
    DataStore* walls() const { return m_walls; }
    void SetUp() override
    {
        RoadShapeOperatorsTest::SetUp();
        m_walls = layerOf("walls", Geometries::GeometryType_LineString,
                          {"LINESTRING (50 50, -20 50)", "LINESTRING (50 50, 120 50)", "LINESTRING (50 50, 50 -20)"},
                          100);
        m_houses = layerOf("houses", Geometries::GeometryType_Polygon,
                           {"POLYGON ((-30 30, 0 30, 0 70, -30 70, -30 30))",
                            "POLYGON ((100 30, 130 30, 130 70, 100 70, 100 30))"},
                           200);
        m_twoPartHouse = layerOf("twoparts", Geometries::GeometryType_MultiPolygon,
                                 {"MULTIPOLYGON (((-30 30, 0 30, 0 70, -30 70, -30 30)), "
                                  "((100 30, 130 30, 130 70, 100 70, 100 30)))"},
                                 600);
        m_yards = layerOf("yards", Geometries::GeometryType_Polygon, {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))"},
                          300);
        m_noWalls = layerOf("nowalls", Geometries::GeometryType_LineString, {}, 400);
    }

    DataStore* m_walls = nullptr;
    DataStore* m_houses = nullptr;
    DataStore* m_twoPartHouse = nullptr;
    DataStore* m_yards = nullptr;
    DataStore* m_noWalls = nullptr;
};

// Layer ids run over the walls, the buildings and the attachments in that
// order, and the output takes its source layers in the same order: the
// repaired yard carries the yard's attributes. Without a building no yard
// is repaired and there is nothing to write.
TEST_F(CrossRoadRepairOperatorTest, LayerIdsIndexTheOutputSources)
{
    struct Row {
        const char* name;
        std::vector<DataStore*> walls;
        std::vector<DataStore*> buildings;
        std::set<int> wallIds;
        std::set<int> buildingIds;
        std::set<int> attachmentIds;
        bool written;
    };
    const std::vector<Row> rows = {
        {"a wall and an attachment layer", {m_walls}, {}, {0}, {}, {1}, false},
        {"a building layer between", {m_walls}, {m_houses}, {0}, {1}, {2}, true},
        {"two wall layers", {m_walls, m_noWalls}, {m_houses}, {0, 1}, {2}, {3}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto repair = shapeOperator<DataCrossRoadRepair>();
        for (DataStore* store : row.walls)
            repair->addWallLayer(store);
        for (DataStore* store : row.buildings)
            repair->addBuildingLayer(store);
        repair->addAttachmentLayer(m_yards);
        DataStore* result = resultLike(m_yards);
        repair->addResultLayer(result);
        EXPECT_EQ(repair->process(), row.written) << LastError::text();
        EXPECT_EQ(repair->getWallLayerIDs(), row.wallIds);
        EXPECT_EQ(repair->getBuildingLayerIDs(), row.buildingIds);
        EXPECT_EQ(repair->getAttachmentLayerIDs(), row.attachmentIds);
        const StoreContent written = contentOf(result);
        if (!row.written) {
            EXPECT_TRUE(written.geometries.empty());
            continue;
        }
        ASSERT_EQ(written.codes.size(), 1u);
        EXPECT_EQ(written.codes.begin()->second, 300);
        EXPECT_NEAR(shapeArea(written.geometries.begin()->second), 7000.0, 1e-6);
        EXPECT_EQ(firstInvalidGeometry(result), "");
    }
}

// A building of two parts enters the index as two geometries with the
// building's feature id; a second run reads into an empty index and
// writes the yard once more, from its source.
TEST_F(CrossRoadRepairOperatorTest, EachRunReadsEveryPartOnce)
{
    auto repair = shapeOperator<DataCrossRoadRepair>();
    repair->addWallLayer(m_walls);
    repair->addBuildingLayer(m_twoPartHouse);
    repair->addAttachmentLayer(m_yards);
    DataStore* result = resultLike(m_yards);
    repair->addResultLayer(result);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(repair->process()) << LastError::text();
        std::map<int, std::multiset<int>> featuresByLayer;
        for (Geometries::Geometry* geometry : repair->getWorkingGeometries()) {
            int feature = -1;
            int layer = -1;
            ASSERT_TRUE(repair->getGeometryIndex()->search(geometry, feature, layer));
            featuresByLayer[layer].insert(feature);
        }
        const std::map<int, std::multiset<int>> expected = {{0, {0, 1, 2}}, {1, {0, 0}}, {2, {0}}};
        EXPECT_EQ(featuresByLayer, expected);
        Geometries::GeoVectorT<Geometries::Geometry*> indexed;
        repair->getGeometryIndex()->search(indexed);
        EXPECT_EQ(indexed.size(), 6u);
        const StoreContent written = contentOf(result);
        ASSERT_EQ(written.geometries.size(), static_cast<std::size_t>(run));
        for (const auto& code : written.codes)
            EXPECT_EQ(code.second, 300);
        // One building reached by two walls: the yard is written uncut.
        for (const auto& geometry : written.geometries)
            EXPECT_NEAR(shapeArea(geometry.second), 10000.0, 1e-6);
    }
    repair->reset();
    EXPECT_TRUE(repair->getWorkingGeometries().empty());
    EXPECT_FALSE(repair->process());
}

// Without a wall layer, or without an attachment layer, nothing is read and
// the run answers false with the reason; so does a run in which nothing
// overlaps.
TEST_F(CrossRoadRepairOperatorTest, NothingIsReadWithoutWallsOrAttachments)
{
    DataStore* apart = layerOf("apart", Geometries::GeometryType_Polygon,
                               {"POLYGON ((500 500, 600 500, 600 600, 500 600, 500 500))"}, 500);
    struct Row {
        const char* name;
        DataStore* walls;
        DataStore* attachments;
        const char* reason;
        bool reads;
    };
    for (const Row& row : {Row{"no wall layer", nullptr, m_yards, "no wall layer", false},
                           Row{"no attachment layer", m_walls, nullptr, "no attachment layer", false},
                           Row{"nothing overlaps", m_noWalls, apart, "overlap", true}}) {
        SCOPED_TRACE(row.name);
        auto repair = shapeOperator<DataCrossRoadRepair>();
        repair->addWallLayer(row.walls);
        repair->addBuildingLayer(m_houses);
        repair->addAttachmentLayer(row.attachments);
        DataStore* result = resultLike(m_yards);
        repair->addResultLayer(result);
        EXPECT_FALSE(repair->process());
        EXPECT_NE(LastError::text().find(row.reason), std::string::npos) << LastError::text();
        EXPECT_EQ(repair->getGeometryIndex() != nullptr, row.reads);
        EXPECT_EQ(result->GetFeatureCount(true), 0);
    }
}

} // namespace
