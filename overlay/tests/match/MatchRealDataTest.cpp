// The match classes over Liechtenstein's data through the shapefile and the
// database provider: buildings indexed by delegate points and searched by
// land-use polygons, checked with GEOS; land-use polygons written as copies
// of the building the delegate rule picks; roads ranked by class.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>
#include <OverlayOps/match/DataSemanticsContent.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <map>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace MatchRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataGeometryMatch;
using OverlayOps::DataSemanticsContent;

// One feature as plain text, so that it can be kept after the reading callback has ended. The bid
// stays empty when no id field was asked for or the feature has none.
struct MatchRealFeature {
    int fid;
    std::string bid;
    std::string wkt;
};

std::vector<MatchRealFeature> matchRealFeatures(DataStore* store, const char* idField)
{
    // A null field name is allowed, as for the land use, where just the shapes matter. The key of
    // -1 then switches off the lookup below.
    const int idKey = idField != nullptr ? store->GetFeatureSchema()->GetFieldIndex(idField) : -1;
    std::vector<MatchRealFeature> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        std::string id;
        // The null check comes before the assignment because building a std::string from a null
        // pointer is undefined.
        if (idKey >= 0 && feature.Attributemap().find(idKey) && feature.Attributemap().at(idKey).toString() != nullptr)
            id = feature.Attributemap().at(idKey).toString();
        rows.push_back({fid, id, text != nullptr ? text : ""});
        // The row has copied the text, so the buffer can go. The call is made even when text is
        // null.
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

class MatchRealDataTest : public OperatorRunTest {
protected:
    MatchRealDataTest() : OperatorRunTest("matchreal") {}

    void SetUp() override
    {
        OperatorRunTest::SetUp();
        // The skip of the base class does not end this function, so without the check the layers
        // would be made for a test that will not run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(makeLayer("bldg", "buildings", "SELECT osm_id AS bid, building, geometry FROM buildings"));
        ASSERT_TRUE(makeLayer("landuse", "landuse"));
    }
};

#ifdef VEL_TEST_HAVE_GEOS

// GEOS's answer: for each land-use polygon (reading order) the building ids
// whose point on surface (one per polygon part) lies strictly inside it.
std::vector<std::vector<std::string> > matchRealGeosInside(const std::vector<MatchRealFeature>& buildings,
                                                          const std::vector<MatchRealFeature>& landuse)
{
    // The reentrant GEOS functions take this context, so it is made first and finished last.
    GEOSContextHandle_t context = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
    // points and owners run in parallel. A building of three parts adds three points with the same
    // owner, and its id can then be listed up to three times for one area.
    std::vector<GEOSGeometry*> points;
    std::vector<size_t> owners;
    for (size_t i = 0; i < buildings.size(); ++i) {
        GEOSGeometry* geometry = GEOSWKTReader_read_r(context, reader, buildings[i].wkt.c_str());
        for (int part = 0; part < GEOSGetNumGeometries_r(context, geometry); ++part) {
            // The part is borrowed from geometry, but the point is a new object. That is why
            // geometry may be destroyed after the loop while the points live on until the tree is
            // gone.
            points.push_back(GEOSPointOnSurface_r(context, GEOSGetGeometryN_r(context, geometry, part)));
            owners.push_back(i);
        }
        GEOSGeom_destroy_r(context, geometry);
    }
    // Indices are stored raised by one, so that point 0 is not handed over as a null pointer; the
    // query callback subtracts the one again. An STRtree is built at its first query, so all
    // points go in before that.
    for (size_t i = 0; i < points.size(); ++i)
        GEOSSTRtree_insert_r(context, tree, points[i], reinterpret_cast<void*>(i + 1));
    std::vector<std::vector<std::string> > inside;
    for (const MatchRealFeature& area : landuse) {
        GEOSGeometry* geometry = GEOSWKTReader_read_r(context, reader, area.wkt.c_str());
        std::vector<size_t> found;
        // The tree compares envelopes, so what it finds are candidates. A point in the corner of
        // an L-shaped area's envelope is found here and dropped by the exact test below.
        GEOSSTRtree_query_r(context, tree, geometry,
            [](void* item, void* data) {
                static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &found);
        // Preparing pays off because one area is tested against many points. The prepared form
        // refers to geometry and is destroyed before it. Contains is false for a point on the
        // boundary.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context, geometry);
        std::vector<std::string> ids;
        for (size_t index : found)
            if (GEOSPreparedContains_r(context, prepared, points[index]) == 1)
                ids.push_back(buildings[owners[index]].bid);
        // The tree yields candidates in an order of its own, so both sides sort their ids before
        // they are compared.
        std::sort(ids.begin(), ids.end());
        inside.push_back(ids);
        GEOSPreparedGeom_destroy_r(context, prepared);
        GEOSGeom_destroy_r(context, geometry);
    }
    // The tree refers to the points, so it goes before them.
    GEOSSTRtree_destroy_r(context, tree);
    for (GEOSGeometry* point : points)
        GEOSGeom_destroy_r(context, point);
    GEOSWKTReader_destroy_r(context, reader);
    GEOS_finish_r(context);
    return inside;
}

TEST_F(MatchRealDataTest, BuildingsFoundByLandUseEqualGeosAndPickedCopiesAreWritten)
{
    ASSERT_TRUE(makeLayer("picked", "buildings", "SELECT osm_id AS bid, building, geometry FROM buildings WHERE 0"));
    // Collected over the loop, so that the two providers can be compared with each other at the
    // end.
    std::map<OperatorProvider, std::vector<std::vector<std::string> > > tables;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* landuse = open(provider, "landuse", false);
        ASSERT_TRUE(buildings && landuse);
        const std::vector<MatchRealFeature> buildingRows = matchRealFeatures(buildings, "bid");
        const std::vector<MatchRealFeature> landuseRows = matchRealFeatures(landuse, nullptr);
        // The fixed sizes catch input that was read incompletely, which would leave the search and
        // GEOS agreeing over too little data.
        ASSERT_EQ(buildingRows.size(), 3723u);
        ASSERT_EQ(landuseRows.size(), 180u);
        // The search answers with feature ids, GEOS's side with bids; this map joins them.
        std::map<int, std::string> bidOf;
        for (const MatchRealFeature& row : buildingRows)
            bidOf[row.fid] = row.bid;

        // Layers and name fields are added first, then the tree is built, and the searches follow.
        DataGeometryMatch match;
        match.addSourceLayer(buildings);
        match.addNameField("building");
        ASSERT_TRUE(match.buildGeometryTree()) << LastError::text();
        // A lower bound, since a building of several parts may be entered more than once.
        ASSERT_GE(match.getGeometrySize(), 3723u);
        EXPECT_GT(match.getNameIDInfoSize(), 1u);

        // Each land-use polygon searched, and the building it is credited to.
        std::vector<std::vector<std::string> > found;
        // Owns the search polygons. picked keeps bare pointers to them, so this vector has to live
        // until the outputs below are written. Growth moves the owning pointers but not the
        // geometries, so the bare ones stay valid.
        std::vector<OverlayTestSupport::GeometryPtr> queries;
        std::vector<std::pair<const Geometries::Geometry*, int> > picked;
        for (const MatchRealFeature& area : landuseRows) {
            queries.push_back(wkt(area.wkt));
            Geometries::GeoVectorT<Geometries::Geometry*> copies;
            const bool any = match.searchGeometry(queries.back().get(), copies);
            EXPECT_EQ(any, !copies.empty());
            std::vector<std::string> ids;
            for (size_t i = 0; i < copies.size(); ++i) {
                int fid = -1, layer = -1;
                // The pointer that the search returned is the key back to its feature. One source
                // layer was added, so the layer has to be 0.
                ASSERT_TRUE(match.searchGeoInfo(copies[i], fid, layer));
                EXPECT_EQ(layer, 0);
                ids.push_back(bidOf[fid]);
            }
            std::sort(ids.begin(), ids.end());
            found.push_back(ids);
            if (any) {
                // Asked only where the search found something. The answer must be a geometry that
                // the matcher knows, or searchGeoInfo could not name its building.
                Geometries::Geometry* delegate = match.searchDelegateGeometry(copies, 0.5);
                int fid = -1, layer = -1;
                ASSERT_TRUE(match.searchGeoInfo(delegate, fid, layer));
                picked.emplace_back(queries.back().get(), fid);
            }
        }
        const std::vector<std::vector<std::string> > expected = matchRealGeosInside(buildingRows, landuseRows);
        ASSERT_EQ(found.size(), expected.size());
        // Both lists follow landuseRows, so index i means the same polygon in each. An area with
        // two buildings on one side and one on the other counts as one difference.
        size_t differing = 0, holding = 0;
        for (size_t i = 0; i < found.size(); ++i) {
            differing += found[i] != expected[i] ? 1 : 0;
            holding += expected[i].empty() ? 0 : 1;
        }
        EXPECT_EQ(differing, 0u);
        // One building is picked for each polygon that holds some, and none for the empty ones.
        EXPECT_EQ(picked.size(), holding);
        // Without this, a search and a reference that both found nothing would pass.
        EXPECT_GT(holding, 20u);
        RecordProperty(std::string("holding_") + providerName(provider), static_cast<int>(holding));
        RecordProperty(std::string("copies_") + providerName(provider), static_cast<int>(match.getGeometrySize()));
        RecordProperty(std::string("names_") + providerName(provider), static_cast<int>(match.getNameIDInfoSize()));
        tables[provider] = found;

        // A refused insert leaves nothing: the staged layer is abandoned.
        {
            DataStore* staged = stageCopy(provider, "picked");
            ASSERT_NE(staged, nullptr);
            // The limit of 10 lies below the more than 20 picked entries checked above, so the run
            // meets the refusal.
            RefusingStore refusing(staged, 10);
            OverlayOps::DataGeometryOutput output;
            output.addSourceLayer(buildings);
            output.addResultLayer(&refusing);
            for (const auto& entry : picked)
                output.addGeometry(entry.first, entry.second, 0);
            EXPECT_FALSE(output.outPutGeometry());
            // Ties the failure to the refused insert, as output could also fail before it writes
            // anything.
            EXPECT_GT(refusing.refusals, 0);
            // The same layer is staged again below, so the spoiled copy has to be gone first.
            ASSERT_TRUE(abandonStaged());
            EXPECT_FALSE(stagingLeftovers());
            EXPECT_EQ(ogrListing(provider, "picked").count, 0);
        }
        DataStore* staged = stageCopy(provider, "picked");
        ASSERT_NE(staged, nullptr);
        // A new object, so that no geometry added for the refused run is written here.
        OverlayOps::DataGeometryOutput output;
        output.addSourceLayer(buildings);
        output.addResultLayer(staged);
        for (const auto& entry : picked)
            output.addGeometry(entry.first, entry.second, 0);
        ASSERT_TRUE(output.outPutGeometry()) << LastError::text();
        ASSERT_TRUE(commitStaged());
        const OgrListing listing = ogrListing(provider, "picked");
        EXPECT_EQ(listing.count, static_cast<long>(holding));
        EXPECT_EQ(listing.valid, static_cast<long>(holding));
    }
    // Compares polygon by polygon, which also requires both providers to deliver the land use in
    // the same order.
    EXPECT_EQ(tables[OperatorProvider::Shapefile], tables[OperatorProvider::GeoPackage]);
}

#endif

// Roads ranked by class: every feature's sort index is its class's position
// in the list, 9999999999 for the others, counted per class as ogrinfo does.
TEST_F(MatchRealDataTest, RoadsRankedByClass)
{
    ASSERT_TRUE(makeLayer("roads", "roads"));
    // The position is the rank that is expected later: motorway 0, trunk 1, up to tertiary 4.
    const std::vector<std::string> classes = {"motorway", "trunk", "primary", "secondary", "tertiary"};
    std::map<std::string, long> ogrCounts;
    {
        // Counted once from the shapefile and then used as the expectation for both providers.
        const std::string text = commandOutput("ogrinfo -ro -q -dialect SQLite -sql \"SELECT highway, COUNT(*) AS n FROM roads GROUP BY highway\" '"
                                               + shapefilePath("roads") + "' 2>/dev/null");
        std::istringstream lines(text);
        std::string line, current;
        while (std::getline(lines, line)) {
            // The listing gives a class and then its count on separate lines. "highway (String) =
            // primary" sets current to primary, and a following "n (Integer) = 42" adds 42 to it.
            // The 3 skips the characters of " = ". A class line without a value clears current, so
            // its count is not credited to the class before.
            const size_t equals = line.find(" = ");
            if (line.find("highway (String)") != std::string::npos && equals != std::string::npos)
                current = line.substr(equals + 3);
            else if (line.find("highway (String)") != std::string::npos)
                current.clear();
            else if (line.find(" n (Integer)") != std::string::npos && equals != std::string::npos)
                ogrCounts[current] += std::atol(line.c_str() + equals + 3);
        }
    }
    ASSERT_FALSE(ogrCounts.empty());
    std::map<std::uint64_t, long> expected;
    long total = 0;
    for (const auto& entry : ogrCounts) {
        // Classes off the list fall together under one key: primary keeps its count under 2, while
        // two unlisted classes with 5 and 7 roads give 12 under the unlisted index.
        const auto position = std::find(classes.begin(), classes.end(), entry.first);
        expected[position == classes.end() ? DataSemanticsContent::kUnlistedSortIndex
                                           : static_cast<std::uint64_t>(position - classes.begin())] += entry.second;
        total += entry.second;
    }
    // Shows that the parsing lost no class, since the counts have to add up to all roads.
    ASSERT_EQ(total, 2751);
    std::map<OperatorProvider, std::vector<std::uint64_t> > indices;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* roads = open(provider, "roads", false);
        ASSERT_NE(roads, nullptr);
        DataSemanticsContent semantics;
        semantics.addSrsDataStore(roads);
        semantics.addNameFields("highway");
        for (const std::string& name : classes)
            semantics.addSemanticsFieldContent(name.c_str());
        ASSERT_TRUE(semantics.process()) << LastError::text();
        ASSERT_EQ(semantics.getFeatureCount(), 2751u);
        std::map<std::uint64_t, long> counts;
        for (std::uint64_t i = 0; i < semantics.getFeatureCount(); ++i) {
            int layer = -1, fid = -1;
            const char* content = nullptr;
            std::uint64_t sortIndex = 0;
            // The type of the last argument selects the overload: a text pointer brings the class,
            // the integer in the next call the sort index.
            ASSERT_TRUE(semantics.getFeatureInfo(i, layer, fid, content));
            ASSERT_TRUE(semantics.getFeatureInfo(i, layer, fid, sortIndex));
            // Turning content into a std::string makes the search compare characters, not
            // addresses.
            const auto position = std::find(classes.begin(), classes.end(), std::string(content));
            EXPECT_EQ(sortIndex, position == classes.end() ? DataSemanticsContent::kUnlistedSortIndex
                                                            : static_cast<std::uint64_t>(position - classes.begin()))
                << content;
            ++counts[sortIndex];
            indices[provider].push_back(sortIndex);
        }
        // The check inside the loop ties each index to the class the object itself reports. This
        // one compares the totals with ogrinfo's and so notices a class that was read wrongly.
        EXPECT_EQ(counts, expected);
    }
    // Kept in feature order, so equal totals in a different order would fail.
    EXPECT_EQ(indices[OperatorProvider::Shapefile], indices[OperatorProvider::GeoPackage]);
}

} // namespace
} // namespace MatchRealDataTests
