// Triangulations saved as node, edge and triangle layers and read back.

#include "../TopologyStoreTestSupport.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreDelaTopo.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/PrepareStatement.h>
#include <StoreCore/ResultSet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace TopologyStoreTests {

using Algorithm::Delaunay;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using OverlayOps::DataStoreDelaTopo;

namespace {

// A Delaunay triangulation of scattered points with ids, attributes, types
// and flags that differ from entity to entity.
std::unique_ptr<DelaunayTopology> scattered(int count)
{
    // The fixed seed makes repeated calls within one build return the same points, so a failure
    // can be repeated. The standard fixes the numbers the engine draws but not how the
    // distribution turns them into coordinates, so another standard library may give other points.
    // Tests should therefore rely on bounds for the triangle count and not on exact totals.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    Geometries::GeoVectorT<Geometries::Point> points;
    Algorithm::AlgorithmVectorT<int> attributes;
    for (int i = 0; i < count; ++i) {
        points.push_back(Geometries::Point(coordinate(random), coordinate(random)));
        attributes.push_back(i % 5);
    }
    std::unique_ptr<DelaunayTopology> topology(new DelaunayTopology(points, attributes));
    topology->buildDelaunayTopology(Delaunay::DelaunayType_Points, true);
    // The counter is raised in the last statement that uses it, so the id and the attribute of a
    // node belong to the same position: node 3 gets id 1003 and attribute 0.75. Ids start at 1000
    // so that a reader mixing up ids and positions is noticed even with 60 nodes.
    int k = 0;
    for (TriTopoNode* node : topology->getTriTopoNodes()) {
        node->setID(1000 + k);
        node->setAttribute(0.25 * k++);
    }
    k = 0;
    for (TriTopoArc* arc : topology->getTriTopoArcs()) {
        // Edge ids run downwards from zero, so beyond edge 0 no id equals the edge's position. It
        // also shows that negative ids survive storage, although a negative number in a position
        // column means something else.
        arc->setID(-k);
        arc->setAttribute(1.5 + k);
        arc->setType(static_cast<unsigned char>(k++ % 4));
    }
    k = 0;
    for (TriTopoPolygon* triangle : topology->getTriTopoPolygons()) {
        // Flags repeat every 3 triangles and types every 7, so the pair repeats only after 21. A
        // shift by a few positions therefore shows up: triangle 7 has flag false and type 0, while
        // triangle 0 has flag true and type 0.
        triangle->setFlag(k % 3 == 0);
        triangle->setType(static_cast<unsigned char>(k++ % 7));
    }
    return topology;
}

// Turns entity pointers into list positions. Pointers of two triangulations can never be compared
// directly, but the positions can, and the store writes links as positions too. The map borrows
// the pointers, so it must not outlive the triangulation.
template <class T>
std::map<const T*, int> positionsOf(const Algorithm::AlgorithmVectorT<T*>& list)
{
    std::map<const T*, int> map;
    for (std::size_t i = 0; i < list.size(); ++i)
        map[list[i]] = static_cast<int>(i);
    return map;
}

// Keeps two kinds of missing link apart: -1 for no entity at all, -2 for a pointer to something
// outside the list. An edge on the hull, with no triangle on one side, thus compares equal to
// another such edge but not to one whose link leads to a stranger.
template <class T>
int positionIn(const std::map<const T*, int>& map, const T* entity)
{
    if (entity == nullptr)
        return -1;
    auto found = map.find(entity);
    return found != map.end() ? found->second : -2;
}

// Every entity of b, by position, equals that of a: points, ids,
// attributes, ends, sides, types, edges, neighbours and flags.
void expectSameTriangulation(const DelaunayTopology& a, const DelaunayTopology& b)
{
    // The sizes are asserted first because the loops below index both triangulations with the
    // bounds of a. A failed assertion leaves this function only; the calling test goes on.
    ASSERT_EQ(a.getTriTopoNodeSize(), b.getTriTopoNodeSize());
    ASSERT_EQ(a.getTriTopoArcSize(), b.getTriTopoArcSize());
    ASSERT_EQ(a.getTriTopoPolygonSize(), b.getTriTopoPolygonSize());
    const auto nodesA = positionsOf(a.getTriTopoNodes()), nodesB = positionsOf(b.getTriTopoNodes());
    const auto arcsA = positionsOf(a.getTriTopoArcs()), arcsB = positionsOf(b.getTriTopoArcs());
    const auto trisA = positionsOf(a.getTriTopoPolygons()), trisB = positionsOf(b.getTriTopoPolygons());
    for (unsigned long long i = 0; i < a.getTriTopoNodeSize(); ++i) {
        const TriTopoNode* x = a.getTriTopoNode(i);
        const TriTopoNode* y = b.getTriTopoNode(i);
        EXPECT_DOUBLE_EQ(x->getPoint().getX(), y->getPoint().getX());
        EXPECT_DOUBLE_EQ(x->getPoint().getY(), y->getPoint().getY());
        EXPECT_EQ(x->getID(), y->getID());
        EXPECT_NEAR(x->getAttribute(), y->getAttribute(), 1e-9);
        // Spokes are compared as sets, so their order around the node is free, and a spoke listed
        // twice counts once. The edge order within a triangle, further down, is checked strictly.
        std::set<int> spokesA, spokesB;
        for (const TriTopoArc* arc : x->getArcSpokes())
            spokesA.insert(positionIn(arcsA, arc));
        for (const TriTopoArc* arc : y->getArcSpokes())
            spokesB.insert(positionIn(arcsB, arc));
        EXPECT_EQ(spokesA, spokesB) << "node " << i;
    }
    for (unsigned long long i = 0; i < a.getTriTopoArcSize(); ++i) {
        const TriTopoArc* x = a.getTriTopoArc(i);
        const TriTopoArc* y = b.getTriTopoArc(i);
        EXPECT_EQ(x->getID(), y->getID());
        // Start and end, and left and right, are compared separately. An edge that was read back
        // reversed fails here even though it joins the same two nodes.
        EXPECT_EQ(positionIn(nodesA, x->getStartNode()), positionIn(nodesB, y->getStartNode()));
        EXPECT_EQ(positionIn(nodesA, x->getEndNode()), positionIn(nodesB, y->getEndNode()));
        EXPECT_EQ(positionIn(trisA, x->getLeftPolygon()), positionIn(trisB, y->getLeftPolygon()));
        EXPECT_EQ(positionIn(trisA, x->getRightPolygon()), positionIn(trisB, y->getRightPolygon()));
        EXPECT_NEAR(x->getAttribute(), y->getAttribute(), 1e-9);
        EXPECT_EQ(x->getType(), y->getType());
    }
    for (unsigned long long i = 0; i < a.getTriTopoPolygonSize(); ++i) {
        const TriTopoPolygon* x = a.getTriTopoPolygon(i);
        const TriTopoPolygon* y = b.getTriTopoPolygon(i);
        ASSERT_EQ(x->getArcsSize(), y->getArcsSize());
        // Order matters here: edge k of one triangle must be edge k of the other, not merely a
        // member of the same three. The same holds for the neighbours below.
        for (unsigned long long k = 0; k < x->getArcsSize(); ++k)
            EXPECT_EQ(positionIn(arcsA, static_cast<const TriTopoArc*>(x->getArc(k))),
                      positionIn(arcsB, static_cast<const TriTopoArc*>(y->getArc(k))));
        ASSERT_EQ(x->getNeighborPolygonSize(), y->getNeighborPolygonSize());
        for (unsigned long long k = 0; k < x->getNeighborPolygonSize(); ++k)
            EXPECT_EQ(positionIn(trisA, static_cast<const TriTopoPolygon*>(x->getNeighborPolygon(k))),
                      positionIn(trisB, static_cast<const TriTopoPolygon*>(y->getNeighborPolygon(k))));
        EXPECT_EQ(x->getFlag(), y->getFlag());
        EXPECT_EQ(x->getType(), y->getType());
    }
}

// Holds the three layers of one triangulation and releases them with their connections at the end
// of the scope. Tests use that scope on purpose: a block around a Stores closes the files before
// they are opened again, removed or patched. Pass it by reference, since a copy would release the
// same pointers a second time. The destructor also runs after a failed opening, with pointers that
// are null.
struct Stores {
    DataStore* node = nullptr;
    DataStore* arc = nullptr;
    DataStore* triangle = nullptr;
    ~Stores() { release(); }
    void release()
    {
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(node, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(arc, true);
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(triangle, true);
    }
};

// Counts by reading the whole layer. Each feature handed out has to be destroyed here, and the
// cursor is reset before and after, so the result does not depend on earlier reads and later reads
// start at the first record.
int countOf(DataStore* store)
{
    int count = 0;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        ++count;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return count;
}

// The value of the named field of every feature, in stored order.
std::vector<Variant> column(DataStore* store, const char* name)
{
    std::vector<Variant> values;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        const int key = feature->GetFeatureSchema()->GetFieldIndex(name);
        // A field the schema lacks, or one without a cell in this feature, adds an empty Variant
        // instead of being skipped. The result therefore has one value per feature, and index i
        // stays the position of the record.
        values.push_back(key >= 0 && feature->Attributemap().find(key) ? feature->Attributemap().at(key) : Variant());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

// Inserts one feature with the named values and the geometry.
void insert(DataStore* store, const std::vector<std::pair<const char*, Variant> >& values, Geometries::Geometry* geometry)
{
    Feature feature(-1, "", store->GetFeatureSchema());
    for (const auto& value : values) {
        const int key = store->GetFeatureSchema()->GetFieldIndex(value.first);
        // A misspelt field name stops here and does not become a record that quietly lacks the
        // value. As the assertion returns from this helper only, the test that called it carries
        // on and fails again later.
        ASSERT_GE(key, 0) << value.first;
        feature.AddAttribute(key, value.second);
    }
    // The callers hand over a newly made geometry and never free it themselves, so it must not be
    // used after this call.
    feature.SetGeometry(geometry, true);
    ASSERT_GE(store->InsertFeature(&feature), 0);
    store->ResetReading();
}

} // namespace

// Gives the tests a folder for their files, two store paths in it and two ways to fill a database:
// createSqlite makes empty layers for the exporter, while writeTriangleByHand writes records
// without the exporter, so the importer can be tested on cells the exporter would not produce.
class DataStoreDelaTopoTest : public ProviderFolderTest {
protected:
    DataStoreDelaTopoTest() : ProviderFolderTest("delatopo", true) {}

