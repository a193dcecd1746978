// The topology check hub over shapefile layers: reading, name keys,
// attributes, selections and the name-id relations.

#include "SpatialCheckTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace OverlayOpsTests {

using OverlayOps::DataSpatialCheck;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;

namespace {

const Geometries::GeometryType kLine = Geometries::GeometryType_LineString;
const Geometries::GeometryType kPolygon = Geometries::GeometryType_Polygon;
const Geometries::GeometryType kPoint = Geometries::GeometryType_Point;

// Pairs with newCheck(): the hub comes from DataSpatialCheck::create(), so it has to go back
// through the class's own destroy() and not through a plain delete. Holding it in a CheckPtr also
// releases it when a failing ASSERT leaves the test early.
struct CheckDeleter {
    void operator()(DataSpatialCheck* check) const { DataSpatialCheck::destroy(check); }
};
typedef std::unique_ptr<DataSpatialCheck, CheckDeleter> CheckPtr;

CheckPtr newCheck()
{
    return CheckPtr(DataSpatialCheck::create());
}

// (id -> name id) of the arcs of one layer; features of these tests give
// one arc each.
std::map<int, int> nameIdsOfLayer(Topology* topology, int layerId)
{
    // Keyed by feature id, so a feature split into several arcs would keep just the name id of the
    // last arc visited. Only the arc's own layer and id are looked at: a feature that merely
    // shares another feature's arc appears in the arc's common list and is absent here.
    std::map<int, int> result;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layerId)
            result[arc->getID()] = arc->getNameID();
    return result;
}

// Same walk as nameIdsOfLayer, with the same limit of one arc per feature, but it collects the
// 64-bit attribute in place of the name id.
std::map<int, std::uint64_t> attributesOfLayer(Topology* topology, int layerId)
{
    std::map<int, std::uint64_t> result;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layerId)
            result[arc->getID()] = arc->getAttribute();
    return result;
}

// The hub fills two parallel lists, where keys[i] belongs to ids[i]. The keys are copied into
// strings, so the returned map does not depend on the hub's pointers and can be compared by
// content.
std::map<int, std::string> layerNames(const DataSpatialCheck& check, int layerId)
{
    StoreCoreVectorT<int> ids;
    StoreCoreVectorT<const char*> keys;
    check.getLayerName(layerId, ids, keys);
    std::map<int, std::string> result;
    for (std::size_t i = 0; i < ids.size(); ++i)
        result[ids[i]] = keys[i];
    return result;
}

// Disjoint horizontal lines, one per feature, at y = 0, 10, 20, ...
std::vector<FeatureSpec> lines(const std::vector<std::pair<const char*, const char*> >& values, double x = 0)
{
    // Each line runs from x to x + 5. Tests that need a second layer pass x = 100, so its lines
    // span 100 to 105 and cannot touch those at 0 to 5; without that gap equal rows would merge
    // into shared arcs. The first string of a pair becomes the NAME value and the second the CODE
    // value.
    std::vector<FeatureSpec> specs;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double y = 10.0 * static_cast<double>(i);
        specs.push_back(FeatureSpec{"LINESTRING (" + std::to_string(x) + " " + std::to_string(y) + ", " +
                                        std::to_string(x + 5) + " " + std::to_string(y) + ")",
                                    values[i].first, values[i].second});
    }
    return specs;
}

} // namespace

// Pins the values a new hub starts with, then changes several and clears. It shows which settings
// belong to a topology and fall back, and which ones outlive it.
TEST(DataSpatialCheckSettings, DefaultsAndParameterReset)
{
    CheckPtr check = newCheck();
    EXPECT_EQ(check->getIntersectionEpsilon(), 1e-10);
    EXPECT_EQ(check->getLinkArcStyle(), 3);
    EXPECT_EQ(check->getTopoProcessSwitch(), 31u);
    EXPECT_EQ(check->getTopoProcessType(), 1023u);
    EXPECT_EQ(check->getPrecision(), -1);
    EXPECT_EQ(check->getArcSimplifyStyle(), 3);
    EXPECT_TRUE(check->getMemeoryLinkFIDs());
    EXPECT_TRUE(check->getMainIDNormalize());
    EXPECT_FALSE(check->getWriteLog());
    EXPECT_FALSE(check->getTesselationMode());
    EXPECT_EQ(check->getFuzzyTolerance(), 0);
    EXPECT_EQ(check->getTopology(), nullptr);
    EXPECT_STREQ(check->getAttributeField(), "");

    check->setFuzzyTolerance(0.5);
    check->setLinkArcStyle(8);
    check->setTesselationMode(true);
    check->setTopoProcessType(0x1f);
    check->setArcSimplifyTolerance(2.5);
    check->setAttributeField("CODE");
    // Clearing with true puts the fuzzy tolerance and the link arc style back to 0 and 3. The
    // tesselation mode, the process type and the simplify tolerance set above survive it, so code
    // that reuses a hub has to reset those itself.
    check->clearTopology(true);
    EXPECT_EQ(check->getFuzzyTolerance(), 0);
    EXPECT_EQ(check->getLinkArcStyle(), 3);
    EXPECT_TRUE(check->getTesselationMode());
    EXPECT_EQ(check->getTopoProcessType(), 0x1fu);
    EXPECT_EQ(check->getArcSimplifyTolerance(), 2.5);
    // Dropping the data stores leaves the attribute field in place, so it applies to the stores
    // added next.
    check->clearDataStores();
    EXPECT_STREQ(check->getAttributeField(), "CODE");

    // A layer keeps the first simplify tolerance given to it; an empty
    // origin list builds nothing.
    check->addSimplifyToleranceOfLayerID(2, 5.0);
    check->addSimplifyToleranceOfLayerID(2, 1.0);
    // The cast selects the overload taking a geometry; another one takes an Envelope. With no
    // origin store the build reports false and leaves the hub without a topology.
    EXPECT_FALSE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    EXPECT_EQ(check->getTopology(), nullptr);

    // The name is a new array that the caller must free with delete[]. A number without a geometry
    // type, such as 9, gives null instead of a text.
    char* name = OverlayOps::getGeometryTypeName(7);
    EXPECT_STREQ(name, "GeometryType_MultiPolygon");
    delete[] name;
    EXPECT_EQ(OverlayOps::getGeometryTypeName(9), nullptr);
    // Empty pieces are kept, also at both ends: ",a," has two separators and so gives three
    // pieces.
    EXPECT_EQ(OverlayOps::splitAtAnyOf(",a,", ","), (std::vector<std::string>{"", "a", ""}));
}

