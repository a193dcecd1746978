// The building and polygon merge missions over the shared Liechtenstein and
// Czech layers, run from a mission file through the taskrunner program and
// set beside GEOS: mission 55 beside the concave hull (ratio 0.3) of each
// group's union, mission 62 beside TopologyPreserveSimplify at 5 m, mission
// 56 beside a closing (buffer 2.5 m, union, buffer -2.5 m), the GEOS figures
// taken through the SQLite dialect of ogrinfo where it offers them.

#include "MissionTestSupport.h"

#include <TaskRunner/BatchLog.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/MultiPolygon.h>

#include <geos_c.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#if defined(VEL_OGRINFO)

namespace MissionTest {
namespace {

// Buildings closer than this belong to one group.
constexpr double kGroupDistance = 2.0;

// Lets a unique_ptr give a geometry back through the factory instead of plain delete. The tests
// wrap clones and the result of difference() in it; unique_ptr does not call it for a null
// pointer.
struct GeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using GeometryPtr = std::unique_ptr<Geometries::Geometry, GeometryDeleter>;

// Union-find lookup: a root is an index that is its own parent. It shortens the chain as it walks,
// so parent is changed even by a mere lookup.
size_t findRoot(std::vector<size_t>& parent, size_t i)
{
    // Each step hangs i on its grandparent and moves there. With the chain 3 -> 2 -> 1 -> 0, a
    // call for 3 sets parent[3] to 1, goes on to 1, and returns 0; the next call for 3 has one
    // link fewer to follow.
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// The group of each geometry: connected groups of geometries lying within
// the distance of one another, numbered from 0 in the order of their first
// member.
std::vector<int> connectedGroups(const std::vector<GeometryPtr>& geometries, double distance)
{
    const size_t n = geometries.size();
    std::vector<Geometries::Envelope> boxes;
    for (const GeometryPtr& g : geometries) {
        Geometries::Envelope box = g->getEnvelope();
        // Half the distance goes on each box, so two boxes 2 m apart grow by 1 m each and just
        // touch. The box test then picks the candidates, and the exact distance below decides.
        box.expandBy(distance / 2.0);
        boxes.push_back(box);
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Only the indices are sorted by left edge; boxes and geometries keep their input order, which
    // the returned groups follow too.
    std::sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return boxes[a].getMinX() < boxes[b].getMinX(); });
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t a = 0; a < n; ++a) {
        const size_t i = order[a];
        // Boxes further on in the order start no further left, so the first one starting beyond
        // the right edge of box i ends the search. Starting at a + 1 looks at each pair once.
        for (size_t b = a + 1; b < n && boxes[order[b]].getMinX() <= boxes[i].getMaxX(); ++b) {
            const size_t j = order[b];
            // The cheap box test runs first, so that the exact distance is computed only for near
            // pairs. Joining roots makes groups transitive: with A to B 1.5 m and B to C 1.5 m all
            // three share a group, even if A and C are 3 m apart.
            if (boxes[i].intersect(boxes[j])
                && GeosBridge::GeometryAlgo::distance(geometries[i].get(), geometries[j].get()) <= distance)
                parent[findRoot(parent, i)] = findRoot(parent, j);
        }
    }
    // Roots are arbitrary indices, so they are renumbered without gaps by first appearance: roots
    // 5, 5, 2 become groups 0, 0, 1.
    std::map<size_t, int> numbers;
    std::vector<int> groups(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t root = findRoot(parent, i);
        if (numbers.find(root) == numbers.end()) {
            // The size is read before the new root is entered, so the first root gets 0.
            const int next = static_cast<int>(numbers.size());
            numbers[root] = next;
        }
        groups[i] = numbers[root];
    }
    return groups;
}

// The vertices of a polygon or multipolygon, every ring counted.
long countPoints(const Geometries::Geometry* geometry)
{
    // The type test guards the cast below it. Null and types other than the two handled here fall
    // through to the 0 at the end.
    if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
        long count = static_cast<long>(polygon->getExteriorRing()->getPointsCount());
        for (uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += static_cast<long>(polygon->getInteriorRing(i)->getPointsCount());
        return count;
    }
    if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
        long count = 0;
        for (uint64_t i = 0; i < members->getCount(); ++i)
            count += countPoints(members->getPolygon(i));
        return count;
    }
    return 0;
}

