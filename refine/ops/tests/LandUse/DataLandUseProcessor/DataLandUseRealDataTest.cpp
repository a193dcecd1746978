// The land-use merge over the Czech cadastral parcels (644 polygons sharing
// their boundaries exactly), read from a shapefile and from a GeoPackage,
// with the level tree of their DruhPozemk land types.

#include "DataLandUseTestSupport.h"

#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <numeric>
#include <sstream>

namespace {

using namespace DataLandUseTest;

// Under the sanitizers the south-eastern quarter of the parcels (272).
#if defined(VEL_REFINEOPS_TESTS_SANITIZED)
const char* const kLandUseParcelWindow = "-687840 -1083200 -686820 -1081920";
#else
const char* const kLandUseParcelWindow = "";
#endif
using RefineOpsTestSupport::GeosSession;

// Makes the result layers and operators for both tests. Files are written to the fixture's data
// folder, and the operators are kept in m_ops so that tear-down reaches them even after a failed
// assertion.
class DataLandUseRealDataTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    DataLandUseRealDataTest() : RefineOpsFolderTest("landuse-cz") {}
    void TearDown() override
    {
        // The operators are reset before the base class tears down, while the layers they were
        // given are still in place. Those a test has already reset are reset a second time here.
        for (auto& op : m_ops)
            op->reset();
        RefineOpsFolderTest::TearDown();
    }

    // An empty layer after the source with the two text fields, made by
    // ogr2ogr beside it, opened for writing.
    StoreCore::DataStore* resultLike(const std::string& source, const std::string& layer, const std::string& target,
                                     bool gpkg)
    {
        // The target serves as both file and layer name, so each result within a test needs a
        // different one.
        const std::string out = m_data + "/" + target + (gpkg ? ".gpkg" : ".shp");
        // "WHERE 0" selects no row, so just the columns are taken over. The casts give the two
        // NULL columns a text type, which a bare NULL would not have.
        RefineOpsTestSupport::commandOutput(
            "ogr2ogr -q " + std::string(gpkg ? "-f GPKG " : "-lco ENCODING=UTF-8 ") + "'" + out + "' '" + source
            + "' -nln " + target + " -nlt POLYGON -dialect SQLite -sql \"SELECT *, CAST(NULL AS TEXT) AS MERGEID, "
            + "CAST(NULL AS TEXT) AS SRSID FROM " + layer + " WHERE 0\" 2>&1");
        return gpkg ? openDatabaseLayer(out, target, true) : openShapefile(out, true);
    }

    // The copied parcels' shapefile again as a GeoPackage beside it.
    std::string parcelsAsGeoPackage()
    {
        const std::string gpkg = m_data + "/parcely.gpkg";
        // The copied shapefile has to exist by now. The command's output is dropped, so the
        // callers check that the GeoPackage is there.
        RefineOpsTestSupport::commandOutput("ogr2ogr -q -f GPKG '" + gpkg + "' '" + m_data
                                            + "/parcely.shp' -nln parcely -nlt POLYGON 2>&1");
        return gpkg;
    }

    // Sets up a new operator without thresholds and without a proximity table; a test adds these
    // itself. A tree that cannot be read is reported as a failure, but the operator is still
    // returned.
    DataLandUseProcessor& operatorFor(StoreCore::DataStore* source, StoreCore::DataStore* result)
    {
        m_ops.emplace_back(new DataLandUseProcessor());
        DataLandUseProcessor& op = *m_ops.back();
        op.setSrsLayer(source);
        op.setResLayer(result);
        EXPECT_TRUE(op.setTreeFilePath(VEL_LANDUSE_TREE_DIR "/cadastre-cz-parcely.xml", false))
            << StoreCore::LastError::text();
        op.setPropertyFieldName("DruhPozemk");
        op.setMergeIDInfoFieldName("MERGEID");
        op.setSrsIDInfoFieldName("SRSID");
        return op;
    }

    // Held through pointers so that the references returned by operatorFor() stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<DataLandUseProcessor>> m_ops;
};

