// The layer facades over real data: the Liechtenstein buildings clipped by
// the municipalities and merged into a copy of themselves, the land use
// merged by its class and split into one layer per class, and the Czech parcels built into a topology,
// written and read back by path and measured.

#include <CartoOps/layer/LayerExtract.h>
#include <CartoOps/layer/LayerFusion.h>
#include <CartoOps/layer/LayerTopology.h>

#include "LayerTestSupport.h"

#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <cpl_string.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

// Under the sanitizers the buildings clipped and merged are the first 400
// of them, not all 3,723.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_LAYER_REAL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces its address sanitizer by this macro, while Clang answers through __has_feature
// above. Should both branches apply, the second definition is identical to the first, which the
// preprocessor accepts.
#define VEL_LAYER_REAL_SANITIZED 1
#endif
#ifdef VEL_LAYER_REAL_SANITIZED
const long long kLayerRealBuildings = 400;
#else
// This number is both the limit handed to copySharedHead and the feature count expected after the
// merges. The shared layer must hold at least that many buildings, or the copy comes out shorter
// and the count checks fail.
const long long kLayerRealBuildings = 3723;
#endif

namespace {

class LayerRealDataTest : public LayerFolderTest {};

// Read-only view of the first layer of a file, closed with the object. The layer handle belongs to
// the dataset and is valid only while this object lives. When a file does not open, both handles
// stay null, which is what the tests check before reading.
struct LayerRealOgr {
    GDALDatasetH dataset = nullptr;
    OGRLayerH layer = nullptr;
    explicit LayerRealOgr(const std::string& file)
    {
        GDALAllRegister();
        dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        layer = dataset != nullptr ? GDALDatasetGetLayer(dataset, 0) : nullptr;
    }
    ~LayerRealOgr()
    {
        if (dataset != nullptr)
            GDALClose(dataset);
    }
    // A copy would hold the same dataset handle, and the two destructors would close it twice.
    LayerRealOgr(const LayerRealOgr&) = delete;
    LayerRealOgr& operator=(const LayerRealOgr&) = delete;
    // Gives -1 when there is no layer, so a file that failed to open cannot pass for an empty one
    // with 0 features. TRUE makes OGR count by reading if it has no quick answer.
    long long count() { return layer != nullptr ? OGR_L_GetFeatureCount(layer, TRUE) : -1; }
    // Clones of every geometry, in file order.
    std::vector<OGRGeometryH> geometries()
    {
        // A feature without geometry leaves a null in its place, so an index in the result is the
        // feature's position in the file. The geometry reference dies with its feature, hence the
        // clones; the caller owns them and releases them with layerRealDestroy.
        std::vector<OGRGeometryH> out;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH g = OGR_F_GetGeometryRef(feature);
            out.push_back(g != nullptr ? OGR_G_Clone(g) : nullptr);
            OGR_F_Destroy(feature);
        }
        return out;
    }
};

void layerRealDestroy(std::vector<OGRGeometryH>& geometries)
{
    for (OGRGeometryH g : geometries)
        if (g != nullptr)
            OGR_G_DestroyGeometry(g);
    geometries.clear();
}

} // namespace