// The GEOS geometry of ours, through WKB.
GEOSGeometry* toGeos(GEOSContextHandle_t h, const Geometries::Geometry* geometry)
{
    // The caller owns the result and must destroy it with the same context handle. The WKB buffer
    // can be freed straight after parsing, because GEOS builds a geometry of its own from it;
    // without a buffer the result is null.
    size_t size = 0;
    unsigned char* wkb = GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    GEOSGeometry* result = wkb != nullptr ? GEOSGeomFromWKB_buf_r(h, wkb, size) : nullptr;
    GeosBridge::GeometryAlgo::freeBuffer(wkb);
    return result;
}

// Copies the shared layers into a data folder under the fixture's path, so that missions read and
// write there and not in the shared folder. The tests build mission text with mission(), run it,
// and measure the written layers through sql() or by reading them back.
class BuildingRealDataTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        std::filesystem::create_directory(path("data"));
        for (const char* layer : {"liechtenstein/buildings", "liechtenstein/landuse", "cadastre-cz/budovy",
                 "cadastre-cz/parcely"}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string from = std::string(VEL_SHARED_DATA_DIR) + "/" + layer + ext;
                // The source folder is dropped from the name: "cadastre-cz/budovy" becomes
                // data/budovy.shp. All layers thus lie side by side in one folder, which ogrinfo
                // can open as one data source.
                const std::string name = std::filesystem::path(layer).filename().string();
                // A part that a layer does not have is passed over, since copy_file would throw on
                // a missing source.
                if (exists(from))
                    std::filesystem::copy_file(from, path("data/") + name + ext);
            }
        }
        m_ready = exists(path("data/buildings.shp")) && exists(path("data/budovy.shp"));
    }

    std::string log() const { return readFile(path(TaskRunner::kBatchLogFileName)); }

    // The numbers the SQLite dialect's query over the data folder gives under
    // the names; -1 for a null.
    std::map<std::string, double> sql(const std::string& query)
    {
        // The query stands in double quotes on a shell command line, so it must hold no double
        // quote, dollar sign or backtick. Each shapefile of the folder is a table under its base
        // name, which lets a query join an output with its input. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_EQ(command(std::string(VEL_OGRINFO) + " -ro -q -dialect SQLite -sql \"" + query + "\" '"
                      + path("data") + "'"),
            0)
            << readFile(path("command.out"));
        return ogrInfoNumbers(readFile(path("command.out")));
    }

    // Builds one Mission element; settings go inside ParaIn, after the input path. The results can
    // be joined with + to run several missions from one file.
    static std::string mission(int id, const std::string& input, const std::string& output,
        const std::string& settings)
    {
        return "<Mission id=\"" + std::to_string(id) + "\" note=\"m" + output + "\"><ParaIn><FilePath>data/" + input
            + ".shp</FilePath>" + settings + "</ParaIn><ParaOut><FilePath>data/" + output
            + ".shp</FilePath></ParaOut></Mission>";
    }

    // Stays false when a layer checked in SetUp is absent; the tests then skip instead of failing.
    bool m_ready = false;
};