// The geometry is a plain GEOS pointer that the struct does not release, and copies of a Parcel
// share it. ParcelRelease frees it once, through the vector.
struct Parcel {
    int fid;
    std::string code;
    GEOSGeometry* geometry;
};

// Releases the parcels' GEOS geometries on every path out of a test.
struct ParcelRelease {
    // Both members are references, so the object must be declared after the session and the
    // parcels. It is then destroyed first, while the GEOS context needed for the release still
    // exists.
    GeosSession& geos;
    std::vector<Parcel>& parcels;
    ~ParcelRelease()
    {
        for (Parcel& p : parcels)
            GEOSGeom_destroy_r(geos.context, p.geometry);
    }
};

// Reads all parcels in layer order; the tests use positions in this vector as parcel numbers.
// Geometries pass through WKT, so GEOS works on copies that do not depend on the store's features.
// The caller has to release them.
std::vector<Parcel> parcelsOf(StoreCore::DataStore* store, GeosSession& geos)
{
    std::vector<Parcel> parcels;
    const int code = store->GetFeatureSchema()->GetFieldIndex("DruhPozemk");
    // Reading is rewound before and after the loop, so the operator that uses the same store next
    // does not start at its end.
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        char* text = feature->Attributemap().find(code)
                         ? StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(code))
                         : nullptr;
        // The text is copied before it is freed. A parcel without the attribute gets an empty
        // code.
        const std::string value = text != nullptr ? text : "";
        StoreTools::DataStoreStream::freeString(text);
        parcels.push_back({feature->FID(), value,
                           geos.read(RefineOpsTestSupport::wktOf(feature->GetGeometry()))});
        StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return parcels;
}

// Written features as "wkt|merge ids|source id", in layer order.
std::vector<std::string> writtenKeys(StoreCore::DataStore* store)
{
    std::vector<std::string> keys;
    const int merged = store->GetFeatureSchema()->GetFieldIndex("MERGEID");
    const int source = store->GetFeatureSchema()->GetFieldIndex("SRSID");
    store->ResetReading();
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        std::string key = RefineOpsTestSupport::wktOf(feature->GetGeometry());
        for (int index : {merged, source}) {
            const char* t = index >= 0 && feature->Attributemap().find(index)
                                ? feature->Attributemap().at(index).toString()
                                : nullptr;
            key += "|" + std::string(t != nullptr ? t : "");
        }
        keys.push_back(key);
        StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return keys;
}