    std::string database() const { return m_folder + "/tri.sqlite"; }
    // The layers do not end up in a file of this name. Their files lie beside it and are named
    // after the layer, such as t_triNetPolygon_vel.shp, which is where the tests further down look
    // for them.
    std::string shapefile() const { return m_folder + "/tri.shp"; }

    bool createSqlite(Stores& stores)
    {
        return DataStoreDelaTopo::createTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                             Encoding_UTF8, true, false, "", SpatialReferenceType_Uknown,
                                                             stores.node, stores.arc, stores.triangle);
    }

    // A stored triangulation of three nodes, three edges and one triangle,
    // written feature by feature; changes are applied by field name.
    void writeTriangleByHand(Stores& stores, const std::vector<std::pair<const char*, Variant> >& arcChanges,
                             const char* flag)
    {
        ASSERT_TRUE(createSqlite(stores));
        // Edge i runs from node i to node (i + 1) % 3, so edge 0 joins 0 and 1, edge 1 joins 1 and
        // 2, and edge 2 joins 2 and 0. The spoke lists follow from that: node 0 touches edges 0
        // and 2, hence "0,2". Change one of the two and the lists no longer agree with the edges.
        const double xy[3][2] = {{0, 0}, {10, 0}, {0, 10}};
        const char* spokes[3] = {"0,2", "0,1", "1,2"};
        for (int i = 0; i < 3; ++i)
            insert(stores.node,
                   {{"VL_TOPOID", Variant(i)}, {"VL_NEAID", Variant(i)}, {"VL_ARCLIST", Variant(spokes[i])},
                    {"VL_TOPOAT", Variant(0.0)}},
                   Geometries::GeometryFactory::createPoint(xy[i][0], xy[i][1]));
        // The corners run counter-clockwise, so triangle 0 lies to the left of all three edges,
        // and the right side holds -1 for no triangle.
        for (int i = 0; i < 3; ++i) {
            std::vector<std::pair<const char*, Variant> > values = {
                {"VL_TOPOID", Variant(i)}, {"VL_FEAID", Variant(i)}, {"VL_SNID", Variant(i)},
                {"VL_ENID", Variant((i + 1) % 3)}, {"VL_LPID", Variant(0)}, {"VL_RPID", Variant(-1)},
                {"VL_TOPOAT", Variant(0.0)}, {"VL_TOPOTY", Variant(0)}};
            // Changes reach the last edge only, whose unchanged values are start 2, end 0, left 0
            // and right -1. The other two edges stay valid, so a failing import can be put down to
            // the changed cell. A name that matches no field is ignored.
            if (i == 2)
                for (const auto& change : arcChanges)
                    for (auto& value : values)
                        if (std::string(value.first) == change.first)
                            value.second = change.second;
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString();
            line->appendPoint(xy[i][0], xy[i][1]);
            line->appendPoint(xy[(i + 1) % 3][0], xy[(i + 1) % 3][1]);
            insert(stores.arc, values, line);
        }
        // VL_NPID is left out on purpose, so the neighbour cell is never written; one test relies
        // on it reading as an empty list.
        std::vector<std::pair<const char*, Variant> > triangle = {
            {"VL_TOPOID", Variant(0)}, {"VL_ARCLIST", Variant("0,1,2")}, {"VL_NODELST", Variant("0,1,2")},
            {"VL_TOPOTY", Variant(3)}};
        if (flag != nullptr)
            triangle.push_back({"VL_TOPOFG", Variant(flag)});
        insert(stores.triangle, triangle, wkt("POLYGON ((0 0, 10 0, 0 10, 0 0))").release());
    }
};

TEST_F(DataStoreDelaTopoTest, RoundTripKeepsEveryEntityAndLink)
{
    // A Delaunay triangulation of n distinct points has 2n - 2 - h triangles, where h is the
    // number of points on the hull. For 60 points that is 118 - h, which stays above 50 even if
    // every point were on the hull.
    const std::unique_ptr<DelaunayTopology> original = scattered(60);
    ASSERT_GT(original->getTriTopoPolygonSize(), 50u);
    struct Kind {
        const char* what;
        std::string connection;
        DatastoreType type;
        Encoding encoding;
    };
    // The database is tested in any case; the shapefile folder joins in when its provider is
    // present, so a machine without it still runs the test with one kind.
    std::vector<Kind> kinds = {{"sqlite", database(), DatastoreType_Sqlite, Encoding_UTF8}};
    if (m_haveShapefiles)
        kinds.push_back({"shapefile folder", shapefile(), DatastoreType_SHP, Encoding_ASCII});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        {
            // This inner scope ends before the layers are opened again below. The comparison then
            // rests on what reached the files and not on anything held by the writing connections.
            Stores stores;
            ASSERT_TRUE(DataStoreDelaTopo::createTriTopologyDataStore(
                kind.connection.c_str(), "t", kind.type, kind.encoding, true, false, "", SpatialReferenceType_Uknown,
                stores.node, stores.arc, stores.triangle));
            ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(original.get(), stores.node, stores.arc, stores.triangle))
                << DataStoreDelaTopo::lastError();
        }
        Stores stores;
        ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(kind.connection.c_str(), "t", kind.type,
                                                                  kind.encoding, false, false, stores.node,
                                                                  stores.arc, stores.triangle))
            << DataStoreDelaTopo::lastError();
        // The prefix "t" given at creation and opening becomes the start of each layer name. The
        // SQL in later tests spells these names out, so a change of the naming scheme has to be
        // carried over there.
        EXPECT_EQ(stores.node->GetLayerName(), std::string("t_triNode_vel"));
        EXPECT_EQ(stores.arc->GetLayerName(), std::string("t_triArc_vel"));
        EXPECT_EQ(stores.triangle->GetLayerName(), std::string("t_triNetPolygon_vel"));
        DelaunayTopology read;
        ASSERT_TRUE(DataStoreDelaTopo::triTopologyImport(&read, stores.node, stores.arc, stores.triangle))
            << DataStoreDelaTopo::lastError();
        expectSameTriangulation(*original, read);
        // Lists are text in a database too, not BLOBs.
        for (const Variant& value : column(stores.triangle, "VL_ARCLIST"))
            EXPECT_EQ(value.type(), DataType_String);
        for (const Variant& value : column(stores.node, "VL_ARCLIST"))
            EXPECT_EQ(value.type(), DataType_String);
    }
}