// Covers who owns the topology. With true, setTopology takes over the pointer it is given; with
// false the hub holds a clone and the pointer changes.
TEST(DataSpatialCheckSettings, HeldTopologyIsTakenClonedOrHandedBack)
{
    CheckPtr check = newCheck();
    Topology* made = Topology::createTopology();
    check->setTopology(made, true);
    EXPECT_EQ(check->getTopology(), made);
    // Taking over the held topology keeps it; cloning it replaces it.
    check->setTopology(check->getTopology(), true);
    EXPECT_EQ(check->getTopology(), made);
    check->setTopology(check->getTopology(), false);
    ASSERT_NE(check->getTopology(), nullptr);
    EXPECT_NE(check->getTopology(), made);
    // Holding one directly hands the one held before to the caller.
    Topology* handedBack = check->getTopology();
    // The old pointer is fetched before the swap because the hub refers to the new topology
    // afterwards. setTopologyDirectly does not destroy the one it replaces, so the test has to do
    // it; the new one belongs to the hub.
    check->setTopologyDirectly(Topology::createTopology());
    Topology::destroyTopology(handedBack);
    check->setTopology(nullptr, true);
    EXPECT_EQ(check->getTopology(), nullptr);
}

// Two 10 by 10 squares overlap in the square from (5, 5) to (10, 10). That makes three faces: the
// rest of A, the overlap and the rest of B.
TEST_F(SpatialCheckTest, TwoOverlappingPolygonLayersGiveThreeFaces)
{
    std::vector<int> fidsA, fidsB;
    DataStore* a = layer("a", kPolygon, {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "A", "1"}}, &fidsA);
    DataStore* b = layer("b", kPolygon, {{"POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", "B", "2"}}, &fidsB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CheckPtr check = newCheck();
    check->addOriginDataStore(a);
    check->addOriginDataStore(b);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    Topology* topology = check->getTopology();
    ASSERT_NE(topology, nullptr);
    EXPECT_EQ(topology->getNetPolygonsSize(), 3u);

    // Gathers who is represented on the arcs. Layer ids follow the order in which the stores were
    // added, so a is 0 and b is 1.
    std::set<std::pair<int, int> > owners;
    std::set<int> layers;
    for (TopoArc* arc : topology->getTopoArcs()) {
        ASSERT_NE(arc, nullptr);
        layers.insert(arc->getLayerID());
        owners.insert(std::make_pair(arc->getLayerID(), arc->getID()));
        // The common features lie in one flat list of pairs: layer id, feature id, layer id,
        // feature id. Testing k + 1 < size keeps the second read inside the list and also holds
        // for an empty one, where size - 1 would wrap around.
        const auto& common = arc->getCommonFIDs();
        for (std::size_t k = 0; k + 1 < common.size(); k += 2)
            owners.insert(std::make_pair(common[k], common[k + 1]));
    }
    EXPECT_EQ(layers, (std::set<int>{0, 1}));
    EXPECT_EQ(owners, (std::set<std::pair<int, int> >{{0, fidsA[0]}, {1, fidsB[0]}}));

    // Saved and read back through the topology store, by either store kind.
    EXPECT_FALSE(check->exportTopology(true, false));
    for (const std::string& connection : {m_folder + "/t.shp", m_folder + "/topo.sqlite;t"}) {
        SCOPED_TRACE(connection);
        check->setExportTopoConnectionString(connection.c_str());
        ASSERT_TRUE(check->exportTopology(true, false));
        // A new hub per connection, so what is read back can come from the store alone. Its import
        // fails until a connection string is set, just as the export did above.
        CheckPtr reader = newCheck();
        EXPECT_FALSE(reader->importTopology());
        reader->setImportTopoConnectionString(connection.c_str());
        ASSERT_TRUE(reader->importTopology());
        EXPECT_EQ(reader->getTopology()->getTopoArcsSize(), topology->getTopoArcsSize());
        EXPECT_EQ(reader->getTopology()->getTopoNodesSize(), topology->getTopoNodesSize());
        EXPECT_EQ(reader->getTopology()->getNetPolygonsSize(), 3u);
    }

    // The result layers get each source polygon back whole.
    StoreCoreVectorT<DataStore*> results, errors;
    // The result and error lists are filled in the order of the origin stores, so position i in
    // both stands for origin layer i. The title takes the list size before the push, which gives
    // result0 and result1, with errorresult0 and errorresult1 beside them.
    for (DataStore* source : {a, b}) {
        const std::string title = std::string("result") + std::to_string(results.size());
        results.push_back(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/results.sqlite").c_str(), title.c_str(), DatastoreType_Sqlite, true, false,
            nullptr));
        errors.push_back(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/results.sqlite").c_str(), ("error" + title).c_str(), DatastoreType_Sqlite, true,
            false, nullptr));
        ASSERT_NE(results.back(), nullptr);
        ASSERT_NE(errors.back(), nullptr);
    }
    EXPECT_TRUE(check->exportResults(results, errors, true, false));
    // Each source polygon was cut into two faces by the overlap, yet its result layer must hold
    // one feature, and the error layer none.
    for (std::size_t i = 0; i < results.size(); ++i) {
        m_stores.push_back(results[i]);
        m_stores.push_back(errors[i]);
        EXPECT_EQ(results[i]->GetFeatureCount(true), 1);
        EXPECT_EQ(errors[i]->GetFeatureCount(true), 0);
    }
}