TEST_F(LayerRealDataTest, BuildingsClippedByMunicipalitiesAndMergedIntoThemselves)
{
    const std::string buildings = copySharedHead("liechtenstein", "buildings", kLayerRealBuildings);
    const std::string admin = copyShared("liechtenstein", "admin");
    if (buildings.empty() || admin.empty())
        GTEST_SKIP() << "the Liechtenstein data are missing";
    std::filesystem::create_directory(path("clip"));
    ASSERT_TRUE(LayerExtract::districtClip(buildings.c_str(), admin.c_str(), path("clip").c_str(), false))
        << StoreCore::LastError::text();

    LayerRealOgr districts(admin);
    std::vector<OGRGeometryH> outlines = districts.geometries();
    ASSERT_EQ(14u, outlines.size());
    long long pieces = 0;
    // Runs one step past the outlines on purpose: 14 outlines give the indexes 0 to 14, and so the
    // files buildings_clip0.shp to buildings_clip14.shp. The last one has no outline to compare
    // with and only has to open.
    for (std::size_t i = 0; i <= outlines.size(); ++i) {
        SCOPED_TRACE(i);
        // The number in the file name is the position of the district in the admin layer, so
        // outline i and clip file i belong together.
        LayerRealOgr clip(path("clip/buildings_clip" + std::to_string(i) + ".shp"));
        ASSERT_NE(nullptr, clip.layer);
        if (i == outlines.size())
            continue;  // what lies outside every district
        std::vector<OGRGeometryH> parts = clip.geometries();
        pieces += static_cast<long long>(parts.size());
        // Every piece lies in its district (the difference is rounding).
        OGRGeometryH grown = OGR_G_Buffer(outlines[i], 1e-6, 8);
        // The outline is grown by 1e-6 first because a cut corner is rounded to doubles and may
        // fall a hair outside the exact boundary. A piece without geometry fails here too.
        for (OGRGeometryH part : parts)
            ASSERT_TRUE(part != nullptr && OGR_G_Within(part, grown));
        OGR_G_DestroyGeometry(grown);
        layerRealDestroy(parts);
    }
    layerRealDestroy(outlines);
    // The comparison is strict: with 400 buildings, 400 pieces from the country polygon alone
    // would not do, and the municipalities have to add theirs.
    EXPECT_GT(pieces, kLayerRealBuildings);  // the country polygon holds them all again

    // Merged into a copy of themselves: the duplicate test appends nothing,
    // without it every building is there twice.
    for (const char* name : {"same", "twice"})
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            std::filesystem::copy_file(path(std::string("buildings") + ext), path(name + std::string(ext)));
    const std::string same = path("same.shp"), twice = path("twice.shp");
    // The first path is the layer that grows, so each merge gets its own copy and buildings stays
    // unchanged as the source. An empty FidList takes the whole source, as the doubled count below
    // shows.
    ASSERT_TRUE(LayerFusion::dataMerge(same.c_str(), buildings.c_str(), LayerFusion::FidList(), true));
    ASSERT_TRUE(LayerFusion::dataMerge(twice.c_str(), buildings.c_str(), LayerFusion::FidList(), false));
    EXPECT_EQ(kLayerRealBuildings, LayerRealOgr(same).count());
    EXPECT_EQ(2 * kLayerRealBuildings, LayerRealOgr(twice).count());
    // The ogrinfo check does not descend into subfolders, so the clip folder needs a call of its
    // own.
    EXPECT_TRUE(shapefilesOpenInOgrinfo(path("clip")));
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(LayerRealDataTest, LandUseMergedByClass)
{
    const std::string landuse = copyShared("liechtenstein", "landuse");
    if (landuse.empty())
        GTEST_SKIP() << "the Liechtenstein data are missing";
    ASSERT_TRUE(LayerExtract::mergeDistrict(landuse.c_str(), "landuse", path("merged.shp").c_str()))
        << StoreCore::LastError::text();
    // GEOS's union of each class, by the class value.
    std::map<std::string, OGRGeometryH> unions;
    {
        LayerRealOgr source(landuse);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(source.layer)) {
            const int index = OGR_F_GetFieldIndex(feature, "landuse");
            OGRGeometryH g = OGR_F_GetGeometryRef(feature);
            // An unset text reads as the empty value and makes a class too.
            if (g != nullptr) {
                // The text OGR returns is not ours to keep beyond the feature, so it is copied
                // into a string before it serves as the key.
                const std::string value = OGR_F_GetFieldAsString(feature, index);
                // GEOS can refuse a union when a ring crosses itself, so each geometry is repaired
                // first. The result is a new geometry owned by this loop, not by the feature.
                OGRGeometryH valid = OGR_G_MakeValid(g);
                // Looking up a new class inserts a null handle, and that null marks the first
                // feature of the class. The reference writes the running union straight back into
                // the map.
                OGRGeometryH& u = unions[value];
                if (u == nullptr) {
                    u = valid;
                } else {
                    // OGR_G_Union returns a third geometry and leaves both inputs alone, so the
                    // old union and the repaired part are destroyed before the new union takes
                    // their place.
                    OGRGeometryH next = OGR_G_Union(u, valid);
                    OGR_G_DestroyGeometry(u);
                    OGR_G_DestroyGeometry(valid);
                    u = next;
                }
            }
            OGR_F_Destroy(feature);
        }
    }
    LayerRealOgr merged(path("merged.shp"));
    ASSERT_NE(nullptr, merged.layer);
    std::map<std::string, int> seen;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(merged.layer)) {
        const std::string value = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "landuse"));
        ++seen[value];
        auto u = unions.find(value);
        EXPECT_NE(unions.end(), u) << value;
        if (u != unions.end()) {
            // Areas are compared because two correct unions may list their vertices and parts in a
            // different order. The tolerance is relative: a class of 50,000 square units may
            // differ by 0.05.
            const double expected = OGR_G_Area(u->second);
            EXPECT_NEAR(expected, OGR_G_Area(OGR_F_GetGeometryRef(feature)), 1e-6 * expected) << value;
        }
        OGR_F_Destroy(feature);
    }
    // Each merged class was found among the unions above, so equal sizes mean that no class is
    // missing. The loop below then makes sure that none was written as two features.
    EXPECT_EQ(unions.size(), seen.size());
    for (const auto& entry : seen)
        EXPECT_EQ(1, entry.second) << entry.first;
    for (auto& entry : unions)
        OGR_G_DestroyGeometry(entry.second);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(LayerRealDataTest, LandUseSplitByClass)
{
    const std::string landuse = copyShared("liechtenstein", "landuse");
    if (landuse.empty())
        GTEST_SKIP() << "the Liechtenstein data are missing";
    // The features of each class that have a geometry, by OGR.
    std::map<std::string, long long> expected;
    {
        LayerRealOgr source(landuse);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(source.layer)) {
            const int index = OGR_F_GetFieldIndex(feature, "landuse");
            // Unlike the merge, the split is expected to leave out features with an unset or empty
            // class. A layer written for them would add an empty key to split and break the
            // comparison at the end.
            if (OGR_F_GetGeometryRef(feature) != nullptr && OGR_F_IsFieldSetAndNotNull(feature, index)
                && *OGR_F_GetFieldAsString(feature, index) != '\0')
                ++expected[OGR_F_GetFieldAsString(feature, index)];
            OGR_F_Destroy(feature);
        }
    }
    // With nothing expected, a split that wrote no layer would compare equal and the test would
    // prove nothing.
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(LayerExtract::layeredLayer(landuse.c_str(), "landuse", true, true)) << StoreCore::LastError::text();
    // Every layer holds one class whole and is named after it.
    std::map<std::string, long long> split;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        const std::string file = entry.path().filename().string();
        // The source lies in the same folder as the layers split from it and holds all classes
        // mixed, so it is passed over.
        if (entry.path().extension() != ".shp" || file == "landuse.shp")
            continue;
        LayerRealOgr layer(entry.path().string());
        ASSERT_NE(nullptr, layer.layer) << file;
        std::string value;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer.layer)) {
            const std::string own = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "landuse"));
            EXPECT_TRUE(value.empty() || value == own) << file;
            value = own;
            OGR_F_Destroy(feature);
        }
        // A class "forest" has to be in landuse_forest.shp. A layer without features leaves the
        // value empty and fails here, unless it is named landuse_.shp.
        EXPECT_EQ("landuse_" + value + ".shp", file);
        split[value] = layer.count();
    }
    EXPECT_EQ(expected, split);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}