// The writer reuses its lines and polygons from block to block: every stored
// edge and triangle must still carry its own corners, over more than one
// block, and a triangle without three corners none.
TEST_F(DataStoreDelaTopoTest, StoredGeometriesAreEachEntitysOwnAcrossBlocks)
{
    // With 700 points the count is 1398 - h, so the bound of 1100 holds as long as fewer than 298
    // points lie on the hull.
    const std::unique_ptr<DelaunayTopology> topology = scattered(700);
    ASSERT_GT(topology->getTriTopoPolygonSize(), 1100u);
    // An incomplete triangle in the middle of a block.
    TriTopoPolygon* incomplete = TriTopoPolygon::create();
    topology->addTriTopoPolygonDirectly(incomplete);
    // A complete triangle follows the incomplete one and borrows the three edges of triangle 0. It
    // shows that a record without a geometry does not disturb the next: its polygon must again
    // have the corners of triangle 0.
    TriTopoPolygon* last = TriTopoPolygon::create();
    last->addArc(topology->getTriTopoPolygon(0)->getArc(0));
    last->addArc(topology->getTriTopoPolygon(0)->getArc(1));
    last->addArc(topology->getTriTopoPolygon(0)->getArc(2));
    topology->addTriTopoPolygonDirectly(last);
    Stores stores;
    ASSERT_TRUE(createSqlite(stores));
    ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(topology.get(), stores.node, stores.arc, stores.triangle))
        << DataStoreDelaTopo::lastError();

    // Stored order has to equal list order, so i serves both as record number and as position. The
    // assertion inside the loop catches surplus records, the check after it missing ones.
    std::size_t i = 0;
    stores.triangle->ResetReading();
    while (Feature* feature = stores.triangle->GetNextFeature()) {
        ASSERT_LT(i, topology->getTriTopoPolygonSize());
        // The expected polygon is made anew for each triangle and goes back through the factory
        // that the library uses for its geometries, hence the custom deleter. The pointer is null
        // for a triangle without three corners, which is the case tested first below.
        const std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)> expected(
            topology->getTriTopoPolygon(i)->toPolygon(), &Geometries::GeometryFactory::destoryGeometry);
        const Geometries::Geometry* stored = feature->GetGeometry();
        if (!expected) {
            EXPECT_EQ(stored, nullptr) << "triangle " << i;
        } else {
            ASSERT_NE(stored, nullptr) << "triangle " << i;
            ASSERT_EQ(stored->getGeometryType(), Geometries::GeometryType_Polygon);
            const auto& got = static_cast<const Geometries::Polygon*>(stored)->getExteriorRing()->getPoints();
            const auto& want = expected->getExteriorRing()->getPoints();
            // The sizes must agree before the corners are compared, because the loop indexes both
            // lists with the length of the expected one.
            ASSERT_EQ(got.size(), want.size()) << "triangle " << i;
            for (std::size_t k = 0; k < want.size(); ++k)
                EXPECT_TRUE(got[k] == want[k]) << "triangle " << i << " corner " << k;
        }
        Feature::DestroyFeature(feature);
        ++i;
    }
    EXPECT_EQ(i, topology->getTriTopoPolygonSize());

    i = 0;
    stores.arc->ResetReading();
    while (Feature* feature = stores.arc->GetNextFeature()) {
        ASSERT_LT(i, topology->getTriTopoArcSize());
        const TriTopoArc* arc = topology->getTriTopoArc(i);
        const Geometries::Geometry* stored = feature->GetGeometry();
        ASSERT_NE(stored, nullptr);
        const auto& got = static_cast<const Geometries::LineString*>(stored)->getPoints();
        ASSERT_EQ(got.size(), 2u) << "edge " << i;
        // The order of the two points counts: the stored line has to run from the start node to
        // the end node. The size assertion above makes got[1] valid.
        EXPECT_TRUE(got[0] == arc->getStartNode()->getPoint() && got[1] == arc->getEndNode()->getPoint())
            << "edge " << i;
        Feature::DestroyFeature(feature);
        ++i;
    }
    EXPECT_EQ(i, topology->getTriTopoArcSize());
}

