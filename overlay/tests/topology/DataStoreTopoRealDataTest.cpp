// The store-level topology facade over the Liechtenstein roads: the split
// pieces keep their road's attributes and length, and the roads rebuilt from
// a cleaned topology come back once each with their own attributes.

#include "StoreTopoTestSupport.h"

#include <OverlayOps/DataStoreSetup.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <set>

namespace OverlayOpsTests {

namespace {

// A road, or a piece of one, taken out of its store. It owns its geometry and so outlives the
// feature it was read from.
struct Road {
    std::string osmId;
    std::string name;
    GeometryPtr geometry;
};

// Reads from the start and rewinds afterwards, so the store can be read or joined again. It serves
// for the source roads and for the outputs, which have the same fields.
std::vector<Road> readRoads(DataStore* store)
{
    std::vector<Road> roads;
    const int osmId = store->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int name = store->GetFeatureSchema()->GetFieldIndex("name");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        Geometries::Geometry* geometry = feature->GetGeometry();
        // The geometry is cloned because the feature is destroyed right after. A feature without
        // geometry is kept with a null one, so the number of roads still equals the number of
        // features.
        roads.push_back(Road{textOf(feature, osmId), textOf(feature, name),
                             GeometryPtr(geometry != nullptr ? geometry->clone() : nullptr)});
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return roads;
}

// The osm ids of the roads that run along another road for a stretch.
std::set<std::string> roadsSharingAStretch(const std::vector<Road>& roads)
{
    std::set<std::string> sharing;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        if (!roads[i].geometry)
            continue;
        const Geometries::Envelope a = roads[i].geometry->getEnvelope();
        // Starts behind i, so each pair is looked at once; the relation is the same in both
        // directions and both ids are entered below.
        for (std::size_t j = i + 1; j < roads.size(); ++j) {
            if (!roads[j].geometry)
                continue;
            const Geometries::Envelope b = roads[j].geometry->getEnvelope();
            // A cheap test that spares the costly relate for pairs lying apart. Envelopes that
            // merely touch pass it, since their roads may still share a stretch along the edge.
            if (b.getMinX() > a.getMaxX() || b.getMaxX() < a.getMinX() || b.getMinY() > a.getMaxY() ||
                b.getMaxY() < a.getMinY())
                continue;
            // The first place of the pattern is the dimension in which the two interiors meet. It
            // must be 1, a line; roads that simply cross meet in a point, dimension 0, and don't
            // match.
            if (GeosBridge::GeometryAlgo::relatePattern(roads[i].geometry.get(), roads[j].geometry.get(),
                                                        "1********") == 1) {
                sharing.insert(roads[i].osmId);
                sharing.insert(roads[j].osmId);
            }
        }
    }
    return sharing;
}

} // namespace

class StoreTopoRoadsTest : public SpatialCheckTest {
protected:
    void SetUp() override
    {
        SpatialCheckTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_roads = sharedLayer("liechtenstein/roads");
        // Without the data the tests are skipped, not failed. The test bodies can then rely on
        // m_roads being set.
        if (m_roads == nullptr)
            GTEST_SKIP() << "the Liechtenstein roads are missing";
    }

    // An empty shapefile layer with the roads' fields.
    DataStore* emptyLikeRoads(const char* title)
    {
        const std::string path = m_folder + "/" + title + ".shp";
        // Takes the schema of the roads, so the outputs have osm_id, name and highway under the
        // same names as the source.
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, path.c_str(), title, m_roads->GetFeatureSchema(), "", SpatialReferenceType_Uknown,
            true, false);
        // A failed creation is returned as null and left out of the list; the tests assert on the
        // result.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    DataStore* m_roads = nullptr;
};

