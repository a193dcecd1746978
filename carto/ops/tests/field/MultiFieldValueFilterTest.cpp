/*
 * Tests a filter that ranks features by a main and then a sub field, drops those whose buffers
 * meet a better-ranked one, or picks the largest or smallest feature of each layer. Each table
 * case writes its features to shapefile layers, runs the filter into a single result and reads the
 * names back from the file. The run is repeated into a second result to show that the outcome is
 * stable. A last test covers missing layer lists and reset().
 */
#include <CartoOps/field/MultiFieldValueFilter.h>

#include "../geometry/GeometryOpsTestSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// A feature of a fixture: its name (read as a value where it starts with a
// number), its "LEN" value and its geometry.
struct RankedFeature {
    // As a number "5 late" counts as 5 and "-5 valued" as -5; "none" has no value.
    const char* name;
    double main;
    const char* wkt;
};

struct RankedCase {
    const char* what;
    Geometries::GeometryType type;
    // One list per source layer.
    std::vector<std::vector<RankedFeature>> sources;
    // Bits: 1 ranks ascending, 0x02 descending, 0x04 picks the largest and 0x08 the smallest
    // feature of a layer. 0x0C does both picks, so a layer with one feature yields it twice.
    std::uint8_t mode;
    // The distance around each feature; two features conflict when their buffers meet. At 0
    // nothing is thinned, even for points in the same place.
    double buffer;
    // The main and sub field names (empty: not set). The shapefile gives
    // an unset number field back as 0, so missing values come from texts.
    const char* main;
    const char* sub;
    // The names the single result holds, in file order.
    std::vector<std::string> expected;
};

class MultiFieldValueFilterTest : public LayerFolderTest {
protected:
    static void addRanked(StoreCore::DataStore* store, const RankedFeature& f)
    {
        StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
        // Index 1 is the LEN field and index 2 the name field, so the fixture's schema must keep
        // this order.
        feature.AddAttribute(1, StoreCore::Variant(f.main));
        feature.AddAttribute(2, StoreCore::Variant(f.name));
        feature.SetGeometry(Vel::GeosBridge::GeometryAlgo::geometryFromWKT(f.wkt), true);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_GE(store->InsertFeature(&feature), 0) << StoreCore::LastError::text();
    }
};

} // namespace