TEST_F(DataStoreDelaTopoTest, EdgeWithBothEndsAtOneNodeIsListedOnceThere)
{
    DelaunayTopology topology;
    TriTopoNode* a = TriTopoNode::create();
    TriTopoNode* b = TriTopoNode::create();
    a->setPoint(Geometries::Point(0, 0));
    b->setPoint(Geometries::Point(5, 0));
    // An edge that starts and ends at the same node touches it twice. A writer that adds the edge
    // once for each end would list it twice.
    TriTopoArc* loop = TriTopoArc::create();
    loop->setStartNode(a);
    loop->setEndNode(a);
    TriTopoArc* edge = TriTopoArc::create();
    edge->setStartNode(a);
    edge->setEndNode(b);
    // The order of these calls sets the positions that end up in the lists: a is node 0 and b node
    // 1, the loop is edge 0 and the other edge is edge 1.
    topology.addTriTopoNodeDirectly(a);
    topology.addTriTopoNodeDirectly(b);
    topology.addTriTopoArcDirectly(loop);
    topology.addTriTopoArcDirectly(edge);
    Stores stores;
    ASSERT_TRUE(createSqlite(stores));
    ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(&topology, stores.node, stores.arc, stores.triangle));
    // Node a touches the loop and the edge, so its list is "0,1" and not "0,0,1"; node b touches
    // only edge 1.
    const std::vector<Variant> lists = column(stores.node, "VL_ARCLIST");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_STREQ(lists[0].toString(), "0,1");
    EXPECT_STREQ(lists[1].toString(), "1");
}

TEST_F(DataStoreDelaTopoTest, OnlyTheExactTextTrueIsASetFlag)
{
    // The cases differ from "true" in letter case, in a trailing space, in being a number or in
    // being empty. All the false ones must still import, as an unknown flag text counts as not set
    // and is no error.
    const std::vector<std::pair<const char*, bool> > flags = {
        {"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"true ", false}, {"", false}};
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.first);
        // Each pass creates the same layers at the same path, so the file of the previous pass has
        // to go first. That pass's Stores is already destroyed by then, which matters on platforms
        // that refuse to remove an open file.
        std::filesystem::remove(database());
        Stores stores;
        writeTriangleByHand(stores, {}, flag.first);
        DelaunayTopology read;
        ASSERT_TRUE(DataStoreDelaTopo::triTopologyImport(&read, stores.node, stores.arc, stores.triangle))
            << DataStoreDelaTopo::lastError();
        ASSERT_EQ(read.getTriTopoPolygonSize(), 1u);
        EXPECT_EQ(read.getTriTopoPolygon(0)->getFlag(), flag.second);
        EXPECT_EQ(read.getTriTopoPolygon(0)->getType(), 3);
        EXPECT_EQ(read.getTriTopoPolygon(0)->getArcsSize(), 3u);
        // The neighbour list was never written: an empty list.
        EXPECT_EQ(read.getTriTopoPolygon(0)->getNeighborPolygonSize(), 0u);
    }
}

