// The iterative merge over the Czech parcels and the spatial readjustment
// of Liechtenstein's land use under its buildings, through the shapefile and
// the database provider, checked with GEOS.

#include "../operator/OperatorRunSupport.h"

#include <OverlayOps/buffer/DataIterateBufferMerge.h>
#include <OverlayOps/buffer/DataSpatialReadjust.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace BufferMergeRealDataTests {
namespace {

using namespace OperatorRunSupport;
using OverlayOps::DataIterateBufferMerge;
using OverlayOps::DataSpatialReadjust;

#ifdef VEL_TEST_HAVE_GEOS

// Rows are tied to the GEOS side by position: geometry i and area i of a set belong to row i, so a
// vector must keep its order and length once it was given to add().
struct BufferRealRow {
    int fid;
    std::string id;
    std::string wkt;
};

// Gives an empty text for a negative key, for a feature without that attribute, and for an
// attribute whose toString() returns null, from which no std::string may be built.
std::string bufferRealText(const Feature& feature, int key)
{
    if (key < 0 || !feature.Attributemap().find(key))
        return "";
    const char* text = feature.Attributemap().at(key).toString();
    return text != nullptr ? text : "";
}

std::vector<BufferRealRow> bufferRealRows(DataStore* store, const char* idField)
{
    const int key = store->GetFeatureSchema()->GetFieldIndex(idField);
    std::vector<BufferRealRow> rows;
    EXPECT_TRUE(OverlayOps::readBlocks(store, nullptr, [&](int fid, Feature& feature) {
        char* text = GeosBridge::GeometryAlgo::geometryToWKT(feature.GetGeometry());
        // The row takes its own copy of the text, so this must come before freeBuffer(). A null
        // text becomes an empty WKT, which keeps the row and its position.
        rows.push_back({fid, bufferRealText(feature, key), text != nullptr ? text : ""});
        GeosBridge::GeometryAlgo::freeBuffer(text);
        return true;
    }));
    return rows;
}

// GEOS geometries of rows, with their areas and an STRtree over them.
class BufferRealGeos {
public:
    BufferRealGeos() : m_context(GEOS_init_r()), m_reader(GEOSWKTReader_create_r(m_context)) {}
    ~BufferRealGeos()
    {
        // Set has no destructor that frees anything, so trees and geometries are freed here, once.
        // The context goes last because the other destroy calls need it.
        for (auto& set : m_sets) {
            if (set.tree != nullptr)
                GEOSSTRtree_destroy_r(m_context, set.tree);
            for (GEOSGeometry* g : set.geometries)
                GEOSGeom_destroy_r(m_context, g);
        }
        GEOSWKTReader_destroy_r(m_context, m_reader);
        GEOS_finish_r(m_context);
    }
    BufferRealGeos(const BufferRealGeos&) = delete;
    BufferRealGeos& operator=(const BufferRealGeos&) = delete;