// The hook given to the build runs once, after both layers are read and
// before any face is built; a build without origin stores never calls it.
TEST_F(SpatialCheckTest, InputReadHookRunsOnceBetweenReadingAndFaces)
{
    DataStore* a = layer("a", kPolygon, {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "A", "1"}});
    DataStore* b = layer("b", kPolygon, {{"POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", "B", "2"}});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int calls = 0;
    CheckPtr empty = newCheck();
    // The hub has no origin store, so the build returns false before it reaches the point where
    // the hook would run.
    EXPECT_FALSE(empty->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false, [&]() { ++calls; }));
    EXPECT_EQ(calls, 0);

    CheckPtr check = newCheck();
    check->addOriginDataStore(a);
    check->addOriginDataStore(b);
    // The hook looks at the hub in the middle of the build, so the numbers are copied out and
    // compared later. At that moment the topology already exists and holds one uncut outline per
    // polygon, two arcs in all, and no face.
    std::size_t arcsRead = 0, facesThen = 0;
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false, [&]() {
        ++calls;
        arcsRead = check->getTopology()->getTopoArcsSize();
        facesThen = check->getTopology()->getNetPolygonsSize();
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(arcsRead, 2u);
    EXPECT_EQ(facesThen, 0u);
    EXPECT_EQ(check->getTopology()->getNetPolygonsSize(), 3u);
}