// A UTF-8 database store is read straight from its tables, any other one
// feature by feature: cells another writer may leave (NULL, text in a
// number column, a real type, a number past 32 bits, a flag stored as a
// number, a bad list, node points in every form a geometry blob may take)
// read the same either way, failures included.
TEST_F(DataStoreDelaTopoTest, DatabaseCellsReadTheSameFromTablesAsFromFeatures)
{
    struct Case {
        const char* sql;
        bool ok;
    };
    // The flag says whether the import must succeed; the values read are not spelled out, only
    // required to agree between both ways of reading. For the wide number, 4294967298 is 2^32 + 2,
    // so its low 32 bits give 2 and still name a node. Capped at the largest 32-bit number it
    // would name none, and the import would fail. In the fourth case 2.5 is a number, but its text
    // is no list of whole numbers.
    const Case cases[] = {
        {"UPDATE t_triArc_vel SET VL_FEAID = NULL, VL_TOPOAT = NULL, VL_TOPOTY = 2.75 WHERE VL_TOPOID = 2", true},
        {"UPDATE t_triArc_vel SET VL_FEAID = '7abc', VL_TOPOAT = 'x', VL_SNID = 4294967298 WHERE VL_TOPOID = 2", true},
        {"UPDATE t_triNetPolygon_vel SET VL_NPID = NULL, VL_TOPOFG = 1, VL_TOPOTY = NULL", true},
        {"UPDATE t_triNetPolygon_vel SET VL_NODELST = 2.5", false},
        {"UPDATE t_triNetPolygon_vel SET VL_ARCLIST = '0,1,x'", false},
        {"UPDATE t_triNode_vel SET VL_NEAID = NULL, VL_TOPOAT = 'x' WHERE VL_TOPOID = 1", true},
        {"UPDATE t_triNode_vel SET VL_NEAID = 4294967299, VL_TOPOAT = 7 WHERE VL_TOPOID = 1", true},
        {"UPDATE t_triNode_vel SET VL_ARCLIST = '0,z' WHERE VL_TOPOID = 2", false},
        // (1.5, -2.25) as the library writes it, then with big-endian
        // numbers, with an envelope, with a z; a line's type; no geometry.
        {"UPDATE t_triNode_vel SET GEOMETRY = X'47500001000000000101000000000000000000F83F00000000000002C0' "
         "WHERE VL_TOPOID = 1",
         true},
        {"UPDATE t_triNode_vel SET GEOMETRY = X'475000000000000000000000013FF8000000000000C002000000000000' "
         "WHERE VL_TOPOID = 1",
         true},
        {"UPDATE t_triNode_vel SET GEOMETRY = X'4750000300000000000000000000F83F000000000000F83F00000000000002C0"
         "00000000000002C00101000000000000000000F83F00000000000002C0' WHERE VL_TOPOID = 1",
         true},
        {"UPDATE t_triNode_vel SET GEOMETRY = X'475000010000000001E9030000000000000000F83F00000000000002C0"
         "0000000000000840' WHERE VL_TOPOID = 1",
         true},
        {"UPDATE t_triNode_vel SET GEOMETRY = X'47500001000000000102000000000000000000F83F00000000000002C0' "
         "WHERE VL_TOPOID = 1",
         false},
        {"UPDATE t_triNode_vel SET GEOMETRY = NULL WHERE VL_TOPOID = 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::filesystem::remove(database());
        {
            // The change is made and the connection closed within this block, so both reads below
            // open a file that already contains it.
            Stores stores;
            writeTriangleByHand(stores, {}, "true");
            // The three tables share one database file, so the connection of the edge layer can
            // change the node and triangle tables as well. The cast gives access to Execute with
            // plain SQL.
            auto* connection = dynamic_cast<StoreCore::DBConnection*>(stores.arc->GetConnection());
            ASSERT_NE(connection, nullptr);
            // A geometry change counts the spatial index rows it changes too.
            ASSERT_GE(connection->Execute(c.sql), 1);
        }
        DelaunayTopology read[2];
        std::string failure[2];
        // The encoding selects the way of reading: UTF-8 takes the tables directly, ASCII goes
        // feature by feature. The cells hold nothing but ASCII text, so the encoding itself cannot
        // make the results differ.
        const Encoding encodings[2] = {Encoding_UTF8, Encoding_ASCII};
        for (int k = 0; k < 2; ++k) {
            Stores stores;
            ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                                      encodings[k], false, false, stores.node,
                                                                      stores.arc, stores.triangle));
            EXPECT_EQ(DataStoreDelaTopo::triTopologyImport(&read[k], stores.node, stores.arc, stores.triangle), c.ok)
                << DataStoreDelaTopo::lastError();
            // The text is copied at once, because the next import may replace the last error.
            failure[k] = DataStoreDelaTopo::lastError();
        }
        // This covers accepted cases too: after a success both ways must leave the same error text
        // behind.
        EXPECT_EQ(failure[0], failure[1]);
        if (c.ok)
            expectSameTriangulation(read[0], read[1]);
    }
}