// Groups the buildings independently of the mission, writes the group number as a field, lets
// mission 55 merge by that field, and then checks the outlines against the buildings still held in
// memory.
TEST_F(BuildingRealDataTest, Mission55MergesEachGroupBesideTheConcaveHull)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    // The buildings with the number of their group, written by the test.
    std::vector<GeometryPtr> buildings;
    // Runs parallel to buildings: a missing id is stored as an empty string, so that index i means
    // the same building in both.
    std::vector<std::string> ids;
    {
        DataStore* source = openStore(path("data/buildings.shp"));
        ASSERT_NE(source, nullptr);
        source->ResetReading();
        while (StoreCore::Feature* feature = source->GetNextFeature()) {
            const auto& attributes = feature->Attributemap();
            const int key = source->GetFeatureSchema()->GetFieldIndex("osm_way_id");
            const char* id = attributes.find(key) ? attributes.at(key).toString() : nullptr;
            ids.push_back(id != nullptr ? id : "");
            // The feature is destroyed right below, so the geometry is cloned to outlive it and
            // the store.
            buildings.emplace_back(feature->GetGeometry()->clone());
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(source);
    }
    // Stopping here also keeps max_element below from being dereferenced on an empty range.
    ASSERT_EQ(buildings.size(), 3723u);
    const std::vector<int> groups = connectedGroups(buildings, kGroupDistance);
    // Group numbers start at 0 and have no gaps, so the highest plus one is their count.
    const int groupCount = *std::max_element(groups.begin(), groups.end()) + 1;
    {
        std::unique_ptr<StoreCore::FeatureSchema> schema(StoreCore::FeatureSchema::CreateFeatureSchema(""));
        schema->SetStringEncoding(StoreCore::Encoding_UTF8);
        // The field positions given here, 1 for osm_way_id and 2 for grp, are the ones used by
        // AddAttribute when the features are filled below.
        schema->AddField(0, StoreCore::Field::CreateField("FID", "", StoreCore::DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FID");
        schema->AddField(1, StoreCore::Field::CreateField("osm_way_id", "", StoreCore::DataType_String, 20, 0, ""),
            true);
        schema->AddField(2, StoreCore::Field::CreateField("grp", "", StoreCore::DataType_String, 12, 0, ""), true);
        schema->AddField(3, StoreCore::Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, 10, 0, ""),
            true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_Polygon);
        DataStore* grouped = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
            path("data/grouped.shp").c_str(), "grouped", schema.get(), "", StoreCore::SpatialReferenceType_Uknown,
            true, false);
        ASSERT_NE(grouped, nullptr);
        for (size_t i = 0; i < buildings.size(); ++i) {
            StoreCore::Feature feature(-1, "", grouped->GetFeatureSchema());
            feature.AddAttribute(1, StoreCore::Variant(ids[i].c_str()));
            feature.AddAttribute(2, StoreCore::Variant(std::to_string(groups[i]).c_str()));
            // A clone is handed over, because the original is needed later for the equality, cover
            // and area figures.
            feature.SetGeometry(buildings[i]->clone(), true);
            ASSERT_GE(grouped->InsertFeature(&feature), 0);
        }
        // The store is released before the mission runs, since the taskrunner program opens the
        // same files itself.
        TaskRunner::releaseDataStore(grouped);
    }

    ASSERT_EQ(runMissions(mission(55, "grouped", "outlines", "<Field>grp</Field><Parameter/>")), 0) << log();
    // The outlines by group.
    std::map<int, GeometryPtr> outlines;
    // Counts features, while the map holds one outline per group. Were one group written twice,
    // the map would still have the right size but this count would be one too high.
    size_t written = 0;
    {
        DataStore* result = openStore(path("data/outlines.shp"));
        ASSERT_NE(result, nullptr);
        const int key = result->GetFeatureSchema()->GetFieldIndex("grp");
        result->ResetReading();
        while (StoreCore::Feature* feature = result->GetNextFeature()) {
            const auto& attributes = feature->Attributemap();
            const char* text = attributes.find(key) ? attributes.at(key).toString() : nullptr;
            ++written;
            if (text != nullptr && feature->GetGeometry() != nullptr)
                outlines[std::atoi(text)].reset(feature->GetGeometry()->clone());
            StoreCore::Feature::DestroyFeature(feature);
        }
        TaskRunner::releaseDataStore(result);
    }
    // One feature per group, every one valid.
    EXPECT_EQ(written, static_cast<size_t>(groupCount));
    // Stops on a mismatch, because outlines[...] further down would silently add a null entry for
    // a group that is not there.
    ASSERT_EQ(outlines.size(), static_cast<size_t>(groupCount));
    std::map<int, int> sizes;
    for (int group : groups)
        ++sizes[group];
    // Only a result of 1 counts as valid; whatever else isValid returns adds to the invalid ones.
    size_t invalid = 0;
    for (const auto& outline : outlines)
        invalid += GeosBridge::GeometryAlgo::isValid(outline.second.get()) == 1 ? 0 : 1;
    EXPECT_EQ(invalid, 0u);
    // One-building groups come back as they were; every building lies in
    // the outline of its group.
    size_t singles = 0, unchanged = 0, uncovered = 0;
    double ourArea = 0.0, sourceArea = 0.0;
    long ourPoints = 0, sourcePoints = 0;
    for (size_t i = 0; i < buildings.size(); ++i) {
        const Geometries::Geometry* outline = outlines[groups[i]].get();
        if (sizes[groups[i]] == 1) {
            ++singles;
            // The comparison goes vertex by vertex with a tolerance of 1e-9, so a redrawn outline
            // of the same shape but with other vertices would not count as unchanged.
            unchanged += GeosBridge::GeometryAlgo::equalsexact(outline, buildings[i].get(), 1e-9) ? 1 : 0;
        }
        // Covered to rounding: what of the building lies outside its outline
        // has no area to speak of.
        GeometryPtr outside(GeosBridge::GeometryAlgo::difference(buildings[i].get(), outline));
        if (outside != nullptr && GeosBridge::GeometryAlgo::getArea(outside.get()) > 1e-6)
            ++uncovered;
        sourceArea += GeosBridge::GeometryAlgo::getArea(buildings[i].get());
        sourcePoints += countPoints(buildings[i].get());
    }
    for (const auto& outline : outlines) {
        ourArea += GeosBridge::GeometryAlgo::getArea(outline.second.get());
        ourPoints += countPoints(outline.second.get());
    }
    // Without this, the next check would pass as 0 == 0 if no group had just one building.
    EXPECT_GT(singles, 0u);
    EXPECT_EQ(unchanged, singles);
    EXPECT_EQ(uncovered, 0u);

    // GEOS beside: the concave hull (ratio 0.3) of each group's union.
    GEOSContextHandle_t h = GEOS_init_r();
    std::map<int, std::vector<GEOSGeometry*>> members;
    for (size_t i = 0; i < buildings.size(); ++i)
        members[groups[i]].push_back(toGeos(h, buildings[i].get()));
    double hullArea = 0.0;
    long hullPoints = 0;
    for (auto& group : members) {
        // The collection takes over the member geometries, so they are not destroyed one by one;
        // destroying the collection frees them. The vector keeps only its pointer array.
        GEOSGeometry* collection = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, group.second.data(),
            static_cast<unsigned>(group.second.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, collection);
        // A lone building is cloned, not hulled, to match the mission, which leaves such groups as
        // they were; a hull could fill its notches. The clone also gives hull and united separate
        // owners to destroy. The final 0 allows no holes in the hull.
        GEOSGeometry* hull
            = group.second.size() == 1 ? GEOSGeom_clone_r(h, united) : GEOSConcaveHull_r(h, united, 0.3, 0);
        double area = 0.0;
        GEOSArea_r(h, hull, &area);
        hullArea += area;
        hullPoints += GEOSGetNumCoordinates_r(h, hull);
        GEOSGeom_destroy_r(h, hull);
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, collection);
    }
    // The context goes last, as each GEOS call above, the destroying ones included, needs it.
    GEOS_finish_r(h);
    std::printf("[ mission 55 ] %d groups of 3,723 buildings (%.0f m2, %ld vertices): outlines %.0f m2, %ld "
                "vertices, %zu buildings not covered; GEOS concave hulls (0.3) %.0f m2, %ld vertices\n",
        groupCount, sourceArea, sourcePoints, ourArea, ourPoints, uncovered, hullArea, hullPoints);
    // The GEOS totals are only printed for comparison; the check is against the source area alone.
    EXPECT_GE(ourArea, sourceArea);
}