    // The two vectors run in step, one entry per row. A WKT that GEOS can't read leaves a null
    // geometry with area 0, which is left out of the tree.
    struct Set {
        std::vector<GEOSGeometry*> geometries;
        std::vector<double> areas;
        GEOSSTRtree* tree = nullptr;
    };
    // A new set of the rows' geometries; its position.
    size_t add(const std::vector<BufferRealRow>& rows)
    {
        // m_sets may move its elements when it grows, so a reference got from set() must not be
        // used after the next add(). The tests add their sets first and take references
        // afterwards.
        m_sets.emplace_back();
        Set& set = m_sets.back();
        set.tree = GEOSSTRtree_create_r(m_context, 10);
        for (size_t i = 0; i < rows.size(); ++i) {
            GEOSGeometry* g = GEOSWKTReader_read_r(m_context, m_reader, rows[i].wkt.c_str());
            double area = 0.0;
            if (g != nullptr)
                GEOSArea_r(m_context, g, &area);
            set.geometries.push_back(g);
            set.areas.push_back(area);
            // The tree stores a pointer-sized item, so the position is kept as i + 1: row 0 is
            // stored as 1 and not as a null pointer. near() takes the 1 off again.
            if (g != nullptr)
                GEOSSTRtree_insert_r(m_context, set.tree, g, reinterpret_cast<void*>(i + 1));
        }
        return m_sets.size() - 1;
    }
    const Set& set(size_t k) const { return m_sets[k]; }
    double total(size_t k) const
    {
        double sum = 0.0;
        for (double a : m_sets[k].areas)
            sum += a;
        return sum;
    }
    // Members of set k whose envelopes meet g, ascending.
    std::vector<size_t> near(size_t k, const GEOSGeometry* g) const
    {
        // These are candidates, as two L-shaped polygons can have crossing envelopes without
        // touching. If g belongs to set k it finds itself too, so callers looking for neighbours
        // skip their own position.
        std::vector<size_t> found;
        GEOSSTRtree_query_r(m_context, m_sets[k].tree, g,
            [](void* item, void* data) {
                static_cast<std::vector<size_t>*>(data)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &found);
        std::sort(found.begin(), found.end());
        return found;
    }
    double intersectionArea(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        // Polygons that meet in a line or a point give area 0, and so does an intersection that
        // GEOS fails to compute.
        GEOSGeometry* common = GEOSIntersection_r(m_context, a, b);
        double area = 0.0;
        if (common != nullptr) {
            GEOSArea_r(m_context, common, &area);
            GEOSGeom_destroy_r(m_context, common);
        }
        return area;
    }
    bool sharesEdge(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        // The fifth place of the pattern is boundary against boundary, and 1 asks for a shared
        // line. The boxes [0,1]x[0,1] and [1,2]x[0,1] share the side x = 1 and match; [1,2]x[1,2]
        // meets the first in the corner (1,1) alone, which is dimension 0, and doesn't.
        return GEOSRelatePattern_r(m_context, a, b, "****1****") == 1;
    }
    bool equal(const GEOSGeometry* a, const GEOSGeometry* b) const
    {
        // The first comparison wants the same vertices in the same order within 1e-9. The second
        // compares point sets, so a ring that starts at another vertex or runs the other way still
        // counts as equal.
        return GEOSEqualsExact_r(m_context, a, b, 1e-9) == 1 || GEOSEquals_r(m_context, a, b) == 1;
    }
    // Area of g less the union of the listed members of set k.
    double areaLeft(const GEOSGeometry* g, size_t k, const std::vector<size_t>& members) const
    {
        // The collection takes ownership of the geometries handed to it, so it gets clones; the
        // set's own geometries would otherwise be destroyed twice.
        std::vector<GEOSGeometry*> clones;
        for (size_t m : members)
            clones.push_back(GEOSGeom_clone_r(m_context, m_sets[k].geometries[m]));
        GEOSGeometry* collection =
            GEOSGeom_createCollection_r(m_context, GEOS_GEOMETRYCOLLECTION, clones.data(), clones.size());
        // Uniting first keeps an overlap among the members from being subtracted twice. If g has
        // 100 and two members inside it have 60 and 50 with 20 in common, the union covers 90 and
        // 10 is left. With no members the whole of g is left.
        GEOSGeometry* united = GEOSUnaryUnion_r(m_context, collection);
        GEOSGeometry* left = GEOSDifference_r(m_context, g, united);
        double area = 0.0;
        GEOSArea_r(m_context, left, &area);
        GEOSGeom_destroy_r(m_context, left);
        GEOSGeom_destroy_r(m_context, united);
        GEOSGeom_destroy_r(m_context, collection);
        return area;
    }

private:
    GEOSContextHandle_t m_context;
    GEOSWKTReader* m_reader;
    std::vector<Set> m_sets;
};

#endif

class BufferMergeRealDataTest : public OperatorRunTest {
protected:
    BufferMergeRealDataTest() : OperatorRunTest("buffermerge") {}

    static std::filesystem::path parcelData()
    {
        return std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz" / "parcely.shp";
    }