// Layers on connections of their own are read side by side and a large
// triangulation is linked in ranges on several threads; one shared
// connection reads the layers in order. Large edge and triangle tables are
// read in parts side by side (four and three here). All must give the
// triangulation written, and a failing read the reason of the first layer
// that fails, naming the failing record as counted from the first of its
// layer.
TEST_F(DataStoreDelaTopoTest, LayersReadSideBySideGiveWhatAnInOrderReadGives)
{
    // For 34000 points the count is 67998 - h. The assertion asks for more than 66536, so that the
    // triangle 1000 before the end still lies beyond position 65536, in the last part of the
    // table. With 67970 triangles, for example, the damaged one would be 66970.
    const std::unique_ptr<DelaunayTopology> original = scattered(34000);
    ASSERT_GT(original->getTriTopoPolygonSize(), 65536u + 1000u);
    const std::size_t lateTriangle = original->getTriTopoPolygonSize() - 1000;
    {
        Stores stores;
        ASSERT_TRUE(createSqlite(stores));
        ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(original.get(), stores.node, stores.arc, stores.triangle))
            << DataStoreDelaTopo::lastError();
    }
    // Opens, reads and closes in one call, so the triangulation has to stay usable after its
    // stores are gone. The opening is checked with EXPECT because an ASSERT cannot be used in a
    // function that returns a value. The error text is copied before the stores are released.
    auto import = [&](bool shared, DelaunayTopology& read, std::string& failure) {
        Stores stores;
        EXPECT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                                  Encoding_UTF8, false, shared, stores.node,
                                                                  stores.arc, stores.triangle));
        const bool ok = DataStoreDelaTopo::triTopologyImport(&read, stores.node, stores.arc, stores.triangle);
        failure = DataStoreDelaTopo::lastError();
        return ok;
    };
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "one connection" : "a connection per layer");
        DelaunayTopology read;
        std::string failure;
        ASSERT_TRUE(import(shared, read, failure)) << failure;
        expectSameTriangulation(*original, read);
    }

    // A bad list in the last part of the triangle layer, then also in its
    // first part, then in the node layer too.
    const std::string lateDamage = "UPDATE t_triNetPolygon_vel SET VL_NPID = '1,y' WHERE VL_TOPOID = "
        + std::to_string(lateTriangle);
    // The damage adds up, as the database is not rebuilt between rounds. Round 1 has two bad
    // triangle records and must name the earlier one; round 2 adds a bad node and must name that,
    // since the node layer comes first although the triangle layer is still damaged.
    const std::string damage[] = {lateDamage, "UPDATE t_triNetPolygon_vel SET VL_NPID = '1,y' WHERE VL_TOPOID = 5",
                                  "UPDATE t_triNode_vel SET VL_ARCLIST = '0,x' WHERE VL_TOPOID = 7"};
    // Records count from 1 while VL_TOPOID counts from 0, hence 5 becomes record 6 and 7 becomes
    // record 8. The late triangle must be numbered from the start of the table, not from the start
    // of the part that read it.
    const std::string failing[] = {
        "t_triNetPolygon_vel: record " + std::to_string(lateTriangle + 1)
            + ", field VL_NPID holds \"1,y\", not a list of whole decimal numbers",
        "t_triNetPolygon_vel: record 6, field VL_NPID holds \"1,y\", not a list of whole decimal numbers",
        "t_triNode_vel: record 8, field VL_ARCLIST holds \"0,x\", not a list of whole decimal numbers"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(damage[k]);
        {
            // Opened with update access, unlike the reads, and closed again before the damaged
            // file is imported. Exactly one row may change, which confirms that VL_TOPOID names a
            // single record.
            Stores stores;
            ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                                      Encoding_UTF8, true, false, stores.node,
                                                                      stores.arc, stores.triangle));
            auto* connection = dynamic_cast<StoreCore::DBConnection*>(stores.arc->GetConnection());
            ASSERT_NE(connection, nullptr);
            ASSERT_EQ(connection->Execute(damage[k].c_str()), 1);
        }
        std::string failure[2];
        for (const bool shared : {false, true}) {
            // Each attempt starts with an empty triangulation that must still be empty afterwards,
            // even though other layers or parts may have been read without trouble.
            DelaunayTopology read;
            EXPECT_FALSE(import(shared, read, failure[shared ? 1 : 0]));
            EXPECT_EQ(read.getTriTopoNodeSize(), 0u);
            EXPECT_EQ(read.getTriTopoPolygonSize(), 0u);
        }
        EXPECT_EQ(failure[0], failing[k]);
        EXPECT_EQ(failure[1], failing[k]);
    }
}