TEST_F(StoreTopoRoadsTest, SplitPiecesCarryTheirRoadAndAddUpToItsLength)
{
    DataStore* out = emptyLikeRoads("pieces");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(DataStoreTopo::topoSplitLine(m_roads, out));

    const std::vector<Road> roads = readRoads(m_roads);
    // Points into the vector above, which is const and stays in scope, so the pointers remain
    // valid.
    std::map<std::string, const Road*> byId;
    for (const Road& road : roads)
        byId[road.osmId] = &road;
    // A repeated id would overwrite its entry and add the pieces of two roads together, so the
    // checks below make sense only if ids are unique.
    ASSERT_EQ(byId.size(), roads.size()) << "osm ids are expected to be unique";
    const std::set<std::string> sharing = roadsSharingAStretch(roads);

    std::map<std::string, double> pieceLength;
    const std::vector<Road> pieces = readRoads(out);
    ASSERT_GE(pieces.size(), roads.size());
    std::size_t offRoad = 0;
    for (const Road& piece : pieces) {
        auto found = byId.find(piece.osmId);
        ASSERT_NE(found, byId.end()) << piece.osmId;
        EXPECT_EQ(piece.name, found->second->name) << piece.osmId;
        // Adds up all pieces with the same id, since a road cut at crossings comes back as several
        // features.
        pieceLength[piece.osmId] += lineLength(piece.geometry.get());
        // Within a millimetre of the road (coordinates in metres).
        GeometryPtr near(GeosBridge::GeometryAlgo::buffer(found->second->geometry.get(), 1e-3));
        // The road is widened a little because a computed crossing point is rounded and seldom
        // lies exactly on the original line.
        if (!GeosBridge::GeometryAlgo::covers(near.get(), piece.geometry.get()))
            ++offRoad;
    }
    EXPECT_EQ(offRoad, 0u);
    std::size_t checked = 0;
    for (const Road& road : roads) {
        // Where two roads run together, the common stretch may not be credited to both of them, so
        // the sum of the pieces is compared only for roads that share none.
        if (sharing.count(road.osmId) != 0)
            continue;
        const double length = lineLength(road.geometry.get());
        // The tolerance grows with the length: a road of 500 m may be off by 5e-7 m. A road
        // without any piece reads as 0 and fails here.
        EXPECT_NEAR(pieceLength[road.osmId], length, 1e-9 * length) << road.osmId;
        ++checked;
    }
    // Guards against a test that passes because nearly every road was left out as sharing a
    // stretch.
    EXPECT_GT(checked, roads.size() / 2);
}

TEST_F(StoreTopoRoadsTest, LinkLinesGivesOneFeaturePerRoadWithItsAttributes)
{
    TopologyPtr topology = newTopology();
    StoreCoreVectorT<DataStore*> stores;
    stores.push_back(m_roads);
    ASSERT_TRUE(DataStoreTopo::buildTopologyData(topology.get(), stores, StoreCoreVectorT<double>(5, 1e-9),
                                                 StoreCoreVectorT<char>(9, 1), true));
    // The feature ids that still own at least one arc after the build. These are the roads that
    // can be rebuilt, so the expectation comes from the topology and not from the full list of
    // roads.
    std::set<int> withArc;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // The roads are the only store given to the build, so their layer id is 0.
        if (arc->getLayerID() == 0)
            withArc.insert(arc->getID());
        // The list holds pairs of layer id and feature id: from {0, 17, 0, 42} the ids 17 and 42
        // are taken. Roads lying on top of each other share one arc, and without this step those
        // recorded only as common owners would be missed.
        for (std::size_t i = 0; i + 1 < arc->getCommonFIDs().size(); i += 2)
            if (arc->getCommonFIDs()[i] == 0)
                withArc.insert(arc->getCommonFIDs()[i + 1]);
    }
    ASSERT_FALSE(withArc.empty());

    DataStore* out = emptyLikeRoads("rebuilt");
    ASSERT_NE(out, nullptr);
    // The 0 is the layer id again and must belong to the store passed next to it, which supplies
    // the attributes.
    ASSERT_TRUE(DataStoreTopo::topologyLinkLines(topology.get(), 0, m_roads, out));

    std::map<std::string, std::string> nameOf;
    std::set<std::string> expected;
    {
        const int osmId = m_roads->GetFeatureSchema()->GetFieldIndex("osm_id");
        const int name = m_roads->GetFeatureSchema()->GetFieldIndex("name");
        for (int fid : withArc) {
            FeatureHolderForTest feature(m_roads->GetFeature(fid));
            // Stops at an id without a feature, before its fields are read.
            ASSERT_TRUE(feature) << fid;
            expected.insert(textOf(feature.get(), osmId));
            nameOf[textOf(feature.get(), osmId)] = textOf(feature.get(), name);
        }
    }
    const std::vector<Road> rebuilt = readRoads(out);
    // With the check for repeats below, equal counts mean one feature for each road that has an
    // arc.
    EXPECT_EQ(rebuilt.size(), withArc.size());
    std::set<std::string> got;
    for (const Road& road : rebuilt) {
        // insert reports false for an id that is already there, which catches a road written in
        // two parts.
        EXPECT_TRUE(got.insert(road.osmId).second) << "written twice: " << road.osmId;
        EXPECT_EQ(road.name, nameOf[road.osmId]) << road.osmId;
        EXPECT_GT(lineLength(road.geometry.get()), 0.0) << road.osmId;
    }
    // Compares in both directions: no road with an arc is missing, and none without one has been
    // added.
    EXPECT_EQ(got, expected);
}


