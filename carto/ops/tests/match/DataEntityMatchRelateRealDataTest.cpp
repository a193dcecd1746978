// The Liechtenstein municipalities (entity) against the land use
// (need-entity), the land use inside each municipality with "name"
// compared: on each side the matched, possible and unmatched outputs hold
// every feature with a geometry exactly once, every output opens in
// ogrinfo, and a second run on the same object writes the same layers.

#include <CartoOps/match/DataEntityMatchRelate.h>

#include "../../src/support/StoreHelpers.h"
#include "MatchTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace CartoOpsTests;
using Vel::CartoKernel::createOutputFromTemplate;
using Vel::CartoKernel::DataEntityMatchRelate;

namespace {

using FeatureKeys = std::multiset<std::string>;

// A feature told apart by its attributes and its shape's size and place.
FeatureKeys matchRealKeys(const std::string& path)
{
    // A multiset, so two features with equal keys count twice and a feature that is lost or
    // written double changes the result. A file that does not open is recorded as a failure and
    // gives an empty set.
    FeatureKeys keys;
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(dataset, nullptr) << path;
    if (dataset == nullptr)
        return keys;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGRFeatureH feature;
    while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // Features without a shape, or with an empty one, get no key, in the inputs as in the
        // outputs, so the comparison covers features with a geometry.
        if (geometry != nullptr && !OGR_G_IsEmpty(geometry)) {
            std::string key;
            for (int i = 0; i < OGR_F_GetFieldCount(feature); ++i)
                key += std::string(OGR_F_GetFieldAsString(feature, i)) + "|";
            OGREnvelope envelope;
            OGR_G_GetEnvelope(geometry, &envelope);
            // One decimal absorbs tiny differences in the numbers after a shape is copied: an area
            // of 12.34 and one of 12.3400001 both give "12.3".
            char size[96];
            std::snprintf(size, sizeof size, "%.1f|%.1f|%.1f", OGR_G_Area(geometry), envelope.MinX, envelope.MinY);
            keys.insert(key + size);
        }
        // The geometry belongs to the feature, so the key has to be complete before the feature is
        // destroyed.
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return keys;
}

bool matchRealOpensInOgrinfo(const std::string& path)
{
    // The output is thrown away because the exit status alone decides. A machine without ogrinfo
    // therefore fails this check too.
    const std::string command = "ogrinfo -ro -so '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class DataEntityMatchRelateRealDataTest : public MatchFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since path() below is used to name files in the private
        // folder.
        MatchFolderTest::SetUp();
        const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
        // The layers are copied so that the test works on its own files and leaves the shared data
        // as they are. One absent part of either shapefile skips the whole test instead of failing
        // it.
        for (const char* layer : {"admin", "landuse"}) {
            for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::string source = shared + "/" + layer + extension;
                if (!std::filesystem::exists(source))
                    GTEST_SKIP() << "the Liechtenstein data are missing";
                std::filesystem::copy_file(source, path(std::string(layer) + extension));
            }
        }
        // The last argument false opens the layer without update, so the inputs stay as they were
        // copied.
        m_admin = StorePtr(OverlayOps::DataStoreImport::importDataStore(path("admin.shp").c_str(), "admin",
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false));
        m_landuse = StorePtr(OverlayOps::DataStoreImport::importDataStore(path("landuse.shp").c_str(), "landuse",
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false));
        ASSERT_NE(m_admin, nullptr) << StoreCore::LastError::text();
        ASSERT_NE(m_landuse, nullptr) << StoreCore::LastError::text();
    }

    // One run into six new layers named after the prefix; the keys of each
    // output, by its note.
    std::map<std::string, FeatureKeys> run(DataEntityMatchRelate& op, const std::string& prefix)
    {
        // Even positions are entity outputs and odd ones need-entity outputs. The choice of
        // template layer below and the setters after it depend on this order.
        const char* notes[] = {"DstEntityDataStore", "DstNeedEntityDataStore", "DstEntityDataStore_Possible",
            "DstNeedEntityDataStore_Possible", "DstEntityDataStore_NoPossible", "DstNeedEntityDataStore_NoPossible"};
        StorePtr outputs[6];
        for (int i = 0; i < 6; ++i) {
            StoreCore::DataStore* output = nullptr;
            EXPECT_TRUE(createOutputFromTemplate(i % 2 == 0 ? m_admin.get() : m_landuse.get(),
                path(prefix + notes[i] + ".shp").c_str(), output, 0));
            outputs[i].reset(output);
        }
        // The operator gets plain pointers while the layers stay owned by this method, which
        // releases them before it returns. A further run on the same operator therefore has to set
        // all six again, as happens here.
        op.setOutPutEntityDataStore(outputs[0].get());
        op.setOutPutNeedEntityDataStore(outputs[1].get());
        op.setOutPutEntityDataStore_Possible(outputs[2].get());
        op.setOutPutNeedEntityDataStore_Possible(outputs[3].get());
        op.setOutPutEntityDataStore_NoPossible(outputs[4].get());
        op.setOutPutNeedEntityDataStore_NoPossible(outputs[5].get());
        EXPECT_TRUE(op.process()) << StoreCore::LastError::text();
        std::map<std::string, FeatureKeys> keys;
        for (int i = 0; i < 6; ++i) {
            // The layer is released before its file is read, so that what the store still holds is
            // written out and the file is closed.
            outputs[i].reset();
            const std::string file = path(prefix + notes[i] + ".shp");
            EXPECT_TRUE(matchRealOpensInOgrinfo(file)) << file;
            keys[notes[i]] = matchRealKeys(file);
        }
        return keys;
    }

    // Both inputs must outlive the operator, which is given plain pointers to them. As fixture
    // members they last until the test body, and the operator in it, are gone.
    StorePtr m_admin;
    StorePtr m_landuse;
};