TEST_F(MultiFieldValueFilterTest, RanksThinsAndPicksPerLayer)
{
    using G = Geometries::GeometryType;
    const char* const L = "LEN";
    const char* const S = "name";
    const char* const N = "";
    // With buffer 1, points 3 apart leave a gap of 1 and both stay. Points 1.5 apart on each axis
    // are about 2.12 apart, more than two radii, yet one is dropped, so the buffers meet by their
    // extent on each axis and not as circles. In the last case s0 stays although "s1 near s0" has
    // the lower main value: what an earlier source has put into the result wins over later
    // sources, whatever their rank.
    const std::vector<RankedCase> cases{
        {"points 3 apart with buffer 1 both stay", G::GeometryType_Point,
            {{{"a", 2, "POINT (0 0)"}, {"b", 1, "POINT (3 0)"}}}, 1, 1.0, L, S, {"a", "b"}},
        {"points 1.5 apart on both axes: the lower main value wins", G::GeometryType_Point,
            {{{"worse", 2, "POINT (0 0)"}, {"better", 1, "POINT (1.5 1.5)"}}}, 1, 1.0, L, S, {"better"}},
        {"descending: the higher main value wins", G::GeometryType_Point,
            {{{"worse", 2, "POINT (0 0)"}, {"better", 1, "POINT (1.5 1.5)"}}}, 0x02, 1.0, L, S, {"worse"}},
        {"equal main values: the sub value decides", G::GeometryType_Point,
            {{{"5 late", 1, "POINT (0 0)"}, {"2 early", 1, "POINT (1 1)"}}}, 1, 1.0, L, S, {"2 early"}},
        {"a missing main value ranks after every value, descending too", G::GeometryType_Point,
            {{{"none", 9, "POINT (0 0)"}, {"-5 valued", 9, "POINT (1 0)"}}}, 0x02, 1.0, S, N, {"-5 valued"}},
        {"lines whose buffers meet keep the better-ranked", G::GeometryType_LineString,
            {{{"low", 5, "LINESTRING (0 0, 10 0)"}, {"high", 1, "LINESTRING (0 1.5, 10 1.5)"},
                {"apart", 9, "LINESTRING (0 10, 10 10)"}}},
            1, 1.0, L, S, {"high", "apart"}},
        {"without main and sub fields records tie and keep their reading order", G::GeometryType_Point,
            {{{"first", 9, "POINT (0 0)"}, {"second", 1, "POINT (0.5 0)"}}}, 1, 1.0, "", "", {"first"}},
        {"without a buffer every record is kept", G::GeometryType_Point,
            {{{"a", 2, "POINT (0 0)"}, {"b", 1, "POINT (0 0)"}}}, 1, 0.0, L, S, {"a", "b"}},
        {"0x04: an empty main field is not chosen while another has a value", G::GeometryType_Point,
            {{{"", 0, "POINT (0 0)"}, {"3 large", 0, "POINT (5 0)"}, {"1 small", 0, "POINT (9 0)"}}}, 0x04,
            0.0, S, N, {"3 large"}},
        {"0x08 takes the smallest", G::GeometryType_Point,
            {{{"", 0, "POINT (0 0)"}, {"3 large", 0, "POINT (5 0)"}, {"1 small", 0, "POINT (9 0)"}}}, 0x08,
            0.0, S, N, {"1 small"}},
        {"0x04 on a layer without values takes a feature all the same", G::GeometryType_Point,
            {{{"none", 0, "POINT (0 0)"}}}, 0x04, 0.0, S, N, {"none"}},
        {"0x04 and 0x08 on a one-feature layer write it twice", G::GeometryType_Point,
            {{{"only", 4, "POINT (0 0)"}}}, 0x0C, 0.0, L, S, {"only", "only"}},
        {"0x04 picks per layer", G::GeometryType_Point,
            {{{"a1", 1, "POINT (0 0)"}, {"a2", 2, "POINT (1 0)"}}, {{"b7", 7, "POINT (0 0)"}, {"b3", 3, "POINT (1 0)"}}},
            0x04, 0.0, L, S, {"a2", "b7"}},
        {"a multi-line whose parts are all kept becomes one feature a part", G::GeometryType_LineString,
            {{{"multi", 1, "MULTILINESTRING ((0 0, 10 0), (0 20, 10 20))"}}}, 1, 1.0, L, S, {"multi", "multi"}},
        {"several sources with one result all write into it", G::GeometryType_Point,
            {{{"s0", 1, "POINT (0 0)"}, {"s0 near", 1, "POINT (0 1)"}}, {{"s1", 1, "POINT (5 0)"}, {"s1 near s0", 0, "POINT (1 0)"}}},
            1, 1.0, L, S, {"s0", "s1"}},
    };
    int index = 0;
    for (const RankedCase& c : cases) {
        // Adds the case's name to each failure below, including those raised inside addRanked.
        SCOPED_TRACE(c.what);
        const std::string prefix = "rank" + std::to_string(index++);
        std::vector<StorePtr> sources;
        for (size_t s = 0; s < c.sources.size(); ++s) {
            sources.push_back(namedLayer(prefix + "src" + std::to_string(s), c.type));
            for (const RankedFeature& f : c.sources[s])
                addRanked(sources.back().get(), f);
        }
        std::vector<std::string> runs[2];
        // Both runs read the same sources but write to separate files, so a difference can only
        // come from the filter.
        for (int run = 0; run < 2; ++run) {
            const std::string name = prefix + "out" + std::to_string(run);
            StorePtr result = resultLike(sources[0].get(), name);
            MultiFieldValueFilter* filter = MultiFieldValueFilter::create();
            for (StorePtr& source : sources)
                filter->addOriginDataStore(source.get());
            filter->addResultDataStore(result.get());
            // An empty name means the setter is not called, which differs from setting an empty
            // field name.
            if (*c.main != 0)
                filter->setMainFieldName(c.main);
            if (*c.sub != 0)
                filter->setSubFieldName(c.sub);
            filter->setProcessMode(c.mode);
            filter->setBufferDistance(c.buffer);
            EXPECT_TRUE(filter->process()) << StoreCore::LastError::text();
            MultiFieldValueFilter::destroy(filter);
            EXPECT_EQ(nullptr, filter);
            // The result layer is let go before its file is read, so the names come from what was
            // really written.
            result.reset();
            const LayerRead read = readLayer(path(name + ".shp"));
            ASSERT_TRUE(read.opened);
            runs[run] = read.names;
        }
        EXPECT_EQ(c.expected, runs[0]);
        // Compared with the first run as well as the table, so an unstable order among equal ranks
        // shows up with its own message.
        EXPECT_EQ(runs[0], runs[1]) << "a second run writes other features";
    }
}

TEST_F(MultiFieldValueFilterTest, RefusesMissingLayerLists)
{
    StorePtr source = namedLayer("lonely", Geometries::GeometryType_Point);
    addRanked(source.get(), {"a", 1, "POINT (0 0)"});
    MultiFieldValueFilter noResult;
    // One list is filled and the other empty in each of the two refusals, so each check is met on
    // its own.
    noResult.addOriginDataStore(source.get());
    EXPECT_FALSE(noResult.process());
    MultiFieldValueFilter noSource;
    noSource.addResultDataStore(source.get());
    EXPECT_FALSE(noSource.process());
    // Added only to give reset() something to clear; process() is not called again, so the source
    // is never written to.
    noResult.addResultDataStore(source.get());
    noResult.reset();
    EXPECT_TRUE(noResult.getResultDataStores().empty());
}