    void SetUp() override
    {
        // A skip in the base SetUp() just returns from that function, so it has to be asked for
        // here before going on.
        OperatorRunTest::SetUp();
        if (IsSkipped())
            return;
#ifndef VEL_TEST_HAVE_GEOS
        GTEST_SKIP() << "GEOS not found";
#endif
        if (!std::filesystem::exists(parcelData()))
            GTEST_SKIP() << "no parcel data";
    }
};

#ifdef VEL_TEST_HAVE_GEOS

TEST_F(BufferMergeRealDataTest, ParcelsMergedAtOneHundredSquareMetres)
{
    ASSERT_TRUE(makeLayerFrom("parcels", parcelData()));
    // WHERE 0 selects no row, so the result layer has the fields of the parcels and starts empty.
    ASSERT_TRUE(makeLayerFrom("merged", parcelData(), "SELECT * FROM parcely WHERE 0"));
    std::map<OperatorProvider, std::multiset<std::string> > outcomes;
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* parcels = open(provider, "parcels", false);
        ASSERT_NE(parcels, nullptr);
        const std::vector<BufferRealRow> input = bufferRealRows(parcels, "Id");
        ASSERT_EQ(input.size(), 644u);
        DataStore* merged = stageCopy(provider, "merged");
        ASSERT_NE(merged, nullptr);

        DataIterateBufferMerge op;
        op.addDataStore(parcels);
        op.addOutputDataStore(merged);
        op.setAreaEpsilon(100.0);
        ASSERT_TRUE(op.process()) << LastError::text();
        ASSERT_TRUE(commitStaged());
        const OgrListing listing = ogrListing(provider, "merged");
        EXPECT_GT(listing.count, 0);
        EXPECT_EQ(listing.valid, listing.count);

        DataStore* written = open(provider, "merged", false);
        ASSERT_NE(written, nullptr);
        const std::vector<BufferRealRow> output = bufferRealRows(written, "Id");
        EXPECT_LT(output.size(), input.size());
        RecordProperty(std::string(providerName(provider)) + "Parcels", std::to_string(output.size()));

        BufferRealGeos geos;
        const size_t in = geos.add(input);
        const size_t out = geos.add(output);
        // Merging drops borders but must not lose or add ground. The allowance is a millionth of
        // the total, so 1 m2 for an input of 1,000,000 m2.
        EXPECT_NEAR(geos.total(out), geos.total(in), geos.total(in) * 1e-6);
        const auto& outputs = geos.set(out);
        for (size_t i = 0; i < output.size(); ++i) {
            // An output of 100 m2 or less, the epsilon given to the operator, may remain if it had
            // nothing to join, which here means that no other output shares an edge with it.
            // Touching at a corner is accepted.
            if (outputs.areas[i] > 100.0)
                continue;
            for (size_t j : geos.near(out, outputs.geometries[i])) {
                EXPECT_FALSE(j != i && geos.sharesEdge(outputs.geometries[i], outputs.geometries[j]))
                    << "parcel " << output[i].id << " of " << outputs.areas[i] << " m2 still shares an edge";
            }
        }
        // An output holding an input parcel of more than half its area
        // carries that parcel's attributes.
        const auto& inputs = geos.set(in);
        size_t held = 0;
        for (size_t p = 0; p < input.size(); ++p) {
            for (size_t o : geos.near(out, inputs.geometries[p])) {
                // Twice the parcel must exceed the output: 600 m2 in an output of 1,000 counts
                // (1,200 > 1,000), 500 m2 doesn't. Two parcels that don't overlap can't both pass
                // for one output, so the expected id is unambiguous. A parcel written unmerged
                // passes as well.
                if (inputs.areas[p] * 2.0 <= outputs.areas[o])
                    continue;
                if (geos.intersectionArea(inputs.geometries[p], outputs.geometries[o]) < inputs.areas[p] * (1 - 1e-9))
                    continue;
                ++held;
                EXPECT_EQ(output[o].id, input[p].id) << "output of " << outputs.areas[o] << " m2";
            }
        }
        // Keeps the id check from passing on too few cases. The division drops the fraction: for
        // 301 outputs, more than 150 parcels must have been held.
        EXPECT_GT(held, output.size() / 2);
        for (size_t i = 0; i < output.size(); ++i)
            outcomes[provider].insert(output[i].id + ":" + std::to_string(std::lround(outputs.areas[i])));
    }
    // Rounding to whole square metres, where 99.6 and 100.2 both become 100, absorbs small
    // differences between the two formats.
    EXPECT_EQ(outcomes[OperatorProvider::Shapefile], outcomes[OperatorProvider::GeoPackage]);
}

TEST_F(BufferMergeRealDataTest, RefusedInsertLeavesNoOutput)
{
    ASSERT_TRUE(makeLayerFrom("parcels", parcelData()));
    ASSERT_TRUE(makeLayerFrom("merged", parcelData(), "SELECT * FROM parcely WHERE 0"));
    ASSERT_TRUE(makeLayer("bldg", "buildings"));
    ASSERT_TRUE(makeLayer("bout", "buildings", "SELECT * FROM buildings WHERE 0"));
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        {
            DataStore* parcels = open(provider, "parcels", false);
            DataStore* merged = stageCopy(provider, "merged");
            ASSERT_NE(merged, nullptr);
            RefusingStore refusing(merged, 10);
            DataIterateBufferMerge op;
            op.addDataStore(parcels);
            op.addOutputDataStore(&refusing);
            op.setAreaEpsilon(100.0);
            // Cleared first, so that a text found after process() comes from this run and not from
            // an earlier one.
            LastError::clear();
            EXPECT_FALSE(op.process());
            EXPECT_FALSE(LastError::text().empty());
            // After the failed run the staged copy is dropped instead of committed. The layer
            // itself must still have no feature, which shows that nothing written before the
            // refusal reached it.
            EXPECT_TRUE(abandonStaged());
            EXPECT_FALSE(stagingLeftovers());
            EXPECT_EQ(ogrListing(provider, "merged").count, 0);
        }
        {
            DataStore* buildings = open(provider, "bldg", false);
            DataStore* bout = stageCopy(provider, "bout");
            ASSERT_NE(bout, nullptr);
            RefusingStore refusing(bout, 10);
            DataSpatialReadjust op;
            op.addDataStore(buildings);
            op.addOutputDataStore(&refusing);
            LastError::clear();
            EXPECT_FALSE(op.process());
            EXPECT_FALSE(LastError::text().empty());
            EXPECT_TRUE(abandonStaged());
            EXPECT_FALSE(stagingLeftovers());
            EXPECT_EQ(ogrListing(provider, "bout").count, 0);
        }
    }
}

