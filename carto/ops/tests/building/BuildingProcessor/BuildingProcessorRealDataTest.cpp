// The building facade over real layers (copied to a private folder): the
// merge by neighbourhood over the Czech cadastre's buildings, where features
// without geometry sit among the others, and over the Liechtenstein
// buildings, and the aggregation of the Liechtenstein buildings.

#include "BuildingMergeTestSupport.h"

#include <CartoOps/building/BuildingProcessor.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>

// Under the sanitizers the distances and merges run on the buildings west of
// a tenth of the layer's extent.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_BUILDING_FACADE_SANITIZED 1
#endif
#endif
#ifdef VEL_BUILDING_FACADE_SANITIZED
// The share is a fraction of the layer's extent, not of its number of buildings; it keeps the
// slower instrumented runs short.
const double kBuildingFacadeShare = 0.1;
#else
const double kBuildingFacadeShare = 1.0;
#endif

namespace PolygonMergeTests {
namespace {

using Vel::CartoKernel::BuildingProcessor;

using BuildingProcessorRealDataTest = PolygonMergeTest;

// FID to the integer value of the field, for every feature with a geometry.
std::map<int, int> realValuesByFid(DataStore* store, const char* field)
{
    std::map<int, int> values;
    const int index = store->GetFeatureSchema()->GetFieldIndex(field);
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // Features without geometry get no key, so the keys are exactly the buildings a merge can
        // list. An unset field counts as 0.
        if (feature->GetGeometry() != nullptr)
            values[feature->FID()] = feature->Attributemap().find(index) ? feature->Attributemap().at(index).toInt32() : 0;
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return values;
}

// Checks that the lists divide the buildings: each one with a geometry stands in one list, and
// each written feature carries the Kod of one of its own members. Which member is the largest is
// not checked here.
TEST_F(BuildingProcessorRealDataTest, NeighbourhoodMergeOfTheCzechBuildingsKeepsMembersAttributes)
{
    DataStore* input = realLayer("cadastre-cz", "budovy");
    if (input == nullptr)
        GTEST_SKIP() << "the Czech cadastre data are missing";
    const std::string path = m_folder + "/budovy_merged.shp";
    // The result takes over the input's schema, so that Kod exists there and can be compared.
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(DatastoreType_SHP, path.c_str(),
        "budovy_merged", input->GetFeatureSchema(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(result, nullptr) << LastError::text();
    ASSERT_TRUE(BuildingProcessor::processBuildingMerge(input, result, "IDS")) << LastError::text();
    const std::map<int, int> codes = realValuesByFid(input, "Kod");
    // FIDs 24 and 28 have no geometry: every listed member has one.
    EXPECT_EQ(codes.count(24), 0u);
    EXPECT_EQ(codes.count(28), 0u);
    const int codeField = result->GetFeatureSchema()->GetFieldIndex("Kod");
    const int listField = result->GetFeatureSchema()->GetFieldIndex("IDS");
    ASSERT_GE(listField, 0);
    // The FIDs met so far over all lists. An insert that adds nothing reveals a building listed
    // twice.
    std::set<int> listed;
    int written = 0;
    int foreign = 0;
    result->ResetReading();
    while (Feature* feature = result->GetNextFeature()) {
        ++written;
        const AttributeMap& values = feature->Attributemap();
        const int code = values.at(codeField).toInt32();
        // A null text is read as an empty list, as a stream cannot be built from a null pointer.
        // Such a feature would then count as foreign.
        std::stringstream text(values.at(listField).toString() != nullptr ? values.at(listField).toString() : "");
        bool ownCode = false;
        for (std::string token; std::getline(text, token, ',');) {
            const int fid = std::atoi(token.c_str());
            EXPECT_EQ(codes.count(fid), 1u) << "FID " << fid << " is no building with a geometry";
            EXPECT_TRUE(listed.insert(fid).second) << "FID " << fid << " in two lists";
            // The count is tested before at(), which would throw for an unknown FID; the
            // expectation above has already reported that case and the loop goes on.
            ownCode = ownCode || (codes.count(fid) != 0 && codes.at(fid) == code);
        }
        foreign += ownCode ? 0 : 1;
        Feature::DestroyFeature(feature);
    }
    EXPECT_EQ(foreign, 0);
    // With every listed FID known and none listed twice, equal sizes mean that no building is left
    // out. It also means that no list lost members to the length limit of the shapefile.
    EXPECT_EQ(listed.size(), codes.size());
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    // Runs after the release, so that ogrinfo reads the finished file.
    EXPECT_EQ(std::system(("ogrinfo -ro -so '" + path + "' >/dev/null 2>&1").c_str()), 0);
    std::printf("czech merge: %zu buildings with a geometry, %d written\n", codes.size(), written);
}

// The FIDs of the store's features with a geometry west of the share of its
// extent.
StoreCoreVectorT<int> realFidsWestOf(DataStore* store, double share)
{
    const double westOf = westOfShare(store, share);
    StoreCoreVectorT<int> fids;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        // The geometry is tested first, so liesWestOf is only asked about features that have one.
        if (feature->GetGeometry() != nullptr && liesWestOf(feature, westOf))
            fids.push_back(feature->FID());
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return fids;
}

// Writes the distances into the copied layer, then checks the form of every text and that two
// neighbours name each other with the same distance.
TEST_F(BuildingProcessorRealDataTest, DistanceTextsOfTheLiechtensteinBuildingsReadBackSymmetric)
{
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    StoreCoreVectorT<int> fids = realFidsWestOf(buildings, kBuildingFacadeShare);
    // Guards the checks below, which would pass on a nearly empty selection without showing much.
    ASSERT_GT(fids.size(), 100u);
    const std::set<int> listed(fids.begin(), fids.end());
    const auto start = std::chrono::steady_clock::now();
    // The copy is written in place through the path form.
    const std::string path = m_folder + "/buildings.shp";
    ASSERT_TRUE(BuildingProcessor::processBuildingDistance(path.c_str(), fids, "DIST", 1, 0.5)) << LastError::text();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Opened anew from the path, so the texts compared are those in the file and not those of the
    // store opened before the call.
    DataStore* written = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_UTF8, false);
    ASSERT_NE(written, nullptr);
    m_stores.push_back(written);
    // FID to its neighbours' distance texts; whether its text was cut.
    std::map<int, std::map<int, std::string>> neighbours;
    std::set<int> cut;
    std::size_t pairs = 0;
    std::size_t texts = 0;
    for (const auto& entry : fieldTextsByFid(written, "DIST")) {
        // Buildings outside the list must not receive a text.
        if (listed.count(entry.first) == 0) {
            EXPECT_EQ(entry.second, "") << "FID " << entry.first << " was not listed";
            continue;
        }
        const std::vector<std::string> tokens = buildingTextTokens(entry.second);
        ++texts;
        // A text needs at least the feature's own FID and 0, and an even number of tokens:
        // "1,0,0,2" has four. An odd number would mean a pair was split when the text was
        // shortened. These asserts protect the indexing that follows.
        ASSERT_GE(tokens.size(), 2u) << "FID " << entry.first;
        ASSERT_EQ(tokens.size() % 2, 0u) << entry.second;
        EXPECT_EQ(tokens[0], std::to_string(entry.first));
        EXPECT_EQ(tokens[1], "0");
        // Starts behind the own pair and takes two tokens at a time, neighbour and distance. The
        // distance is kept as text, to be compared exactly later.
        for (std::size_t i = 2; i + 1 < tokens.size(); i += 2) {
            neighbours[entry.first][std::atoi(tokens[i].c_str())] = tokens[i + 1];
            ++pairs;
        }
        // A text of 231 characters or more may have lost a further pair to the limit of 254, as
        // 231 + 24 = 255; one of 230 counts as complete. The margin can mark a complete text as
        // cut, which only means fewer comparisons.
        if (entry.second.size() + 24 > 254)
            cut.insert(entry.first);
    }
    // Every listed building must have been met in the file, so none was passed over.
    EXPECT_EQ(texts, fids.size());
    std::size_t checked = 0;
    for (const auto& own : neighbours) {
        for (const auto& other : own.second) {
            EXPECT_EQ(listed.count(other.first), 1u) << "FID " << other.first << " is no listed building";
            // A neighbour whose text may be shortened cannot be expected to name this building
            // back. The reverse needs no exception: what a shortened text still names is checked.
            if (cut.count(other.first) != 0)
                continue;
            const auto back = neighbours.find(other.first);
            // A building naming nobody has no entry in the map, so a missing entry already breaks
            // the symmetry. The assert also keeps the iterator from being used at the end.
            ASSERT_NE(back, neighbours.end()) << other.first << " does not name " << own.first;
            const auto same = back->second.find(own.first);
            ASSERT_NE(same, back->second.end()) << other.first << " does not name " << own.first;
            // Both sides must have written the same characters, so a distance that came out or was
            // rounded differently by direction would fail.
            EXPECT_EQ(same->second, other.second);
            ++checked;
        }
    }
    // Shows that the comparison really took place: on average more than one neighbour entry per
    // listed building was checked.
    EXPECT_GT(checked, fids.size());
    std::printf("liechtenstein distance: %zu buildings, %zu neighbour entries, %zu checked both ways, %zu cut, "
                "%.2f s\n", fids.size(), pairs, checked, cut.size(), seconds);
}

// No building may appear in two lists and none from outside the selection in any. That all are
// listed can only be demanded when no list was shortened.
TEST_F(BuildingProcessorRealDataTest, HierarchicalMergeOfTheLiechtensteinBuildingsListsEachOnce)
{
    DataStore* buildings = realLayer("liechtenstein", "buildings");
    if (buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein data are missing";
    StoreCoreVectorT<int> fids = realFidsWestOf(buildings, kBuildingFacadeShare);
    // Copied before the merge, which takes the vector itself and fills it when it is empty.
    const std::set<int> listed(fids.begin(), fids.end());
    const std::string path = m_folder + "/hierarchical.shp";
    DataStore* result = OverlayOps::DataStoreSetup::createConnectionAndDataStore(buildings, path.c_str(),
        "hierarchical", DatastoreType_SHP, true, false, nullptr);
    ASSERT_NE(result, nullptr) << LastError::text();
    // The notes are counted below, so those of earlier work have to go first.
    Vel::StoreCore::Notes::clear();
    ASSERT_TRUE(BuildingProcessor::processBuildingHierarchicalMerge(buildings, fids, result, "IDS", 0.5, 3.0, 0, 0))
        << LastError::text();
    std::set<int> seen;
    std::size_t written = 0;
    for (const auto& entry : fieldTextsByFid(result, "IDS")) {
        // Counts every feature of the result, also one whose list is empty.
        ++written;
        for (const std::string& token : buildingTextTokens(entry.second)) {
            const int fid = std::atoi(token.c_str());
            EXPECT_EQ(listed.count(fid), 1u) << "FID " << fid << " is no listed building";
            EXPECT_TRUE(seen.insert(fid).second) << "FID " << fid << " in two lists";
        }
    }
    // Lists cut to the shapefile's text are noted; the rest name every
    // building.
    std::size_t noted = 0;
    for (const std::string& line : Vel::StoreCore::Notes::lines())
        noted += line.find("entries left out") != std::string::npos ? 1 : 0;
    // A shortened list leaves out FIDs, so seen can then be smaller than the selection without a
    // building being lost.
    if (noted == 0) {
        EXPECT_EQ(seen.size(), listed.size());
    }
    // Fewer features than buildings means at least one group of two or more was merged; a plain
    // copy of the input would fail here.
    EXPECT_LT(written, listed.size());
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
    EXPECT_EQ(std::system(("ogrinfo -ro -so '" + path + "' >/dev/null 2>&1").c_str()), 0);
    std::printf("liechtenstein hierarchical merge: %zu buildings, %zu written, %zu lists cut\n", listed.size(),
        written, noted);
}

} // namespace
} // namespace PolygonMergeTests