// Two squares share the edge x = 10 and a line crosses it at (10, 5). The edge and the line are
// each cut in two, and the rest of each outline is one arc: 2 + 2 + 1 + 1 = 6 arcs. Both ends of
// the line hang free inside a square, so it divides no face and there are two.
TEST_F(SpatialCheckTest, TesselationBoundingBoxAndLimitsByEnvelope)
{
    std::vector<int> fidsA, fidsB;
    DataStore* a = layer("ta", kPolygon, {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "A", "1"}}, &fidsA);
    DataStore* b = layer("tb", kPolygon, {{"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "B", "2"}}, &fidsB);
    DataStore* line = layer("tl", kLine, {{"LINESTRING (5 5, 15 5)", "L", "3"}});
    ASSERT_NE(line, nullptr);

    struct Case {
        const char* label;
        bool tesselation, boundingBox;
        std::size_t arcs, faces;
    };
    // All three modes give the same counts. In the bounding box case the outline of the extents, 0
    // to 20 by 0 to 10, lies on the outer edges of the squares, so it adds layer -1 as a further
    // carrier and no arc.
    const Case cases[] = {
        {"plain", false, false, 6, 2},
        {"tesselation", true, false, 6, 2},
        {"bounding box", false, true, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckPtr check = newCheck();
        check->addOriginDataStore(a);
        // The null goes straight into the hub's own list, between the two polygon layers. The
        // build has to step over it without moving the later layers up, since layer ids are
        // positions in this list.
        check->getOriginDataStores().push_back(nullptr);
        check->addOriginDataStore(b);
        check->addOriginDataStore(line);
        check->setTesselationMode(c.tesselation);
        check->setBoundingBox(c.boundingBox);
        // All four values are 3, an envelope without extent that lies in the first square alone.
        // The second square and the line are still expected in the result, so such an envelope
        // does not limit the reading.
        ASSERT_TRUE(check->buildTopology(Geometries::Envelope(3, 3, 3, 3), false));
        Topology* topology = check->getTopology();
        EXPECT_EQ(topology->getTopoArcsSize(), c.arcs);
        EXPECT_EQ(topology->getNetPolygonsSize(), c.faces);
        std::set<int> layers;
        int sharedEdges = 0;
        for (TopoArc* arc : topology->getTopoArcs()) {
            layers.insert(arc->getLayerID());
            const auto& common = arc->getCommonFIDs();
            for (std::size_t k = 0; k + 1 < common.size(); k += 2)
                layers.insert(common[k]);
            // Finds the pieces of the shared edge: two points, both at x = 10, and exactly one
            // further feature, which is one pair and so two entries. The expected two are the
            // parts below and above (10, 5). The coordinates are whole numbers taken from the
            // input, so comparing them exactly is enough.
            if (arc->getPointsCount() == 2 && arc->getStartPoint().getX() == 10 &&
                arc->getEndPoint().getX() == 10 && common.size() == 2)
                ++sharedEdges;
        }
        // The null entry keeps its place: the second polygon layer is 2; the
        // outline of all extents comes as layer -1.
        EXPECT_EQ(layers, c.boundingBox ? (std::set<int>{-1, 0, 2, 3}) : (std::set<int>{0, 2, 3}));
        // The shared edge, cut where the line crosses it, is carried by both.
        EXPECT_EQ(sharedEdges, 2);
    }

    // One store read on its own into a caller's topology.
    std::unique_ptr<Topology, void (*)(Topology*)> own(Topology::createTopology(),
                                                       [](Topology* t) { Topology::destroyTopology(t); });
    StoreCoreVectorT<const char*> names;
    names.push_back("NAME");
    // Works without a hub: the layer id 4 and the attribute 77 are passed in and come back on the
    // arc. The call with a null store returns false and adds nothing, which the arc count of 1
    // below confirms.
    EXPECT_TRUE(DataSpatialCheck::insertTopologyData(own.get(), a, nullptr, names, 4, 77, nullptr, false, true));
    EXPECT_FALSE(DataSpatialCheck::insertTopologyData(own.get(), nullptr, nullptr, names, 4, 77, nullptr, false,
                                                      true));
    // Fatal on a wrong count, because the lines after it index arc 0.
    ASSERT_EQ(own->getTopoArcsSize(), 1u);
    EXPECT_EQ(own->getTopoArc(0)->getLayerID(), 4);
    EXPECT_EQ(own->getTopoArc(0)->getAttribute(), 77u);
    EXPECT_EQ(own->getTopoArc(0)->getNameID(), 0);
}

// Name ids are handed out by first appearance, and equal keys share one. The four cases vary the
// scope of the numbering, the id of the empty key and the key itself.
TEST_F(SpatialCheckTest, NameKeysPerLayerSharedVoidAndSubName)
{
    std::vector<int> fids0, fids1;
    DataStore* l0 = layer("l0", kLine, lines({{"b", "x"}, {"a", "y"}, {"b", "z"}, {"", "B"}}), &fids0);
    DataStore* l1 = layer("l1", kLine, lines({{"a", ""}, {"c", ""}}, 100), &fids1);
    ASSERT_NE(l0, nullptr);
    ASSERT_NE(l1, nullptr);

    // list0 and list1 are the expected id to key lists of the layers; arcIds0 and arcIds1 are the
    // name ids of the arcs by feature position.
    struct Case {
        const char* label;
        bool distinguish, voidNegative, subName;
        std::map<int, std::string> list0, list1;
        std::vector<int> arcIds0, arcIds1;
    };
    // Layer 0 holds b, a, b and an empty name, so its arcs get 0, 1, 0, 2. Numbered per layer,
    // layer 1 starts again at 0. Shared, its a reuses 1 and c gets 3, and its list also shows the
    // keys met before. With the sub-name the empty name is replaced by ":B", while b stays b
    // although it has a CODE too.
    const Case cases[] = {
        {"per layer", true, false, false, {{0, "b"}, {1, "a"}, {2, ""}}, {{0, "a"}, {1, "c"}}, {0, 1, 0, 2}, {0, 1}},
        {"shared", false, false, false, {{0, "b"}, {1, "a"}, {2, ""}}, {{0, "b"}, {1, "a"}, {2, ""}, {3, "c"}},
         {0, 1, 0, 2}, {1, 3}},
        {"void is -1", true, true, false, {{0, "b"}, {1, "a"}, {-1, ""}}, {{0, "a"}, {1, "c"}}, {0, 1, 0, -1}, {0, 1}},
        {"sub-name", true, true, true, {{0, "b"}, {1, "a"}, {2, ":B"}}, {{0, "a"}, {1, "c"}}, {0, 1, 0, 2}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckPtr check = newCheck();
        check->addOriginDataStore(l0);
        check->addOriginDataStore(l1);
        check->addNameFields("NAME");
        if (c.subName)
            check->addSubNameField("CODE");
        check->setDistinguishLayerIDOfNameID(c.distinguish);
        check->setVoidNameIDNegativeOne(c.voidNegative);
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        EXPECT_EQ(layerNames(*check, 0), c.list0);
        EXPECT_EQ(layerNames(*check, 1), c.list1);
        std::map<int, int> expected0, expected1;
        for (std::size_t i = 0; i < fids0.size(); ++i)
            expected0[fids0[i]] = c.arcIds0[i];
        for (std::size_t i = 0; i < fids1.size(); ++i)
            expected1[fids1[i]] = c.arcIds1[i];
        EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 0), expected0);
        EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 1), expected1);
        // In the sub-name case no key is empty any more, because ":B" takes the ordinary id 2, so
        // there is no void name to report and the answer is -1. Otherwise the empty key has -1 or,
        // as the third key met, 2.
        EXPECT_EQ(check->getVoidNameID(0), c.subName ? -1 : (c.voidNegative ? -1 : 2));
        EXPECT_EQ(check->getLayerNameIDSize(1), c.list1.size());
        // For a layer that does not exist the output pointer is left as it was, so callers should
        // give it a value beforehand. Id 1 of layer 0 is "a" in all four cases.
        const char* key = "unchanged";
        check->getNameIDContent(5, 0, key);
        EXPECT_STREQ(key, "unchanged");
        check->getNameIDContent(0, 1, key);
        EXPECT_STREQ(key, "a");
    }

    // Without link name id to arc the keys are listed but arcs carry -1;
    // a name field the store lacks gives -1 and an empty list.
    CheckPtr check = newCheck();
    check->addOriginDataStore(l0);
    check->addNameFields("NAME");
    check->setLinkNameIDToArc(false);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    EXPECT_EQ(layerNames(*check, 0).size(), 3u);
    for (const auto& entry : nameIdsOfLayer(check->getTopology(), 0))
        EXPECT_EQ(entry.second, -1);
    // A missing name field is no failure: the build still returns true and the arcs are there,
    // just without names.
    CheckPtr missing = newCheck();
    missing->addOriginDataStore(l0);
    missing->addNameFields("NO_SUCH_FIELD");
    ASSERT_TRUE(missing->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    EXPECT_TRUE(layerNames(*missing, 0).empty());
    for (const auto& entry : nameIdsOfLayer(missing->getTopology(), 0))
        EXPECT_EQ(entry.second, -1);

    // Renaming a key moves its arcs to the new id.
    check = newCheck();
    check->addOriginDataStore(l0);
    check->addNameFields("NAME");
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    // Two features are called b, so both of their arcs move from 0 to 7. The other ids stay as
    // they are; nothing is renumbered to fill the gap at 0.
    check->setContentNameID(0, "b", 7);
    EXPECT_EQ(layerNames(*check, 0), (std::map<int, std::string>{{7, "b"}, {1, "a"}, {2, ""}}));
    EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 0),
              (std::map<int, int>{{fids0[0], 7}, {fids0[1], 1}, {fids0[2], 7}, {fids0[3], 2}}));
}