TEST_F(BufferMergeRealDataTest, LandUseReadjustedUnderTheBuildings)
{
    ASSERT_TRUE(makeLayer("bldg", "buildings"));
    ASSERT_TRUE(makeLayer("landuse", "landuse"));
    ASSERT_TRUE(makeLayer("bout", "buildings", "SELECT * FROM buildings WHERE 0"));
    ASSERT_TRUE(makeLayer("lout", "landuse", "SELECT * FROM landuse WHERE 0"));
    for (OperatorProvider provider : {OperatorProvider::Shapefile, OperatorProvider::GeoPackage}) {
        SCOPED_TRACE(providerName(provider));
        DataStore* buildings = open(provider, "bldg", false);
        DataStore* landuse = open(provider, "landuse", false);
        DataStore* bout = open(provider, "bout", true);
        DataStore* lout = open(provider, "lout", true);
        ASSERT_TRUE(buildings && landuse && bout && lout);
        const std::vector<BufferRealRow> buildingRows = bufferRealRows(buildings, "osm_id");
        const std::vector<BufferRealRow> landuseRows = bufferRealRows(landuse, "osm_id");

        DataSpatialReadjust op;
        op.addDataStore(buildings);
        op.addDataStore(landuse);
        op.addOutputDataStore(bout);
        op.addOutputDataStore(lout);
        ASSERT_TRUE(op.process()) << LastError::text();
        // These outputs are opened directly, without a staged copy, so release() stands where the
        // merge test commits. The layers are listed and reopened after it, and the old pointers
        // are replaced.
        release(bout);
        release(lout);
        for (const char* layer : {"bout", "lout"}) {
            const OgrListing listing = ogrListing(provider, layer);
            EXPECT_GT(listing.count, 0) << layer;
            EXPECT_EQ(listing.valid, listing.count) << layer;
        }
        bout = open(provider, "bout", false);
        lout = open(provider, "lout", false);
        const std::vector<BufferRealRow> buildingOut = bufferRealRows(bout, "osm_id");
        const std::vector<BufferRealRow> landuseOut = bufferRealRows(lout, "osm_id");

        BufferRealGeos geos;
        const size_t bin = geos.add(buildingRows);
        const size_t lin = geos.add(landuseRows);
        const size_t bo = geos.add(buildingOut);
        std::vector<BufferRealRow> all(buildingOut);
        all.insert(all.end(), landuseOut.begin(), landuseOut.end());
        const size_t everything = geos.add(all);

        // Buildings unchanged: every building that overlaps no other
        // building is written as it is (a few buildings of the data overlap
        // each other; the smaller of such a pair gives way). Many have no
        // osm_id, so they are found by shape.
        const auto& sources = geos.set(bin);
        size_t unchanged = 0;
        size_t overlapping = 0;
        for (size_t j = 0; j < buildingRows.size(); ++j) {
            bool overlaps = false;
            // Shared walls have no area, so buildings that merely touch don't count as
            // overlapping.
            for (size_t k : geos.near(bin, sources.geometries[j]))
                overlaps = overlaps || (k != j && geos.intersectionArea(sources.geometries[j], sources.geometries[k]) > 0.0);
            if (overlaps) {
                ++overlapping;
                continue;
            }
            bool found = false;
            for (size_t i : geos.near(bo, sources.geometries[j]))
                found = found || geos.equal(geos.set(bo).geometries[i], sources.geometries[j]);
            unchanged += found ? 1 : 0;
            EXPECT_TRUE(found) << "building " << j << " changed";
        }
        // Of 1,000 buildings with 6 overlapping, 994 have to be found unchanged. The limit on the
        // next line keeps the skip from swallowing the test.
        EXPECT_EQ(unchanged + overlapping, buildingRows.size());
        EXPECT_LT(overlapping, 20u);
        EXPECT_GE(buildingOut.size() + overlapping, buildingRows.size());
        RecordProperty(std::string(providerName(provider)) + "BuildingsUnchanged", std::to_string(unchanged));

        // No overlap left among all outputs.
        const auto& outputs = geos.set(everything);
        double overlap = 0.0;
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j : geos.near(everything, outputs.geometries[i])) {
                // Takes a pair once and leaves out the polygon itself, which near() also returns.
                if (j > i)
                    overlap += geos.intersectionArea(outputs.geometries[i], outputs.geometries[j]);
            }
        }
        EXPECT_LT(overlap, geos.total(everything) * 1e-6);

        // Every land-use polygon written unless the polygons outranking it
        // cover it.
        std::set<std::string> written;
        for (const BufferRealRow& row : landuseOut)
            written.insert(row.id);
        const auto& lands = geos.set(lin);
        size_t missing = 0;
        for (size_t p = 0; p < landuseRows.size(); ++p) {
            if (written.count(landuseRows[p].id) != 0)
                continue;
            ++missing;
            std::vector<size_t> larger;
            for (size_t q : geos.near(lin, lands.geometries[p])) {
                // Rank goes by area, and equal areas count as outranking, so either of two equally
                // large polygons may be the one that gave way.
                if (q != p && lands.areas[q] >= lands.areas[p])
                    larger.push_back(q);
            }
            // The smaller remainder decides, so the larger land use or the buildings must cover
            // the polygon, either of them alone. A polygon with no neighbour keeps its full area
            // on both sides and fails.
            const double left = std::min(geos.areaLeft(lands.geometries[p], lin, larger),
                                         geos.areaLeft(lands.geometries[p], bin, geos.near(bin, lands.geometries[p])));
            EXPECT_LT(left, lands.areas[p] * 1e-6) << "land use " << landuseRows[p].id << " not written";
        }
        RecordProperty(std::string(providerName(provider)) + "LandUseWritten", std::to_string(landuseOut.size()));
        RecordProperty(std::string(providerName(provider)) + "LandUseMissing", std::to_string(missing));
    }
}

#endif

} // namespace
} // namespace BufferMergeRealDataTests