// A damaged file that breaks the read of a large table off in its last
// part (read through a connection of its own) fails the import with the
// reason of that table, counted from its first row, as a read of the whole
// table gives it; never as a shorter layer read whole.
TEST_F(DataStoreDelaTopoTest, TableBrokenOffInItsLaterHalfFailsWithItsReason)
{
    const std::unique_ptr<DelaunayTopology> original = scattered(34000);
    ASSERT_GT(original->getTriTopoPolygonSize(), 65536u);
    long pageSize = 0, root = 0;
    {
        Stores stores;
        ASSERT_TRUE(createSqlite(stores));
        ASSERT_TRUE(DataStoreDelaTopo::triTopologyExport(original.get(), stores.node, stores.arc, stores.triangle))
            << DataStoreDelaTopo::lastError();
        auto* connection = dynamic_cast<StoreCore::DBConnection*>(stores.triangle->GetConnection());
        ASSERT_NE(connection, nullptr);
        // Runs a query for a single number and returns 0 if there is no row. Columns count from 1
        // here. The rows are disposed of before the statement they came from.
        auto number = [connection](const char* sql) {
            StoreCore::PrepareStatement* statement = connection->CreatePrepareStatement(sql);
            StoreCore::ResultSet* rows = statement != nullptr ? statement->ExecuteQuery() : nullptr;
            Variant value;
            if (rows != nullptr && rows->Next())
                rows->GetValue(1, value);
            if (rows != nullptr)
                rows->Dispose();
            if (statement != nullptr)
                statement->Dispose();
            return value.type() == StoreCore::DataType_Invalid ? 0L : static_cast<long>(value.toInt64());
        };
        pageSize = number("PRAGMA page_size");
        // SQLite numbers its pages from 1, so page n starts at byte (n - 1) * pageSize. Page 1
        // holds the schema table, so the root found here is another page and has no file header in
        // front of its page header.
        root = number("SELECT rootpage FROM sqlite_master WHERE name = 't_triNetPolygon_vel'");
    }
    // The table's root is an interior page: its child three quarters along
    // gets a page type no page has.
    std::FILE* file = std::fopen(database().c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> page(static_cast<std::size_t>(pageSize));
    ASSERT_EQ(std::fseek(file, (root - 1) * pageSize, SEEK_SET), 0);
    ASSERT_EQ(std::fread(page.data(), 1, page.size(), file), page.size());
    // Type 0x05 marks an interior page of a table. If the table were small enough to fit one leaf
    // page, the offsets used below would mean something else, so the test stops here.
    ASSERT_EQ(page[0], 0x05);
    // The two bytes are joined with the high one first, as SQLite stores its numbers. At least
    // four cells are needed for the chosen child to lie well past the middle.
    const int cells = page[3] << 8 | page[4];
    ASSERT_GE(cells, 4);
    // The cell offsets start after the 12-byte header and take two bytes each. With 8 cells the
    // index is 3 * 8 / 4 = 6 and the entry is at 12 + 12 = 24. With the minimum of 4 cells the
    // index is 3, so three of the five children come before the damage.
    const int at = 12 + 2 * (3 * cells / 4);
    const int cell = page[at] << 8 | page[at + 1];
    // An interior cell begins with the number of its child page in four bytes. The cast widens the
    // top byte before it is shifted by 24.
    const long child = static_cast<long>(page[cell]) << 24 | page[cell + 1] << 16 | page[cell + 2] << 8 | page[cell + 3];
    const unsigned char bad = 0x00;
    // Moves to the first byte of the child page, where its type is kept. The seek is needed for a
    // second reason: C requires a positioning call between reading and writing on the same stream.
    ASSERT_EQ(std::fseek(file, (child - 1) * pageSize, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(&bad, 1, 1, file), 1u);
    // Closing flushes the changed byte, so it has to happen before the import opens the database.
    std::fclose(file);

    Stores stores;
    ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                              Encoding_UTF8, false, false, stores.node, stores.arc,
                                                              stores.triangle));
    DelaunayTopology read;
    EXPECT_FALSE(DataStoreDelaTopo::triTopologyImport(&read, stores.node, stores.arc, stores.triangle));
    const std::string failure = DataStoreDelaTopo::lastError();
    // A result of 0 from rfind with start 0 means that the text begins with this prefix. The row
    // count follows the prefix directly, which lets atol read it below.
    EXPECT_EQ(failure.rfind("t_triNetPolygon_vel: after record ", 0), 0u) << failure;
    // The rows before the damage are past the first half.
    const long before = std::atol(failure.c_str() + std::strlen("t_triNetPolygon_vel: after record "));
    // The number has to count from the first row of the table. Counted from the start of the last
    // of three parts, it would stay below half of the triangles.
    EXPECT_GT(static_cast<std::size_t>(before), original->getTriTopoPolygonSize() / 2) << failure;
    EXPECT_NE(failure.find("stopped"), std::string::npos) << failure;
    EXPECT_EQ(read.getTriTopoPolygonSize(), 0u);
}

TEST_F(DataStoreDelaTopoTest, PositionNamingNoEntityFailsAndLeavesTheTriangulationAsItWas)
{
    // The valid nodes are 0 to 2 and the only triangle is 0. So 3 and 1 are each one past the end,
    // -1 is no node although it is allowed for a missing triangle, and -2 lies below even that
    // mark.
    const std::vector<std::pair<const char*, Variant> > bad[] = {
        {{"VL_SNID", Variant(3)}}, {{"VL_ENID", Variant(-1)}}, {{"VL_LPID", Variant(1)}}, {{"VL_RPID", Variant(-2)}}};
    for (const auto& change : bad) {
        SCOPED_TRACE(change[0].first);
        std::filesystem::remove(database());
        Stores stores;
        writeTriangleByHand(stores, change, "true");
        // The target is filled beforehand, since an empty one could not show whether a failed
        // import had cleared it. Only the three counts are compared.
        std::unique_ptr<DelaunayTopology> topology = scattered(8);
        const auto nodes = topology->getTriTopoNodeSize(), arcs = topology->getTriTopoArcSize(),
                   triangles = topology->getTriTopoPolygonSize();
        EXPECT_FALSE(DataStoreDelaTopo::triTopologyImport(topology.get(), stores.node, stores.arc, stores.triangle));
        EXPECT_NE(std::string(DataStoreDelaTopo::lastError()), "");
        EXPECT_EQ(topology->getTriTopoNodeSize(), nodes);
        EXPECT_EQ(topology->getTriTopoArcSize(), arcs);
        EXPECT_EQ(topology->getTriTopoPolygonSize(), triangles);
    }
}

TEST_F(DataStoreDelaTopoTest, StoresWithoutUpdateAccessAreNotWritten)
{
    {
        // This Stores ends with the block, which leaves three empty layers on disk to be opened
        // again without update access.
        Stores created;
        ASSERT_TRUE(createSqlite(created));
    }
    Stores stores;
    ASSERT_TRUE(DataStoreDelaTopo::importTriTopologyDataStore(database().c_str(), "t", DatastoreType_Sqlite,
                                                              Encoding_UTF8, false, false, stores.node, stores.arc,
                                                              stores.triangle));
    const std::unique_ptr<DelaunayTopology> topology = scattered(10);
    // The result is ignored on purpose: the test only fixes that nothing is written. Without any
    // store at all, in the last line, the export must report failure.
    DataStoreDelaTopo::triTopologyExport(topology.get(), stores.node, stores.arc, stores.triangle);
    EXPECT_EQ(countOf(stores.node), 0);
    EXPECT_EQ(countOf(stores.arc), 0);
    EXPECT_EQ(countOf(stores.triangle), 0);
    EXPECT_FALSE(DataStoreDelaTopo::triTopologyExport(topology.get(), nullptr, nullptr, nullptr));
}