// Both modes replace the ids given by first appearance once the build has read the keys. Sorting
// numbers them by rank, while the value mode turns the key itself into the id.
TEST_F(SpatialCheckTest, RankAndValueModesOverTheKeys)
{
    struct Case {
        const char* label;
        std::vector<const char*> keys;
        bool valueMode, voidNegative;
        std::vector<int> expected; // name id of each feature's arc after the build
    };
    // Ranks go from the largest number down, compared as numbers: 10 gets 0, 3 gets 1 and the
    // empty key comes last. Values are rounded with halves away from zero, so 7.95 gives 8 and
    // -2.5 gives -3. In value mode the empty key gets -999999998, and asking for -1 as the void id
    // does not change that.
    const Case cases[] = {
        {"rank", {"3", "10", ""}, false, false, {1, 0, 2}},
        {"value, rounded and not truncated", {"12", "7.95", "-5", "2.97", "-2.5"}, true, false, {12, 8, -5, 3, -3}},
        {"value, the empty key", {"4", ""}, true, false, {4, -999999998}},
        {"value, empty key of void -1", {"4", ""}, true, true, {4, -999999998}},
        // Out of the 32-bit range, or no number: the build id stays.
        {"value, range checked", {"1e12", "abc", "6"}, true, false, {0, 1, 6}},
    };
    // Numbers the stores, so each case gets a layer name of its own within the test folder.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::pair<const char*, const char*> > values;
        for (const char* key : c.keys)
            values.push_back(std::make_pair(key, ""));
        std::vector<int> fids;
        DataStore* store = layer(("rank" + std::to_string(run++)).c_str(), kLine, lines(values), &fids);
        ASSERT_NE(store, nullptr);
        CheckPtr check = newCheck();
        check->addOriginDataStore(store);
        check->addNameFields("NAME");
        // The switches are set before the build because the ids are compared right after it, with
        // no further call in between.
        check->setVoidNameIDNegativeOne(c.voidNegative);
        if (c.valueMode)
            check->setUseOriginalNameID(true);
        else
            check->setSortNameID(true);
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        std::map<int, int> expected;
        for (std::size_t i = 0; i < fids.size(); ++i)
            expected[fids[i]] = c.expected[i];
        EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 0), expected);
    }

    // Shared numbering over two layers holding 5 and 5, 7: records 5, 5, 7
    // sorted 7, 5, 5; 7 gets 0 and 5 gets 1.
    std::vector<int> fids0, fids1;
    DataStore* l0 = layer("s0", kLine, lines({{"5", ""}}), &fids0);
    DataStore* l1 = layer("s1", kLine, lines({{"5", ""}, {"7", ""}}, 100), &fids1);
    CheckPtr check = newCheck();
    check->addOriginDataStore(l0);
    check->addOriginDataStore(l1);
    check->addNameFields("NAME");
    check->setDistinguishLayerIDOfNameID(false);
    check->setSortNameID(true);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    // Equal keys take one rank together, so the 5 of either layer carries the same id 1. Numbered
    // per layer, the lone 5 of layer 0 would have been 0.
    EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 0), (std::map<int, int>{{fids0[0], 1}}));
    EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 1), (std::map<int, int>{{fids1[0], 1}, {fids1[1], 0}}));
}

