// The Liechtenstein waterways (76 lines, the Rhine among them) structured
// from the Rhine's downstream end, thinned at 200 m and oriented by the
// axis rules and by a reversed copy of the Rhine.

#include "RiverOpsTestSupport.h"
#include "../../src/support/StoreHelpers.h"

#include <CartoOps/river/DataDirectionNormalize.h>
#include <CartoOps/river/RiverSimplify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/LineString.h>
#include <OverlayOps/topology/DataStoreTopo.h>
#include <Geometries/Point.h>

#include <map>
#include <set>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::DataDirectionNormalize;
using Vel::CartoKernel::RiverSimplify;

// The last vertex of the Rhine's northernmost feature, where it leaves the
// country.
const char* const kRhineOutlet = "POINT(541099.930417125 5236238.9418312)";

#ifdef VEL_TEST_HAVE_GEOS
// Each test starts from the same source layer and the field keys looked up in its schema. The
// results go to new stores, so the source can be read again afterwards as the yardstick for what
// was written.
class RiverRealDataTest : public RiverOpsTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so its failure has
        // to be asked for here before the rest of the setup goes on.
        RiverOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every test below writes its result as a shapefile. Skipping in SetUp keeps the test body
        // from running at all.
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_rivers = realLayer("liechtenstein", "waterways");
        if (m_rivers == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        // Missing data skip the test, but data without these two fields fail it: the tests match
        // features by osm_id and pick rivers by name.
        m_name = m_rivers->GetFeatureSchema()->GetFieldIndex("name");
        m_osmId = m_rivers->GetFeatureSchema()->GetFieldIndex("osm_id");
        ASSERT_GE(m_name, 0);
        ASSERT_GE(m_osmId, 0);
    }

    // A feature without a value for the key gives an empty string, which the axis test uses to
    // pass over unnamed waterways. Comparing as text lets an id read from the source match the
    // same id read from a result, whichever type the field has there.
    std::string textOf(Feature* feature, int key) const
    {
        const AttributeMap& values = feature->Attributemap();
        return values.find(key) ? Vel::CartoKernel::variantToText(values.at(key)) : std::string();
    }

    // A second reader confirms the written file. The error output is joined to the summary, so a
    // file that does not open shows its reason in the failure message.
    void expectOpensWithOgrinfoAt(const std::string& path)
    {
        // The shell answers nonzero when the tool is not on the path, and the check is then left
        // out without failing the test.
        if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
            return;
        const std::string info = commandOutput("ogrinfo -ro -so -al '" + path + "' 2>&1");
        EXPECT_NE(info.find("Feature Count"), std::string::npos) << info;
    }

    // A shapefile after the waterways' schema.
    DataStore* resultLike(DataStore* source, const std::string& name)
    {
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (m_folder + "/" + name + ".shp").c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        // The list releases the store at the end of the test. A store that could not be created is
        // returned as null, so callers assert before using it.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The lines (as WKT) of the dangles in the store's topology that are
    // arcs of their own, shorter than the limit, and that the junction
    // rules would delete.
    static std::set<std::string> deletableDangles(DataStore* store, double limit)
    {
        Algorithm::Topology topology;
        topology.setLinkArcStyle(7);
        StoreCoreVectorT<DataStore*> stores;
        stores.push_back(store);
        StoreCoreVectorT<double> tolerances;
        for (int i = 0; i < 5; ++i)
            tolerances.push_back(i == 4 ? 1e-6 : 0.0);
        StoreCoreVectorT<char> steps;
        for (int i = 0; i < 9; ++i)
            steps.push_back(i < 6 ? 1 : 0);
        // The line's text serves as the key because arcs belong to one topology each: the source
        // and the result are built separately, and only the coordinates can tell that two dangles
        // are the same.
        std::set<std::string> dangles;
        EXPECT_TRUE(OverlayOps::DataStoreTopo::buildTopologyData(&topology, stores, tolerances, steps, true));
        Algorithm::AlgorithmVectorT<int> everyLayer;
        for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            using Vel::CartoKernel::TopoArcDelete;
            // The null test must come first, as the other checks look into the arc. A length equal
            // to the limit is already out: at a limit of 200 a dangle of 200 m is not counted.
            if (arc == nullptr || TopoArcDelete::getTopoArcType(arc) != 2 || TopoArcDelete::isFalseDangleArc(arc)
                || TopoArcDelete::cacLengthOfDangleArc(arc) >= limit)
                continue;
            // The selection answers through this pointer, which stays null when the rules spare
            // the junction. The arc it picks need not be the one asked about, so the picked arc's
            // line is recorded, and the set keeps it once even if several dangles lead to it.
            Algorithm::TopoArc* chosen = nullptr;
            double length = 0.0;
            TopoArcDelete::selectMinDangleArc(chosen, length, everyLayer, arc, limit, 0.6, 1, nullptr, 0.0);
            if (chosen == nullptr)
                continue;
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(chosen->getLineString());
            // The text is copied into the set before its buffer is freed. A null text becomes an
            // empty string, because a std::string cannot be built from null.
            dangles.insert(text != nullptr ? text : "");
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        return dangles;
    }

    DataStore* m_rivers = nullptr;
    int m_name = -1;
    int m_osmId = -1;
};