TEST_F(DataStoreDelaTopoTest, OpeningFailsUnlessAllThreeLayersOpen)
{
    // A database whose triangle table is missing: its connection is made,
    // its store is not.
    {
        // One schema serves for both tables, as their fields do not matter here: opening has to
        // fail because of the table that does not exist.
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_Point));
        ASSERT_NE(sqliteLayer("t_triNode_vel", schema.get(), "", SpatialReferenceType_Uknown, false), nullptr);
        ASSERT_NE(sqliteLayer("t_triArc_vel", schema.get(), "", SpatialReferenceType_Uknown, false), nullptr);
        Stores stores;
        EXPECT_FALSE(DataStoreDelaTopo::importTriTopologyDataStore((m_folder + "/data.sqlite").c_str(), "t",
                                                                   DatastoreType_Sqlite, Encoding_UTF8, false, false,
                                                                   stores.node, stores.arc, stores.triangle));
        // The node and edge tables exist, yet their pointers must be null as well. A caller gets
        // three stores or none and never has to release some of them after a failure.
        EXPECT_EQ(stores.node, nullptr);
        EXPECT_EQ(stores.arc, nullptr);
        EXPECT_EQ(stores.triangle, nullptr);
    }
    if (!m_haveShapefiles)
        return;
    // A shapefile folder whose triangle files are gone: no connection.
    {
        Stores stores;
        ASSERT_TRUE(DataStoreDelaTopo::createTriTopologyDataStore(shapefile().c_str(), "t", DatastoreType_SHP,
                                                                  Encoding_ASCII, true, false, "",
                                                                  SpatialReferenceType_Uknown, stores.node, stores.arc,
                                                                  stores.triangle));
    }
    // Removing a file that does not exist is no error, so the list may name extensions that the
    // provider did not write for this layer.
    for (const char* extension : {".shp", ".shx", ".dbf", ".rsi", ".prj"})
        std::filesystem::remove(m_folder + "/t_triNetPolygon_vel" + extension);
    Stores stores;
    EXPECT_FALSE(DataStoreDelaTopo::importTriTopologyDataStore(shapefile().c_str(), "t", DatastoreType_SHP,
                                                               Encoding_ASCII, false, false, stores.node, stores.arc,
                                                               stores.triangle));
    EXPECT_EQ(stores.node, nullptr);
    EXPECT_EQ(stores.triangle, nullptr);
}

TEST_F(DataStoreDelaTopoTest, CreationFailsUnlessAllThreeLayersAreMade)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // A folder in the place of the triangle layer's file.
    std::filesystem::create_directory(m_folder + "/t_triNetPolygon_vel.shp");
    // The obstacle is in the way of the triangle layer, while nothing blocks the other two. They
    // must not be handed out either when the third cannot be made.
    Stores stores;
    EXPECT_FALSE(DataStoreDelaTopo::createTriTopologyDataStore(shapefile().c_str(), "t", DatastoreType_SHP,
                                                               Encoding_ASCII, true, false, "",
                                                               SpatialReferenceType_Uknown, stores.node, stores.arc,
                                                               stores.triangle));
    EXPECT_EQ(stores.node, nullptr);
    EXPECT_EQ(stores.arc, nullptr);
    EXPECT_EQ(stores.triangle, nullptr);
    // The reason has to name the layer that failed, so that it can be told from the two that had
    // no obstacle.
    EXPECT_NE(std::string(DataStoreDelaTopo::lastError()).find("t_triNetPolygon_vel"), std::string::npos);
}

TEST_F(DataStoreDelaTopoTest, ListLongerThanAShapefileTextColumnFailsBeforeWriting)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "no shapefile provider";
    // A hub with 100 edges: its edge list "0,1,...,99" has 289 characters.
    DelaunayTopology topology;
    // The hub is added first and is node 0, so the end of edge i is node i + 1. Every edge starts
    // at the hub, which puts all 100 positions into its list.
    TriTopoNode* hub = TriTopoNode::create();
    topology.addTriTopoNodeDirectly(hub);
    for (int i = 0; i < 100; ++i) {
        TriTopoNode* end = TriTopoNode::create();
        end->setPoint(Geometries::Point(i + 1, 1));
        topology.addTriTopoNodeDirectly(end);
        TriTopoArc* arc = TriTopoArc::create();
        arc->setStartNode(hub);
        arc->setEndNode(end);
        topology.addTriTopoArcDirectly(arc);
    }
    Stores stores;
    ASSERT_TRUE(DataStoreDelaTopo::createTriTopologyDataStore(shapefile().c_str(), "t", DatastoreType_SHP,
                                                              Encoding_ASCII, true, false, "",
                                                              SpatialReferenceType_Uknown, stores.node, stores.arc,
                                                              stores.triangle));
    // The list needs 10 one-digit and 90 two-digit numbers plus 99 commas: 10 + 180 + 99 = 289
    // characters, more than the 254 named in the message. The counts below show that the lengths
    // are checked before the first record is written, so no half-filled layers remain.
    EXPECT_FALSE(DataStoreDelaTopo::triTopologyExport(&topology, stores.node, stores.arc, stores.triangle));
    EXPECT_NE(std::string(DataStoreDelaTopo::lastError()).find("254"), std::string::npos)
        << DataStoreDelaTopo::lastError();
    EXPECT_EQ(countOf(stores.node), 0);
    EXPECT_EQ(countOf(stores.arc), 0);
    // The same list fits a database.
    Stores database;
    // The local variable hides the fixture's database() for the rest of this test; createSqlite
    // still uses the method for its path.
    ASSERT_TRUE(createSqlite(database));
    EXPECT_TRUE(DataStoreDelaTopo::triTopologyExport(&topology, database.node, database.arc, database.triangle));
    // One hub and 100 ends make 101 nodes.
    EXPECT_EQ(countOf(database.node), 101);
}

} // namespace TopologyStoreTests