// The plain join and the named-line join by highway class and name: fewer
// features, each carrying the class and name of a member, covering the
// roads exactly.
TEST_F(StoreTopoRoadsTest, LinkJoinsRoadsWithoutLosingAnyStretch)
{
    const int highway = m_roads->GetFeatureSchema()->GetFieldIndex("highway");
    const int name = m_roads->GetFeatureSchema()->GetFieldIndex("name");
    // Class and name are kept as a pair, so an output that mixes the class of one road with the
    // name of another is noticed.
    std::set<std::pair<std::string, std::string> > inputKeys;
    Geometries::MultiLineString* inputs = Geometries::GeometryFactory::createMultiLineString();
    GeometryPtr inputOwner(inputs);
    m_roads->ResetReading();
    double total = 0;
    std::size_t inputCount = 0;
    while (Feature* feature = m_roads->GetNextFeature()) {
        inputKeys.emplace(textOf(feature, highway), textOf(feature, name));
        if (const Geometries::Geometry* geometry = feature->GetGeometry()) {
            // Multi-part roads are taken apart, because the collection is filled with single
            // lines.
            std::vector<const Geometries::LineString*> lines;
            if (geometry->getGeometryType() == Geometries::GeometryType_LineString)
                lines.push_back(static_cast<const Geometries::LineString*>(geometry));
            else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString)
                for (std::uint64_t i = 0; i < static_cast<const Geometries::MultiLineString*>(geometry)->getCount(); ++i)
                    lines.push_back(static_cast<const Geometries::MultiLineString*>(geometry)->getLineString(i));
            for (const Geometries::LineString* line : lines)
                inputs->addLineString(*line);
            // Used to scale the allowed difference, so the limits below don't depend on the size
            // of the data.
            total += lineLength(geometry);
        }
        // Counts every feature, including any without geometry, as the output count is compared
        // with it.
        ++inputCount;
        Feature::DestroyFeature(feature);
    }
    m_roads->ResetReading();

    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "plain");
        DataStore* out = emptyLikeRoads(named ? "named_links" : "plain_links");
        ASSERT_NE(out, nullptr);
        // Left empty: the named join keeps roads apart by class and name alone.
        StoreCoreVectorT<const char*> extra;
        if (named)
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_roads, 1e-6, "highway", "name", extra, out, false));
        else
            ASSERT_TRUE(DataStoreTopo::topolinkLine(m_roads, 1e-6, out, false));

        Geometries::MultiLineString* outputs = Geometries::GeometryFactory::createMultiLineString();
        GeometryPtr outputOwner(outputs);
        // Looked up in the output's own schema, not reused from the source, so the test doesn't
        // depend on equal field positions.
        const int outHighway = out->GetFeatureSchema()->GetFieldIndex("highway");
        const int outName = out->GetFeatureSchema()->GetFieldIndex("name");
        std::size_t outputCount = 0;
        std::size_t foreign = 0;
        // Counts missing geometries as well as other types. Neither goes into the overlay, so they
        // have to be reported by themselves.
        std::size_t notLines = 0;
        out->ResetReading();
        while (Feature* feature = out->GetNextFeature()) {
            if (inputKeys.count(std::make_pair(textOf(feature, outHighway), textOf(feature, outName))) == 0)
                ++foreign;
            if (feature->GetGeometry() != nullptr &&
                feature->GetGeometry()->getGeometryType() == Geometries::GeometryType_LineString)
                outputs->addLineString(*static_cast<const Geometries::LineString*>(feature->GetGeometry()));
            else
                ++notLines;
            ++outputCount;
            Feature::DestroyFeature(feature);
        }
        out->ResetReading();
        // Strictly fewer: a join that merely copied the roads would cover them exactly and pass
        // the other checks.
        EXPECT_LT(outputCount, inputCount);
        EXPECT_EQ(foreign, 0u);
        EXPECT_EQ(notLines, 0u);

#ifdef VEL_TEST_HAVE_GEOS
        // Overlaid on a micrometre grid: the joined lines are noded at
        // crossings, which a floating overlay would count as lost segments.
        const double differenceLength = gridSymDifferenceLength(inputs, outputs, 1e-6);
        // A negative result stands for a failed overlay and must not slip under the upper bound
        // that follows.
        ASSERT_GE(differenceLength, 0.0) << "GEOS could not overlay the lines";
        EXPECT_LT(differenceLength, 1e-6 * total);
#else
        // Each side is united with itself first, which nodes its lines where they cross and merges
        // repeated stretches, so that the difference compares like with like.
        GeometryPtr inputUnion(GeosBridge::GeometryAlgo::Union(inputs, inputs));
        GeometryPtr outputUnion(GeosBridge::GeometryAlgo::Union(outputs, outputs));
        ASSERT_TRUE(inputUnion && outputUnion);
        GeometryPtr difference(GeosBridge::GeometryAlgo::symDifference(inputUnion.get(), outputUnion.get()));
        const double differenceLength = difference ? lineLength(difference.get()) : 0.0;
        // Much wider than the limit with the grid, as this overlay runs without one and can count
        // small rounding shifts at the nodes as differences.
        EXPECT_LT(differenceLength, 1e-3 * total);
#endif
    }
}

} // namespace OverlayOpsTests