TEST_F(RiverRealDataTest, StructuredFromTheRhineOutletEveryFeatureOnce)
{
    DataStore* outlets = namedLayer("rrOutlet", Geometries::GeometryType_Point, {{kRhineOutlet, 0, "Rhein"}});
    const std::string path = m_folder + "/structured.shp";
    // Filled by the call below through a reference, and handed to the fixture's list only once the
    // creation is known to have worked.
    DataStore* structured = nullptr;
    ASSERT_TRUE(RiverSimplify::createStructuredRiverDataStore(path.c_str(), "structured", DatastoreType_SHP,
        Encoding_UTF8, true, false, "", SpatialReferenceType_ESRI, structured));
    m_stores.push_back(structured);
    ASSERT_TRUE(RiverSimplify::structuredRiverExport(m_rivers, "name", outlets, structured, 1.0)) << LastError::text();
    const std::vector<RiverOpsRecord> records = structuredRecords(structured);
    std::set<int> rivers;
    for (const RiverOpsRecord& record : records)
        rivers.insert(record.riverNumber);
    std::cout << "[ river ] " << featureCountOf(m_rivers) << " waterways give " << records.size()
              << " structured reaches in " << rivers.size() << " rivers\n";
    // A reach may join several source features, so the number of records proves nothing by itself.
    // The id lists do: a reach with the ids 4,7 accounts for both features, and an id that is
    // missing or listed twice fails.
    expectSoundSystem(records, featureIdsOf(m_rivers), "waterways");
    expectOpensWithOgrinfoAt(path);
}