// Attributes are unsigned 64-bit numbers read from a text field, so signs, fractions, large
// values, empty text and text that is no number each need a defined result.
TEST_F(SpatialCheckTest, AttributesKeepTheirValueAndCodeTheEmptyNameParts)
{
    std::vector<int> fids;
    DataStore* store = layer("attr", kLine,
                             lines({{"a", "-5"}, {"b", ""}, {"c", "5000000000"}, {"d", "4.6"}, {"e", "abc"},
                                    {"f", "-9223372036854775808"}}),
                             &fids);
    ASSERT_NE(store, nullptr);
    CheckPtr check = newCheck();
    check->addOriginDataStore(store);
    check->setAttributeField("CODE");
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    const std::map<int, std::uint64_t> attributes = attributesOfLayer(check->getTopology(), 0);
    // A negative value keeps its bit pattern: -5 is stored as 18446744073709551611 and a cast back
    // to signed gives -5 again. Empty text becomes 99999999, text that is no number becomes 0, and
    // 4.6 is rounded to 5. The value 5000000000 would not fit in 32 bits.
    EXPECT_EQ(attributes.at(fids[0]), static_cast<std::uint64_t>(-5LL));
    EXPECT_EQ(attributes.at(fids[1]), 99999999u);
    EXPECT_EQ(attributes.at(fids[2]), 5000000000u);
    EXPECT_EQ(attributes.at(fids[3]), 5u);
    EXPECT_EQ(attributes.at(fids[4]), 0u);
    EXPECT_EQ(attributes.at(fids[5]), static_cast<std::uint64_t>(INT64_MIN));

    // Two name fields: the code marks the empty parts, first part highest.
    std::vector<int> coded;
    DataStore* names = layer("codes", kLine, lines({{"a", "b"}, {"", "b"}, {"a", ""}, {"", ""}}), &coded);
    CheckPtr codes = newCheck();
    codes->addOriginDataStore(names);
    codes->addNameFields("NAME");
    codes->addNameFields("CODE");
    ASSERT_TRUE(codes->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    // This call writes the codes over the arcs' attributes, so it has to follow the build. With
    // two fields an empty first part counts 2 and an empty second part 1: ("", "b") gives 2, ("a",
    // "") gives 1 and ("", "") gives 3. The maximum reported is 4, one above the highest code.
    codes->sortAttributeWithName();
    EXPECT_EQ(codes->getMaxAttributeID(), 4u);
    EXPECT_EQ(attributesOfLayer(codes->getTopology(), 0),
              (std::map<int, std::uint64_t>{{coded[0], 0}, {coded[1], 2}, {coded[2], 1}, {coded[3], 3}}));
}

// The three lines of the first store lie at y = 0, 10 and 20, and the second store has one line at
// x = 100, y = 0. Filters are registered for the first store alone, so the second shows that they
// do not spill over.
TEST_F(SpatialCheckTest, SelectionsReadExactlyTheSelectedFeatures)
{
    std::vector<int> fids;
    DataStore* store = layer("sel", kLine, lines({{"a", "1"}, {"b", "2"}, {"c", "3"}}), &fids);
    DataStore* other = layer("other", kLine, lines({{"x", "1"}}, 100));
    ASSERT_NE(store, nullptr);
    const GeometryPtr far(
        GeosBridge::GeometryAlgo::geometryFromWKT("POLYGON ((500 500, 600 500, 600 600, 500 600, 500 500))"));
    // Reaches up to y = 12 and across to x = 200: it takes in the lines at 0 and 10 and the one of
    // the other store, and leaves out the line at y = 20.
    const GeometryPtr low(
        GeosBridge::GeometryAlgo::geometryFromWKT("POLYGON ((-1 -1, 200 -1, 200 12, -1 12, -1 -1))"));

    struct Case {
        const char* label;
        std::vector<std::vector<int> > selections; // by feature position; none: no registration
        const char* where;
        const Geometries::Geometry* limit;
        std::set<int> expected; // feature positions read from the first store
    };
    // Selections registered one after another add up: {2} and {0} read both. An empty selection,
    // or a condition that matches nothing, reads nothing and must not be taken for "no filter",
    // which reads everything. A selection and a limit both have to hold, so {1, 2} within {0, 1}
    // leaves 1.
    const Case cases[] = {
        {"everything", {}, nullptr, nullptr, {0, 1, 2}},
        {"registered twice", {{2}, {0}}, nullptr, nullptr, {0, 2}},
        {"registered empty", {{}}, nullptr, nullptr, {}},
        {"where matching nothing", {}, "CODE = 'none'", nullptr, {}},
        {"where", {}, "CODE = '2'", nullptr, {1}},
        {"limit meeting nothing", {}, nullptr, far.get(), {}},
        {"limit", {}, nullptr, low.get(), {0, 1}},
        {"selection and limit", {{1, 2}}, nullptr, low.get(), {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckPtr check = newCheck();
        check->addOriginDataStore(store);
        check->addOriginDataStore(other);
        for (const std::vector<int>& positions : c.selections) {
            StoreCoreVectorT<int> selection;
            for (int position : positions)
                selection.push_back(fids[position]);
            check->addOriginDataStoreFilter(store, selection);
        }
        if (c.where != nullptr)
            check->addOriginDataStoreFilter(store, c.where);
        // Reading no feature at all still counts as success, as in the case where the limit meets
        // neither store.
        ASSERT_TRUE(check->buildTopology(c.limit, false));
        std::set<int> expected;
        for (int position : c.expected)
            expected.insert(fids[position]);
        std::set<int> read;
        for (const auto& entry : nameIdsOfLayer(check->getTopology(), 0))
            read.insert(entry.first);
        EXPECT_EQ(read, expected);
        // The other store is read whenever the limit lets it.
        EXPECT_EQ(nameIdsOfLayer(check->getTopology(), 1).size(), c.limit == far.get() ? 0u : 1u);
    }

    // Clipping cuts the features to the geometry.
    CheckPtr clipped = newCheck();
    clipped->addOriginDataStore(store);
    const GeometryPtr half(
        GeosBridge::GeometryAlgo::geometryFromWKT("POLYGON ((-1 -1, 2 -1, 2 30, -1 30, -1 -1))"));
    // With true as the second argument the limit also cuts: the lines run from x = 0 to 5 and must
    // end at 2. The small allowance covers rounding in the computed cut points.
    ASSERT_TRUE(clipped->buildTopology(half.get(), true));
    for (TopoArc* arc : clipped->getTopology()->getTopoArcs())
        EXPECT_LE(arc->getLineString()->getEnvelope().getMaxX(), 2.0 + 1e-9);

    // Ids selected that the store cannot give are a partial failure; the
    // others are read.
    CheckPtr partial = newCheck();
    partial->addOriginDataStore(store);
    StoreCoreVectorT<int> withMissing;
    // One id that exists and one that does not. The false result does not mean an empty hub: the
    // topology is there with the arc of the first feature, so callers may not read false as
    // "nothing built".
    withMissing.push_back(fids[0]);
    withMissing.push_back(9999);
    partial->addOriginDataStoreFilter(store, withMissing);
    EXPECT_FALSE(partial->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    EXPECT_EQ(nameIdsOfLayer(partial->getTopology(), 0).size(), 1u);
}

// A line is broken where points lie within the tolerance, but not for the sake of a single point.
// The points are 0.05 off the line, so 0.1 reaches them and 0.01 does not; a tolerance of 0 turns
// the breaking off.
TEST_F(SpatialCheckTest, ArcsBreakAtTwoNearbyPointsButNotAtOne)
{
    DataStore* road = layer("road", kLine, {{"LINESTRING (0 0, 10 0)", "r", ""}});
    DataStore* one = layer("one", kPoint, {{"POINT (3 0.05)", "p", ""}});
    DataStore* two = layer("two", kPoint, {{"POINT (7 -0.05)", "q", ""}, {"POINT (3 0.05)", "p", ""}});
    DataStore* atNode = layer("atnode", kPoint, {{"POINT (10 0)", "n", ""}, {"POINT (0 0)", "m", ""}});
    ASSERT_NE(road, nullptr);

    struct Case {
        const char* label;
        DataStore* points;
        double tolerance;
        std::vector<std::vector<double> > pieces; // x of each piece's ends, along the line
    };
    // The store lists the point at x = 7 before the one at 3, yet the pieces must be 0 to 3, 3 to
    // 7 and 7 to 10, so the cuts are ordered along the line and not by reading order. Points on
    // the end nodes cut nothing, even when there are two of them.
    const Case cases[] = {
        {"switched off", two, 0, {{0, 10}}},
        {"one point", one, 0.1, {{0, 10}}},
        {"two points", two, 0.1, {{0, 3}, {3, 7}, {7, 10}}},
        {"two points out of reach", two, 0.01, {{0, 10}}},
        {"points on the nodes", atNode, 0.1, {{0, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckPtr check = newCheck();
        check->addOriginDataStore(road);
        check->addOriginDataStore(c.points);
        check->setBreakFittingTolerance(c.tolerance);
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        std::vector<std::vector<double> > pieces;
        for (TopoArc* arc : check->getTopology()->getTopoArcs()) {
            ASSERT_NE(arc, nullptr);
            EXPECT_EQ(arc->getLayerID(), 0);
            // The direction of a piece is not part of the check, so its ends are put in order
            // first. Y must be exactly 0: the cut is made on the line and does not bend it towards
            // the point.
            double a = arc->getStartPoint().getX(), b = arc->getEndPoint().getX();
            EXPECT_EQ(arc->getStartPoint().getY(), 0.0);
            EXPECT_EQ(arc->getEndPoint().getY(), 0.0);
            pieces.push_back({std::min(a, b), std::max(a, b)});
        }
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(pieces, c.pieces);
        // Pieces in a row have one node more than there are pieces. The point features are
        // therefore not counted among these nodes.
        EXPECT_EQ(check->getTopology()->getTopoNodesSize(), c.pieces.size() + 1);
    }
}

// Breaking the boundary arcs of faces leaves the faces as they were: the
// pieces take the cut arc's place in them, and point features follow.
TEST_F(SpatialCheckTest, BrokenBoundaryArcsKeepTheirFaces)
{
    DataStore* parcels = layer("parcels", kPolygon,
                               {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "a", ""},
                                {"POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))", "b", ""}});
    DataStore* points = layer("posts", kPoint,
                              {{"POINT (10.05 3)", "p", ""}, {"POINT (9.95 6)", "q", ""}, {"POINT (5 0.05)", "r", ""},
                               {"POINT (5 5)", "inside", ""}});
    ASSERT_NE(points, nullptr);
    CheckPtr check = newCheck();
    check->addOriginDataStore(parcels);
    check->addOriginDataStore(points);
    check->setBreakFittingTolerance(0.1);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    Topology* topology = check->getTopology();
    // The shared edge is cut in three; the outline arcs are near one point
    // each and stay whole.
    EXPECT_EQ(topology->getTopoArcsSize(), 5u);
    ASSERT_EQ(topology->getNetPolygonsSize(), 2u);
    for (Vel::Algorithm::NetPolygon* face : topology->getNetPolygons()) {
        const Geometries::Polygon* polygon = face->getPolygon();
        ASSERT_NE(polygon, nullptr);
        // The face's polygon must still be the full 10 by 10 square after its boundary arc was
        // replaced by pieces.
        EXPECT_DOUBLE_EQ(polygon->getAera(), 100.0);
        // Checks the link in both directions: an arc listed by a face has to name that face on its
        // left or right side. A piece that did not inherit the sides of the cut arc would fail
        // here.
        for (TopoArc* arc : face->getTopoArcs())
            EXPECT_TRUE(arc->getLeftPolygon() == face || arc->getRightPolygon() == face);
    }
    std::size_t piecesOnEdge = 0;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc->getPointsCount() == 2 && arc->getStartPoint().getX() == 10 && arc->getEndPoint().getX() == 10) {
            ++piecesOnEdge;
            EXPECT_NE(arc->getLeftPolygon(), nullptr);
            EXPECT_NE(arc->getRightPolygon(), nullptr);
        }
    }
    EXPECT_EQ(piecesOnEdge, 3u);
    // Related arcs of the point features are arcs of the topology.
    std::set<TopoArc*> arcs(topology->getTopoArcs().begin(), topology->getTopoArcs().end());
    // A point may refer to an arc near it. Once that arc is cut, the reference has to move to one
    // of the pieces, so the pointer is looked up among the current arcs. Points without a related
    // arc are passed over.
    for (Vel::Algorithm::SimpleTopoNode* node : topology->getSimpleTopoNodes()) {
        if (node->getRelateArc() != nullptr) {
            EXPECT_EQ(arcs.count(node->getRelateArc()), 1u);
        }
    }
}

// The zigzag strays 0.01 from a straight line, so a tolerance of 0.1 flattens its 7 points to 2,
// while 0.001 keeps them all. The second line of z0 has 3 points and belongs to one layer alone.
TEST_F(SpatialCheckTest, SimplifiedArcsFollowLayerTolerancesAndProtection)
{
    const char* zigzag = "LINESTRING (0 0, 1 0.01, 2 0, 3 0.01, 4 0, 5 0.01, 6 0)";
    DataStore* l0 = layer("z0", kLine, {{zigzag, "a", ""}, {"LINESTRING (0 10, 1 10.01, 2 10)", "b", ""}});
    DataStore* l1 = layer("z1", kLine, {{zigzag, "c", ""}});
    ASSERT_NE(l0, nullptr);

    struct Case {
        const char* label;
        bool protect;
        std::vector<std::pair<int, double> > layerTolerances;
        char style;
        std::vector<std::uint64_t> counts; // vertex counts, by arc order of (y, x)
    };
    // Protecting layer 1 also keeps the shared zigzag at 7 points, while the unshared line still
    // shrinks to 2. In the third case layer 1 is registered first with 1.0, but the shared arc
    // follows layer 0 and its 0.001, so 7 and 3 points remain. Style 9 names no method and leaves
    // no arcs at all.
    const Case cases[] = {
        {"simplified", false, {}, 3, {2, 2}},
        {"shared arc protected", true, {}, 3, {7, 2}},
        {"the first layer's tolerance", false, {{1, 1.0}, {0, 0.001}}, 3, {7, 3}},
        {"three-point length", false, {}, 5, {2, 2}},
        {"unknown method removes the arcs", false, {}, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckPtr check = newCheck();
        check->addOriginDataStore(l0);
        check->addOriginDataStore(l1);
        // The general tolerance, used for layers without one of their own; the third case
        // overrides it for both layers.
        check->setArcSimplifyTolerance(0.1);
        check->setArcSimplifyStyle(c.style);
        if (c.protect)
            check->addSharedNoSimplifyLayerID(1);
        for (const auto& tolerance : c.layerTolerances)
            check->addSimplifyToleranceOfLayerID(tolerance.first, tolerance.second);
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        // The two zigzags are one arc shared by both layers.
        ASSERT_EQ(check->getTopology()->getTopoArcsSize(), 2u);
        // Simplifying is a separate step on the finished topology. The arc list is fetched again
        // afterwards, since arcs can disappear from it.
        check->simplifyTopoArc();
        std::vector<std::pair<double, std::uint64_t> > arcs;
        for (TopoArc* arc : check->getTopology()->getTopoArcs())
            arcs.push_back(std::make_pair(arc->getStartPoint().getY(), arc->getPointsCount()));
        // Sorts by the starting y, which puts the zigzag at 0 before the short line at 10, so the
        // counts do not depend on the order of the arcs in the topology.
        std::sort(arcs.begin(), arcs.end());
        std::vector<std::uint64_t> counts;
        for (const auto& arc : arcs)
            counts.push_back(arc.second);
        EXPECT_EQ(counts, c.counts);
    }
}

} // namespace OverlayOpsTests

namespace OverlayOpsTests {

namespace {

// Every (layer id, feature id) an arc stands for: its own, its common and
// its linked features.
std::set<std::pair<int, int> > featuresOnArcs(Topology* topology)
{
    std::set<std::pair<int, int> > features;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        features.insert(std::make_pair(arc->getLayerID(), arc->getID()));
        // Both lists hold flat pairs of layer id and feature id. Their addresses are taken so that
        // the loop reads them in place without copying.
        for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
            for (std::size_t k = 0; k + 1 < list->size(); k += 2)
                features.insert(std::make_pair((*list)[k], (*list)[k + 1]));
    }
    return features;
}

} // namespace

// Checks on real data what the small cases cannot: that no feature gets lost and that faces
// survive simplifying. The times are printed for information and not tested, as they depend on the
// machine.
TEST_F(SpatialCheckTest, RealRoadsWithLandUseAndBuildingsBuildIntoOneTopology)
{
    for (const char* second : {"liechtenstein/landuse", "liechtenstein/buildings"}) {
        SCOPED_TRACE(second);
        DataStore* roads = sharedLayer("liechtenstein/roads");
        DataStore* areas = sharedLayer(second);
        // Skipping returns from the whole test, so when either layer is absent the remaining
        // combination is not run either.
        if (roads == nullptr || areas == nullptr)
            GTEST_SKIP() << "the Liechtenstein layers are not in " << VEL_SHARED_DATA_DIR;
        CheckPtr check = newCheck();
        check->addOriginDataStore(roads);
        check->addOriginDataStore(areas);
        check->addNameFields("name");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Topology* topology = check->getTopology();
        ASSERT_NE(topology, nullptr);
        std::printf("roads + %s: %d + %d features, %zu arcs, %zu nodes, %zu faces in %.2f s\n", second,
                    roads->GetFeatureCount(true), areas->GetFeatureCount(true), topology->getTopoArcsSize(),
                    topology->getTopoNodesSize(), topology->getNetPolygonsSize(), seconds);
        EXPECT_GT(topology->getNetPolygonsSize(), 0u);

        // No feature is lost: each one is carried by some arc.
        const std::set<std::pair<int, int> > carried = featuresOnArcs(topology);
        // Missing features are counted and compared once, so a failure reports a single number and
        // not a message for each feature. Layer 0 is roads and layer 1 the areas, in the order
        // they were added.
        std::size_t missing = 0;
        for (int layerId = 0; layerId < 2; ++layerId) {
            DataStore* store = layerId == 0 ? roads : areas;
            for (int fid : store->CriteriaQuery(nullptr, nullptr, SpatialOperations_Intersects))
                missing += carried.count(std::make_pair(layerId, fid)) == 0 ? 1 : 0;
        }
        EXPECT_EQ(missing, 0u);
        // More than one key means that names were really read from the roads; a missing field
        // would give an empty list.
        EXPECT_GT(check->getLayerNameIDSize(0), 1u);

        // Simplified by 1 m the arcs keep their faces.
        const std::size_t faces = topology->getNetPolygonsSize();
        // The tolerance is set after the build because simplifyTopoArc() is what uses it. The face
        // count is taken before, as the topology is changed in place.
        check->setArcSimplifyTolerance(1.0);
        const auto simplifyStart = std::chrono::steady_clock::now();
        check->simplifyTopoArc();
        std::printf("  simplified: %zu arcs, %zu faces in %.2f s\n", topology->getTopoArcsSize(),
                    topology->getNetPolygonsSize(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - simplifyStart).count());
        // A loose bound: some small faces may be lost, but more than half must remain. From 100
        // faces at least 51 have to be left.
        EXPECT_GT(topology->getNetPolygonsSize(), faces / 2);
    }
}

} // namespace OverlayOpsTests

namespace OverlayOpsTests {

// Build times of two overlapping grids of square polygons as the layers
// grow; run by hand (--gtest_also_run_disabled_tests) to see that reading
// and building stay near-linear.
TEST_F(SpatialCheckTest, DISABLED_BuildTimeGrowsNearLinearly)
{
    // Doubling the side quadruples the polygons: 2500, 10000 and 40000 per layer. With near-linear
    // growth the printed time should rise about fourfold from one step to the next; a factor near
    // sixteen would point to quadratic work.
    for (int side : {50, 100, 200}) {
        std::vector<FeatureSpec> cells, shifted;
        for (int i = 0; i < side; ++i) {
            for (int j = 0; j < side; ++j) {
                // Writes a 10 by 10 square as a closed ring, repeating the first corner at the end
                // as the polygon text requires.
                auto square = [](double x, double y) {
                    const std::string a = std::to_string(x), b = std::to_string(y), c = std::to_string(x + 10),
                                      d = std::to_string(y + 10);
                    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d +
                           ", " + a + " " + b + "))";
                };
                // The second grid is moved by half a cell, so a shifted square inside the grid
                // overlaps four cells and the build has many crossings to resolve. Names repeat
                // along a column or row, which gives side distinct keys per layer, not one per
                // polygon.
                cells.push_back(FeatureSpec{square(i * 10.0, j * 10.0), "c" + std::to_string(i), ""});
                shifted.push_back(FeatureSpec{square(i * 10.0 + 5, j * 10.0 + 5), "s" + std::to_string(j), ""});
            }
        }
        DataStore* a = layer(("grid" + std::to_string(side)).c_str(), kPolygon, cells);
        DataStore* b = layer(("shift" + std::to_string(side)).c_str(), kPolygon, shifted);
        CheckPtr check = newCheck();
        check->addOriginDataStore(a);
        check->addOriginDataStore(b);
        check->addNameFields("NAME");
        const auto start = std::chrono::steady_clock::now();
        // Nothing but the success of the build is tested here; the growth is judged by eye from
        // the printed lines.
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%d + %d polygons: %zu arcs, %zu faces in %.2f s\n", side * side, side * side,
                    check->getTopology()->getTopoArcsSize(), check->getTopology()->getNetPolygonsSize(), seconds);
    }
}

} // namespace OverlayOpsTests