FeatureKeys matchRealUnion(const FeatureKeys& a, const FeatureKeys& b, const FeatureKeys& c)
{
    // Inserting into a multiset adds up the copies: a feature found in two of the three outputs
    // appears twice here and no longer equals the input, where it appears once.
    FeatureKeys all = a;
    all.insert(b.begin(), b.end());
    all.insert(c.begin(), c.end());
    return all;
}

TEST_F(DataEntityMatchRelateRealDataTest, MunicipalitiesAgainstLandUse)
{
    // The input keys come from the copied files through the same reader as the outputs, so both
    // sides are formatted and rounded alike.
    const FeatureKeys admin = matchRealKeys(path("admin.shp"));
    const FeatureKeys landuse = matchRealKeys(path("landuse.shp"));
    DataEntityMatchRelate op;
    op.setDataStore_Entity(m_admin.get());
    op.setDataStore_NeedEntity(m_landuse.get());
    op.setRelateRule(StoreCore::SpatialOperations_Within);
    op.addEntityFieldName("name");
    op.addNeedEntityFieldName("name");
    std::map<std::string, FeatureKeys> first = run(op, "first_");

    // Equality checks two things at once: no municipality is missing from the three outputs, and
    // none is written to two of them.
    EXPECT_EQ(matchRealUnion(first["DstEntityDataStore"], first["DstEntityDataStore_Possible"],
                  first["DstEntityDataStore_NoPossible"]),
        admin);
    EXPECT_EQ(matchRealUnion(first["DstNeedEntityDataStore"], first["DstNeedEntityDataStore_Possible"],
                  first["DstNeedEntityDataStore_NoPossible"]),
        landuse);
    // Named land use inside named municipalities shares letters with them.
    EXPECT_FALSE(first["DstNeedEntityDataStore"].empty());
    // Together with the check above, this rules out a run that passes by putting all land use into
    // one output.
    EXPECT_FALSE(first["DstNeedEntityDataStore_NoPossible"].empty());
    size_t matchedNeed = first["DstNeedEntityDataStore"].size();
    size_t possibleNeed = first["DstNeedEntityDataStore_Possible"].size();

    // The same operator runs again without a reset and with its field lists unchanged. The new
    // prefix gives new files, so the first results are not overwritten.
    std::map<std::string, FeatureKeys> second = run(op, "second_");
    // The maps are compared output by output, so a feature that moved from matched to possible
    // would fail here even though the unions stay equal.
    EXPECT_EQ(second, first);
    // These figures are printed for the reader of the log and are not checked.
    std::printf("[ figures  ] %zu municipalities, %zu land use: %zu matched, %zu possible need-entity features, "
                "%zu matched entities\n",
        admin.size(), landuse.size(), matchedNeed, possibleNeed, first["DstEntityDataStore"].size());
}

} // namespace