TEST_F(RiverRealDataTest, ThinningAt200MetresLeavesNothingTheRulesWouldDelete)
{
    DataStore* thinned = resultLike(m_rivers, "thinned");
    ASSERT_NE(thinned, nullptr);
    StoreCoreVectorT<double> thresholds;
    StoreCoreVectorT<char> switches;
    // Both lists follow the order dangles, lone lines, islands. Dangles go under 200 m and lone
    // lines under 100 m, while the third switch is 0, so islands stay whatever their threshold of
    // 200 says.
    for (double value : {200.0, 100.0, 200.0})
        thresholds.push_back(value);
    for (char value : {1, 1, 0})
        switches.push_back(value);
    ASSERT_TRUE(RiverSimplify::simpleRiverSimplify(m_rivers, thinned, 0.0, thresholds, switches))
        << LastError::text();
    double thinnedLength = 0.0;
    for (const auto& entry : lengthByCode(thinned, -1))
        thinnedLength += entry.second;
    double sourceLength = 0.0;
    for (const auto& entry : lengthByCode(m_rivers, -1))
        sourceLength += entry.second;
    std::cout << "[ river ] thinning at 200 m: " << featureCountOf(m_rivers) << " -> " << featureCountOf(thinned)
              << " features, " << sourceLength << " -> " << thinnedLength << " m\n";
    // Strictly less, so a run that merely copies the waterways does not pass.
    EXPECT_LT(thinnedLength, sourceLength);

    // No dangle shorter than 200 m that the junction rules let go in the
    // source is left in the result (dangles that only the deletions laid
    // bare wait for another pass).
    const std::set<std::string> before = deletableDangles(m_rivers, 200.0);
    const std::set<std::string> after = deletableDangles(thinned, 200.0);
    std::cout << "[ river ] deletable dangles under 200 m: " << before.size() << " before, " << after.size()
              << " after, laid bare by the deletions\n";
    // With no deletable dangle in the source the loop below would pass without having tested
    // anything.
    EXPECT_FALSE(before.empty());
    for (const std::string& dangle : after)
        EXPECT_EQ(before.count(dangle), 0u) << dangle;

    // Thinning may drop or shorten a waterway but not invent one or write it in pieces, although
    // the topology splits lines at their junctions. Each written id must therefore be known and
    // occur once, which relies on osm_id being unique in the source.
    std::set<std::string> sourceIds;
    m_rivers->ResetReading();
    while (Feature* feature = m_rivers->GetNextFeature()) {
        sourceIds.insert(textOf(feature, m_osmId));
        Feature::DestroyFeature(feature);
    }
    std::map<std::string, int> writtenIds;
    // Looked up anew, since m_osmId is a position in the source's schema and the result has a
    // schema of its own.
    const int osmId = thinned->GetFeatureSchema()->GetFieldIndex("osm_id");
    thinned->ResetReading();
    while (Feature* feature = thinned->GetNextFeature()) {
        ++writtenIds[textOf(feature, osmId)];
        Feature::DestroyFeature(feature);
    }
    for (const auto& entry : writtenIds) {
        EXPECT_EQ(sourceIds.count(entry.first), 1u) << entry.first;
        EXPECT_EQ(entry.second, 1) << "written more than once: " << entry.first;
    }

    // The thinning adds no crossing: the waterways that cross in the source
    // (a canal over a stream) are the only pairs that cross afterwards.
    TopoOpsGeos geos;
    auto crossingsOf = [&](DataStore* store) {
        const std::vector<GEOSGeometry*> lines = geos.read(store);
        int crossings = 0;
        // Each unordered pair is tested once, so 76 lines make 76 * 75 / 2 = 2850 tests. Lines
        // that merely meet at an end touch and do not cross. GEOS answers 2 on an error, hence the
        // comparison with 1.
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                crossings += GEOSCrosses_r(geos.handle, lines[i], lines[j]) == 1 ? 1 : 0;
        return crossings;
    };
    const int sourceCrossings = crossingsOf(m_rivers);
    std::cout << "[ river ] crossing pairs: " << sourceCrossings << " in the source, " << crossingsOf(thinned)
              << " after thinning\n";
    // Not equality, because deleting one line of a crossing pair rightly lowers the count.
    EXPECT_LE(crossingsOf(thinned), sourceCrossings);
    expectOpensWithOgrinfoAt(m_folder + "/thinned.shp");
}

TEST_F(RiverRealDataTest, AxisRulesRunEveryNamedRiverHeadToTail)
{
    DataStore* oriented = resultLike(m_rivers, "oriented");
    ASSERT_NE(oriented, nullptr);
    DataDirectionNormalize op;
    op.addSrcLineDataStore(m_rivers);
    op.addResLineDataStore(oriented);
    op.addNameFields("name");
    // Mode 0 orients by the axis rules within the rivers that the name field forms; the reversed
    // Rhine test uses mode 1 with a reference layer instead.
    op.setProcessMode(0);
    ASSERT_TRUE(op.process()) << LastError::text();
    // Per named river and node: how many of its features start and end
    // there.
    std::map<std::pair<std::string, std::pair<double, double> >, std::pair<int, int> > ends;
    const int name = oriented->GetFeatureSchema()->GetFieldIndex("name");
    oriented->ResetReading();
    std::size_t written = 0;
    while (Feature* feature = oriented->GetNextFeature()) {
        ++written;
        const std::string river = textOf(feature, name);
        const auto* line = dynamic_cast<const Geometries::LineString*>(feature->GetGeometry());
        // A closed line has the same node at both ends and so no head or tail to check. Unnamed
        // waterways are left out too, as they would all be lumped together as one river.
        if (!river.empty() && line != nullptr && !line->isClosed()) {
            const Geometries::Point& first = line->getPoint(0);
            const Geometries::Point& last = line->getPoint(line->getPointsCount() - 1);
            // Nodes are matched by exact coordinates. In a river running A to B to C, node B gets
            // one start and one end; were the second feature turned, B would get two ends, which
            // counts as a clash below.
            ++ends[{river, {first.getX(), first.getY()}}].first;
            ++ends[{river, {last.getX(), last.getY()}}].second;
        }
        Feature::DestroyFeature(feature);
    }
    // The count is taken before the filter above, so unnamed and closed waterways must have been
    // written as well.
    EXPECT_EQ(written, featureCountOf(m_rivers));
    int clashes = 0;
    for (const auto& entry : ends)
        if (entry.second.first > 1 || entry.second.second > 1) {
            ++clashes;
            // Reported without stopping, so one run names every river and node that clash.
            ADD_FAILURE() << entry.first.first << " at " << entry.first.second.first << " "
                          << entry.first.second.second;
        }
    EXPECT_EQ(clashes, 0);
    expectOpensWithOgrinfoAt(m_folder + "/oriented.shp");
}