TEST_F(LayerRealDataTest, CzechParcelsTopologyByPathAndMeasures)
{
    const std::string parcels = copyShared("cadastre-cz", "parcely");
    if (parcels.empty())
        GTEST_SKIP() << "the cadastre data are missing";
    struct ParcelTopologyDeleter {
        void operator()(Vel::Algorithm::Topology* t) const { Vel::Algorithm::Topology::destroyTopology(t); }
    };
    using ParcelTopology = std::unique_ptr<Vel::Algorithm::Topology, ParcelTopologyDeleter>;
    LayerTopology::PathList paths;
    paths.push_back(parcels.c_str());
    LayerTopology::Tolerances tolerances;
    // The tolerances are read by position and there must be five of them; LayerTopologyTest checks
    // that a list of four is refused.
    for (double t : {1e-6, 1e-6, 0.0, 0.0, 1e-9})
        tolerances.push_back(t);
    LayerTopology::Steps steps;
    // Nine switches, also by position. The zeros at indexes 6 and 7 are the same two steps that
    // layerTopologySteps leaves off.
    for (char s : {1, 1, 1, 1, 1, 1, 0, 0, 1})
        steps.push_back(s);
    ParcelTopology built(Vel::Algorithm::Topology::createTopology());
    ASSERT_TRUE(LayerTopology::buildTopologyData(*built, paths, tolerances, steps)) << StoreCore::LastError::text();
    // Only a lower bound; the exact number matters further down, where the imported topology must
    // have as many faces as the built one.
    EXPECT_GE(built->getNetPolygonsSize(), 644u);
    std::filesystem::create_directory(path("topo"));
    ASSERT_TRUE(LayerTopology::topologyExport(*built, path("topo/parcels.shp").c_str(), parcels.c_str(), true, false))
        << StoreCore::LastError::text();
    ParcelTopology read(Vel::Algorithm::Topology::createTopology());
    // Import takes the same base path as the export. The layers themselves carry names derived
    // from it, as net_arc_vel.shp is from net.shp in LayerTopologyTest.
    ASSERT_TRUE(LayerTopology::topologyImport(*read, path("topo/parcels.shp").c_str()))
        << StoreCore::LastError::text();
    EXPECT_EQ(built->getTopoNodesSize(), read->getTopoNodesSize());
    EXPECT_EQ(built->getTopoArcsSize(), read->getTopoArcsSize());
    EXPECT_EQ(built->getNetPolygonsSize(), read->getNetPolygonsSize());
    for (const auto& entry : std::filesystem::directory_iterator(path("topo")))
        if (entry.path().extension() == ".shp") {
            EXPECT_NE(nullptr, LayerRealOgr(entry.path().string()).layer) << entry.path();
        }

    // Measured areas: GEOS's area of each parcel (a Double field of
    // precision 0 keeps whole square metres), and in total within 0.5 % of
    // the cadastre's own.
    ASSERT_TRUE(LayerFusion::dataMeasure(parcels.c_str(), nullptr, "AREA_M", nullptr, nullptr, nullptr, nullptr,
        nullptr, false))
        << StoreCore::LastError::text();
    // Opened only after dataMeasure has returned, because the AREA_M field is written into the
    // parcels file itself and has to be there when OGR reads the field list.
    LayerRealOgr measured(parcels);
    double written = 0.0, cadastre = 0.0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(measured.layer)) {
        const double area = OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "AREA_M"));
        written += area;
        cadastre += OGR_F_GetFieldAsDouble(feature, OGR_F_GetFieldIndex(feature, "VymeraParc"));
        // Rounding to whole square metres moves a value by at most 0.5: an area of 812.37 is
        // stored as 812, which is 0.37 off. The extra 1e-6 absorbs floating-point error at exactly
        // one half.
        EXPECT_NEAR(OGR_G_Area(OGR_F_GetGeometryRef(feature)), area, 0.5 + 1e-6) << OGR_F_GetFID(feature);
        OGR_F_Destroy(feature);
    }
    // Single parcels are not held against the cadastre, only the sums: for 1,000,000 square metres
    // the measured total may be 5,000 off.
    EXPECT_NEAR(cadastre, written, 0.005 * cadastre);
    EXPECT_TRUE(shapefilesOpenInOgrinfo(path("topo")));
    EXPECT_TRUE(shapefilesOpenInOgrinfo(m_folder));
}