TEST_F(DataLandUseRealDataTest, SameClassMergeOfTheParcelsMatchesGeos)
{
    // The shared data may be absent on a machine, in which case the test is skipped and does not
    // fail.
    if (!copySharedLayer("cadastre-cz", "parcely", kLandUseParcelWindow))
        GTEST_SKIP() << "cadastre-cz/parcely is not in the shared data";
    const std::string shp = m_data + "/parcely.shp";
    const std::string gpkg = parcelsAsGeoPackage();
    ASSERT_TRUE(std::filesystem::exists(gpkg));

    // The same checks run on both formats, since FIDs, field limits and the reading of geometries
    // can differ between them.
    for (const bool fromGpkg : {false, true}) {
        SCOPED_TRACE(fromGpkg ? "GeoPackage" : "shapefile");
        StoreCore::DataStore* source = fromGpkg ? openDatabaseLayer(gpkg, "parcely") : openShapefile(shp);
        ASSERT_NE(source, nullptr);
        GeosSession geos;
        std::vector<Parcel> parcels = parcelsOf(source, geos);
        ParcelRelease release{geos, parcels};
        std::set<std::string> codes;
        for (const Parcel& p : parcels)
            codes.insert(p.code);
        // These exact figures describe the full set of parcels, so they are checked just when no
        // window is set.
        if (*kLandUseParcelWindow == '\0') {
            ASSERT_EQ(parcels.size(), 644u);
            ASSERT_EQ(codes, (std::set<std::string>{"10", "11", "13", "14", "2", "5", "6", "7"}));
        }
        // Also holds for the windowed set, and keeps the checks below from passing on a nearly
        // empty layer.
        ASSERT_GT(parcels.size(), 100u);
        double sourceArea = 0;
        for (const Parcel& p : parcels) {
            double a = 0;
            GEOSArea_r(geos.context, p.geometry, &a);
            sourceArea += a;
        }

        // Pairs GEOS finds sharing a boundary line.
        std::vector<std::pair<std::size_t, std::size_t>> sharing;
        // The tree narrows the candidates to parcels with meeting envelopes, so that not every
        // pair needs the costly relate. Its items are vector positions stored as pointer values,
        // not addresses.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.context, 10);
        for (std::size_t i = 0; i < parcels.size(); ++i)
            GEOSSTRtree_insert_r(geos.context, tree, parcels[i].geometry, reinterpret_cast<void*>(i));
        for (std::size_t i = 0; i < parcels.size(); ++i) {
            std::vector<std::size_t> hits;
            GEOSSTRtree_query_r(
                geos.context, tree, parcels[i].geometry,
                [](void* item, void* data) {
                    static_cast<std::vector<std::size_t>*>(data)->push_back(reinterpret_cast<std::size_t>(item));
                },
                &hits);
            // A query also returns the parcel itself, and each pair from both sides; j > i keeps a
            // pair once and drops the parcel's match with itself. The fifth place of the pattern
            // asks for a common boundary of dimension 1, so touching in a point does not count.
            // GEOS reports an error as 2, hence the comparison with 1.
            for (std::size_t j : hits)
                if (j > i && GEOSRelatePattern_r(geos.context, parcels[i].geometry, parcels[j].geometry, "****1****") == 1)
                    sharing.emplace_back(i, j);
        }
        GEOSSTRtree_destroy_r(geos.context, tree);
        // Makes sure that there are enough pairs for the comparison with the neighbour graph to
        // mean something.
        ASSERT_GT(sharing.size(), parcels.size());

        StoreCore::DataStore* graphOut = resultLike(fromGpkg ? gpkg : shp, "parcely", "graph", fromGpkg);
        ASSERT_NE(graphOut, nullptr);
        DataLandUseProcessor& graphOp = operatorFor(source, graphOut);
        DataLandUseProcessorProbe probe(graphOp);
        probe.load();
        // Checked in one direction: each pair found by GEOS must be in the operator's graph, which
        // may hold further pairs.
        for (const auto& pair : sharing) {
            const FidSet& n = probe.neighbours().at(parcels[pair.first].fid);
            EXPECT_EQ(n.count(parcels[pair.second].fid), 1u) << parcels[pair.first].fid << " " << parcels[pair.second].fid;
        }

        // Connected same-code components of the GEOS pairs.
        std::vector<std::size_t> root(parcels.size());
        // Each parcel starts as its own root. Pairs of equal code are then linked, and the number
        // of distinct roots at the end is the number of lands expected after the merge.
        std::iota(root.begin(), root.end(), 0);
        // Follows the links to the root and shortens the path on the way. With the links 3 to 2, 2
        // to 1 and 1 to 0, a search from 3 points 3 at 1, moves to 1 and ends at 0.
        std::function<std::size_t(std::size_t)> find = [&](std::size_t x) {
            while (root[x] != x)
                x = root[x] = root[root[x]];
            return x;
        };
        for (const auto& pair : sharing)
            if (parcels[pair.first].code == parcels[pair.second].code)
                root[find(pair.first)] = find(pair.second);
        std::set<std::size_t> components;
        for (std::size_t i = 0; i < parcels.size(); ++i)
            components.insert(find(i));

        std::vector<std::vector<std::string>> runs;
        // The merge runs twice into separate layers, so the comparison after the loop can show
        // that geometry, merged FIDs and order are repeatable.
        for (int run = 0; run < 2; ++run) {
            StoreCore::DataStore* out =
                resultLike(fromGpkg ? gpkg : shp, "parcely", "merged" + std::to_string(run), fromGpkg);
            ASSERT_NE(out, nullptr);
            DataLandUseProcessor& op = operatorFor(source, out);
            ASSERT_TRUE(op.exportResultSingle(0x01)) << StoreCore::LastError::text();
            runs.push_back(writtenKeys(out));
            EXPECT_EQ(RefineOpsTestSupport::firstInvalidGeometry(out), "");
            const std::string path = m_data + "/merged" + std::to_string(run) + (fromGpkg ? ".gpkg" : ".shp");
            op.reset();
            // Counted from the file by OGR after the reset, independently of the store that wrote
            // it, to show that all features arrived on disk.
            EXPECT_EQ(ogrFeatureCount(path, "merged" + std::to_string(run)), static_cast<long>(runs.back().size()));
        }
        EXPECT_EQ(runs[0], runs[1]);

        // Source FIDs are gathered in a set. Since both its size and the number of outputs must
        // equal the number of components, no two outputs can name the same source.
        std::set<std::string> sources;
        std::map<int, int> named;
        GEOSGeometry* geoms[2048];
        std::size_t count = 0;
        double sum = 0;
        for (const std::string& key : runs[0]) {
            const std::size_t bar = key.find('|');
            const std::size_t bar2 = key.find('|', bar + 1);
            sources.insert(key.substr(bar2 + 1));
            GEOSGeometry* g = geos.read(key.substr(0, bar));
            // The array has a fixed size, so a geometry beyond it is reported and released at
            // once, as it will not become part of the collection below.
            if (g == nullptr || count == 2048) {
                ADD_FAILURE() << "unreadable or too many outputs";
                GEOSGeom_destroy_r(geos.context, g);
                continue;
            }
            double a = 0;
            GEOSArea_r(geos.context, g, &a);
            sum += a;
            geoms[count++] = g;
            // The merged FIDs are counted for the GeoPackage alone, because the shapefile's text
            // field may cut a list in the middle of a number.
            if (fromGpkg) {
                std::stringstream ids(key.substr(bar + 1, bar2 - bar - 1));
                std::string id;
                while (std::getline(ids, id, ','))
                    ++named[std::stoi(id)];
            }
        }
        EXPECT_EQ(sources.size(), components.size());
        EXPECT_EQ(runs[0].size(), components.size());
        // The tolerance is relative to the total area, as summing many large coordinates leaves
        // rounding differences.
        EXPECT_NEAR(sum, sourceArea, 1e-9 * sourceArea);
        // The collection takes over the geometries in the array, so destroying it later frees them
        // as well; they must not be released one by one.
        GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, geoms,
                                                        static_cast<unsigned>(count));
        GEOSGeometry* merged = GEOSUnaryUnion_r(geos.context, all);
        double unionArea = 0;
        GEOSArea_r(geos.context, merged, &unionArea);
        // Overlaps count twice in the sum but once in the union. Two unit squares overlapping by
        // half would give 2 against 1.5.
        EXPECT_NEAR(unionArea, sum, 1e-7 * sum) << "output polygons overlap";
        GEOSGeom_destroy_r(geos.context, merged);
        GEOSGeom_destroy_r(geos.context, all);
        if (fromGpkg) {
            // Equal sizes rule out foreign FIDs, and the count of 1 for each parcel rules out one
            // that is lost or named by two outputs.
            ASSERT_EQ(named.size(), parcels.size());
            for (const Parcel& p : parcels)
                EXPECT_EQ(named[p.fid], 1) << p.fid;
        }
    }
}