TEST_F(BuildingRealDataTest, Mission62KeepsValidBuildingsValid)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    // Scale times epsilon gives the tolerance on the ground: 10000 * 0.0005 = 5, the same 5 that
    // is passed to SimplifyPreserveTopology below.
    const std::string parameter = "<Parameter><ResultScale>10000</ResultScale><Epsilon>0.0005</Epsilon></Parameter>";
    ASSERT_EQ(
        runMissions(mission(62, "buildings", "buildings5", parameter) + mission(62, "budovy", "budovy5", parameter)), 0)
        << log();
    // ST_IsValid yields 1 or 0, so its sum is the number of valid features and can be compared
    // directly with the count.
    auto ours = sql("SELECT COUNT(*) AS c, SUM(ST_IsValid(geometry)) AS v, SUM(ST_NPoints(geometry)) AS n "
                    "FROM buildings5");
    auto geos = sql("SELECT SUM(ST_NPoints(SimplifyPreserveTopology(geometry, 5))) AS n, "
                    "SUM(ST_IsValid(SimplifyPreserveTopology(geometry, 5))) AS v FROM buildings");
    std::printf("[ mission 62 ] Liechtenstein: %.0f of 3,723 written (%.0f dropped), %.0f valid, %.0f vertices of "
                "26,824; GEOS TopologyPreserveSimplify 5 m: %.0f vertices, %.0f valid\n",
        ours["c"], 3723 - ours["c"], ours["v"], ours["n"], geos["n"], geos["v"]);
    EXPECT_EQ(ours["v"], ours["c"]);
    // Some buildings may be dropped, but fewer than a tenth: 3723 * 0.9 is 3350.7, so at least
    // 3351 must be written.
    EXPECT_GT(ours["c"], 3723 * 0.9);
    EXPECT_LT(ours["n"], 26824);

    // The Czech buildings: none valid on input comes out invalid.
    auto czech = sql("SELECT COUNT(*) AS c, SUM(ST_IsValid(o.geometry)) AS v, "
                     "SUM(NOT ST_IsValid(o.geometry) AND ST_IsValid(b.geometry)) AS broken "
                     "FROM budovy5 o JOIN budovy b ON o.Kod = b.Kod");
    std::printf("[ mission 62 ] Czech: %.0f of 36 written, %.0f valid\n", czech["c"], czech["v"]);
    // The join on Kod sets each output beside its source, so a building already invalid on input
    // is not held against the mission. If the join found no rows, the sum would be null, read as
    // -1, and this check would fail.
    EXPECT_EQ(czech["broken"], 0);
    EXPECT_GT(czech["c"], 30);
}