TEST_F(RiverRealDataTest, AReversedRhineTurnsTheRhineBackAndFlagsExactlyIt)
{
    std::vector<std::string> reversedRhine;
    std::set<std::string> rhineIds;
    m_rivers->ResetReading();
    while (Feature* feature = m_rivers->GetNextFeature()) {
        if (textOf(feature, m_name) == "Rhein") {
            rhineIds.insert(textOf(feature, m_osmId));
            // The reversal works on a copy, leaving the feature's own geometry as it was read.
            GeometryPtr copy(feature->GetGeometry()->clone());
            dynamic_cast<Geometries::LineString*>(copy.get())->reverse();
            char* text = GeosBridge::GeometryAlgo::geometryToWKT(copy.get());
            reversedRhine.push_back(text);
            GeosBridge::GeometryAlgo::freeBuffer(text);
        }
        Feature::DestroyFeature(feature);
    }
    m_rivers->ResetReading();
    // Without any Rhine feature the reference layer would be empty and the test would say nothing.
    ASSERT_FALSE(reversedRhine.empty());
    DataStore* reference = layerOf("rrReversedRhine", Geometries::GeometryType_LineString, reversedRhine);
    DataStore* oriented = resultLike(m_rivers, "byRhine");
    ASSERT_TRUE(reference != nullptr && oriented != nullptr);
    DataDirectionNormalize op;
    op.addSrcLineDataStore(m_rivers);
    op.addResLineDataStore(oriented);
    op.addRestrictDataStore(reference);
    op.setProcessMode(1);
    // The reference repeats the Rhine's own vertices, so a narrow buffer is enough to cover it.
    // The waterways that join the Rhine must come out neither turned nor flagged.
    op.setBufferWidth(0.5);
    op.setFlagField("flag");
    ASSERT_TRUE(op.process()) << LastError::text();
    // The result is read from the store the operation reports after the run, and the flag field is
    // looked up in that store's schema.
    oriented = op.getResultDataStores()[0];

    std::map<std::string, std::string> sources;
    m_rivers->ResetReading();
    while (Feature* feature = m_rivers->GetNextFeature()) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        // The source text by id is what the written geometry is compared with further down.
        sources[textOf(feature, m_osmId)] = text;
        GeosBridge::GeometryAlgo::freeBuffer(text);
        Feature::DestroyFeature(feature);
    }
    const int osmId = oriented->GetFeatureSchema()->GetFieldIndex("osm_id");
    const int flag = oriented->GetFeatureSchema()->GetFieldIndex("flag");
    ASSERT_GE(flag, 0);
    std::set<std::string> flagged;
    std::set<std::string> turned;
    std::size_t written = 0;
    oriented->ResetReading();
    while (Feature* feature = oriented->GetNextFeature()) {
        ++written;
        const std::string id = textOf(feature, osmId);
        if (textOf(feature, flag) == "1")
            flagged.insert(id);
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry());
        // Any change of the text counts as turned, not just a reversed order of vertices. The
        // comparison of the sets below thus also proves that the other waterways kept every
        // coordinate. An unknown id finds an empty text here and counts as turned too.
        if (sources[id] != text)
            turned.insert(id);
        GeosBridge::GeometryAlgo::freeBuffer(text);
        Feature::DestroyFeature(feature);
    }
    std::cout << "[ river ] the reversed Rhine turned " << turned.size() << " of " << written << " waterways\n";
    EXPECT_EQ(written, featureCountOf(m_rivers));
    // Both sets must equal the Rhine's ids, so the flag and the geometry have to agree: a feature
    // turned without a flag, or flagged without being turned, fails one of the two checks.
    EXPECT_EQ(flagged, rhineIds);
    EXPECT_EQ(turned, rhineIds);
    expectOpensWithOgrinfoAt(m_folder + "/byRhine.shp");
}
#endif

} // namespace
} // namespace CartoOperatorTests