// Small lands of the parcels merged away by bit 0x04 (plain, and by
// semantic proximity with a proximity table beside the tree) and by bit
// 0x08, each after 0x01: the outputs stay a coverage of the parcels.
TEST_F(DataLandUseRealDataTest, SmallParcelsMergeAwayAndTheOutputStaysACoverage)
{
    if (!copySharedLayer("cadastre-cz", "parcely", kLandUseParcelWindow))
        GTEST_SKIP() << "cadastre-cz/parcely is not in the shared data";
    const std::string shp = m_data + "/parcely.shp";
    const std::string gpkg = parcelsAsGeoPackage();
    ASSERT_TRUE(std::filesystem::exists(gpkg));
    // The tree with a proximity table: farmland is closest to forest, then
    // to other land; water to farmland.
    std::ifstream treeIn(VEL_LANDUSE_TREE_DIR "/cadastre-cz-parcely.xml");
    std::string tree((std::istreambuf_iterator<char>(treeIn)), std::istreambuf_iterator<char>());
    // The table is inserted before the last closing tag, so it becomes a child of the root element
    // and the file stays well-formed.
    const std::size_t end = tree.rfind("</BranchTrees>");
    ASSERT_NE(end, std::string::npos);
    tree.insert(end, "<ProximityTree><Level LevelID=\"1\"><Level LevelID=\"10\" LevelProximity=\"0.6\"/>"
                     "<Level LevelID=\"14\" LevelProximity=\"0.3\"/></Level><Level LevelID=\"11\">"
                     "<Level LevelID=\"1\" LevelProximity=\"0.5\"/></Level></ProximityTree>");
    const std::string proximityTree = m_folder + "/parcely-proximity.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // an operator reads it.
    std::ofstream(proximityTree) << tree;
    // Areas below which a parcel counts as small, by class code. The entry "1" also serves the
    // codes that have none of their own.
    const std::map<std::string, double> thresholds{{"1", 300}, {"10", 500}, {"11", 100}, {"13", 100}, {"14", 200}};
    // Repeats the operator's choice of threshold for the checks: code 10 gets its own 500, while
    // code 5 is not in the map and gets the 300 of class 1.
    auto thresholdOf = [&](const std::string& code) {
        const auto own = thresholds.find(code);
        return own != thresholds.end() ? own->second : thresholds.at("1");
    };

    // Each mode joins bit 0x01 with one of the small-land bits, which gives 5, 5 and 9. The first
    // two differ just in the tree they use.
    struct Run {
        const char* name;
        unsigned char mode;
        bool proximity;
    } runs[] = {{"0x04", 0x01 | 0x04, false}, {"0x04 semantic", 0x01 | 0x04, true}, {"0x08", 0x01 | 0x08, false}};
    for (const bool fromGpkg : {false, true}) {
        StoreCore::DataStore* source = fromGpkg ? openDatabaseLayer(gpkg, "parcely") : openShapefile(shp);
        ASSERT_NE(source, nullptr);
        GeosSession geos;
        std::vector<Parcel> parcels = parcelsOf(source, geos);
        ParcelRelease release{geos, parcels};
        ASSERT_GT(parcels.size(), 100u);
        double sourceArea = 0;
        std::size_t smallBefore = 0;
        std::vector<GEOSGeometry*> inputs;
        for (const Parcel& p : parcels) {
            double a = 0;
            GEOSArea_r(geos.context, p.geometry, &a);
            sourceArea += a;
            // Strictly below the threshold, the same rule by which the operator calls a land
            // small.
            smallBefore += a < thresholdOf(p.code) ? 1 : 0;
            // Cloned because the collection takes ownership of what it is given, while
            // ParcelRelease will free the originals.
            inputs.push_back(GEOSGeom_clone_r(geos.context, p.geometry));
        }
        GEOSGeometry* inputAll = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, inputs.data(),
                                                             static_cast<unsigned>(inputs.size()));
        // Computed once for each format and then used as the reference for all three runs.
        GEOSGeometry* inputUnion = GEOSUnaryUnion_r(geos.context, inputAll);
        GEOSGeom_destroy_r(geos.context, inputAll);
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(fromGpkg ? "GeoPackage " : "shapefile ") + run.name);
            // The extra "s" is needed because the plain and the semantic run have the same mode
            // number: the targets are small5, smalls5 and small9.
            const std::string target = std::string("small") + (run.proximity ? "s" : "") + std::to_string(run.mode);
            StoreCore::DataStore* out = resultLike(fromGpkg ? gpkg : shp, "parcely", target, fromGpkg);
            ASSERT_NE(out, nullptr);
            DataLandUseProcessor& op = operatorFor(source, out);
            // The tree is exchanged before the thresholds are added, since these are spread over
            // the classes of the tree loaded at that time.
            if (run.proximity) {
                ASSERT_TRUE(op.setTreeFilePath(proximityTree.c_str(), true)) << StoreCore::LastError::text();
            }
            // Sub-classes first: a class's threshold never replaces one
            // given before.
            for (const auto& threshold : thresholds) {
                // The map is sorted, so "1" would come first; it is left out here and added after
                // the loop.
                if (threshold.first != "1") {
                    ASSERT_TRUE(op.addLevelAreaEpsilons(threshold.first.c_str(), threshold.second));
                }
            }
            ASSERT_TRUE(op.addLevelAreaEpsilons("1", thresholds.at("1")));
            ASSERT_TRUE(op.exportResultSingle(run.mode)) << StoreCore::LastError::text();
            const std::vector<std::string> keys = writtenKeys(out);
            EXPECT_EQ(RefineOpsTestSupport::firstInvalidGeometry(out), "");
            // The operator is reset before the feature count is taken from the file.
            op.reset();
            EXPECT_EQ(ogrFeatureCount(m_data + "/" + target + (fromGpkg ? ".gpkg" : ".shp"), target),
                      static_cast<long>(keys.size()));

            std::map<int, int> named;
            std::vector<GEOSGeometry*> outputs;
            double sum = 0;
            std::size_t smallAfter = 0;
            for (const std::string& key : keys) {
                const std::size_t bar = key.find('|');
                const std::size_t bar2 = key.find('|', bar + 1);
                GEOSGeometry* g = geos.read(key.substr(0, bar));
                if (g == nullptr) {
                    ADD_FAILURE() << "unreadable output";
                    continue;
                }
                double a = 0;
                GEOSArea_r(geos.context, g, &a);
                sum += a;
                outputs.push_back(g);
                std::stringstream ids(key.substr(bar + 1, bar2 - bar - 1));
                std::string id;
                while (std::getline(ids, id, ','))
                    ++named[std::stoi(id)];
                // The written code is the representative's; its threshold
                // is that of the code's top class or its own.
                for (const Parcel& p : parcels)
                    if (p.fid == std::stoi(key.substr(bar2 + 1))) {
                        smallAfter += a < thresholdOf(p.code) ? 1 : 0;
                        break;
                    }
            }
            // Goes into the test report as a record of how much was merged; nothing is checked
            // here.
            RecordProperty(std::string(fromGpkg ? "gpkg " : "shp ") + run.name,
                           std::to_string(parcels.size()) + " parcels, " + std::to_string(smallBefore) + " small -> "
                               + std::to_string(keys.size()) + " outputs, " + std::to_string(smallAfter) + " small");
            EXPECT_NEAR(sum, sourceArea, 1e-9 * sourceArea);
            // Fewer small lands are required, not none: a land without a suitable neighbour may
            // remain.
            EXPECT_LT(smallAfter, smallBefore);
            EXPECT_LT(keys.size(), parcels.size());
            // A dBASE text field cuts long merge-ID texts: the GeoPackage
            // holds them whole.
            if (fromGpkg) {
                ASSERT_EQ(named.size(), parcels.size());
                for (const Parcel& p : parcels)
                    EXPECT_EQ(named[p.fid], 1) << p.fid;
            }
            GEOSGeometry* all = GEOSGeom_createCollection_r(geos.context, GEOS_GEOMETRYCOLLECTION, outputs.data(),
                                                            static_cast<unsigned>(outputs.size()));
            GEOSGeometry* merged = GEOSUnaryUnion_r(geos.context, all);
            double unionArea = 0;
            GEOSArea_r(geos.context, merged, &unionArea);
            EXPECT_NEAR(unionArea, sum, 1e-7 * sum) << "output polygons overlap";
            // No hole and no gap the parcels lacked.
            GEOSGeometry* differ = GEOSSymDifference_r(geos.context, merged, inputUnion);
            double differArea = 0;
            GEOSArea_r(geos.context, differ, &differArea);
            EXPECT_LT(differArea, 1e-7 * sourceArea);
            GEOSGeom_destroy_r(geos.context, differ);
            GEOSGeom_destroy_r(geos.context, merged);
            GEOSGeom_destroy_r(geos.context, all);
        }
        // Released after the last run, since each of the three compares its output with this
        // union.
        GEOSGeom_destroy_r(geos.context, inputUnion);
    }
}

} // namespace