TEST_F(BuildingRealDataTest, Mission56CoversEveryPolygonBesideAClosing)
{
    if (!m_ready)
        GTEST_SKIP() << "shared data missing";
    // The 5 here matches the 2.5 m closing below: growing both sides of a gap by 2.5 m bridges
    // gaps up to 5 m wide.
    const std::string parameter = "<Parameter><DistanceFilterEpsilon>5</DistanceFilterEpsilon></Parameter>";
    ASSERT_EQ(runMissions(mission(56, "parcely", "parcels_merged", "<Field>DruhPozemk</Field>" + parameter)
                  + mission(56, "landuse", "landuse_merged", "<Field>landuse</Field>" + parameter)),
        0)
        << log();
    struct Case {
        const char* input;
        const char* output;
    };
    for (const Case& c : {Case{"parcely", "parcels_merged"}, Case{"landuse", "landuse_merged"}}) {
        // Names the layer in a failure message, as both run through the same checks.
        SCOPED_TRACE(c.input);
        auto ours = sql(std::string("SELECT COUNT(*) AS c, SUM(ST_IsValid(geometry)) AS v, SUM(ST_Area(geometry)) "
                                    "AS a, SUM(ST_NPoints(geometry)) AS n FROM ")
            + c.output);
        // Everything in the layer must end up in a single feature. The cover query below relies on
        // this too: it pairs every input with every output row, so one output row means each input
        // is tested once.
        EXPECT_EQ(ours["c"], 1);
        EXPECT_EQ(ours["v"], 1);
        // The outline is widened by 1e-6 before the cover test, so that rounding along a shared
        // edge does not count as uncovered.
        auto uncovered = sql(std::string("SELECT COUNT(*) AS u FROM ") + c.input + " i, " + c.output
            + " o WHERE NOT ST_Covers(ST_Buffer(o.geometry, 1e-6), i.geometry)");
        EXPECT_EQ(uncovered["u"], 0);
        // The closing grows each polygon by 2.5 m, unites them and shrinks the result by the same
        // amount, which fills narrow gaps and leaves outer edges roughly in place. Its figures are
        // printed beside the mission's and not checked.
        auto closing = sql(std::string("SELECT ST_Area(x) AS a, ST_NPoints(x) AS n FROM (SELECT "
                                       "ST_Buffer(ST_Union(ST_Buffer(geometry, 2.5)), -2.5) AS x FROM ")
            + c.input + ")");
        std::printf("[ mission 56 ] %s: merged %.0f m2, %.0f vertices; GEOS closing 2.5 m %.0f m2, %.0f vertices\n",
            c.input, ours["a"], ours["n"], closing["a"], closing["n"]);
    }
}

} // namespace
} // namespace MissionTest

#endif
