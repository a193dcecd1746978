#pragma once

// Real-data runs of the overlay operators: layers of the shared data copied
// into a private folder as shapefiles, or gathered by ogr2ogr into one
// GeoPackage read through the database provider; outputs staged and
// committed only after a run succeeded; listings by ogrinfo with the SQLite
// dialect's validity test; and a store that refuses writes after a number
// of features.

#include "../OverlayTestSupport.h"
#include "../extract/RecordingStore.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace OperatorRunSupport {

using namespace Vel;
using namespace Vel::StoreCore;
using namespace OverlayTestSupport;

inline const std::filesystem::path& liechtensteinData()
{
    static const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
    return data;
}

// The two providers a run is made with.
enum class OperatorProvider { Shapefile, GeoPackage };

inline const char* providerName(OperatorProvider provider)
{
    return provider == OperatorProvider::Shapefile ? "shapefile" : "geopackage";
}

// A recording store that refuses inserts and updates once a number of
// features went in: the write that would pass the limit fails whole, with a
// reason in LastError, as a full disk would fail it.
class RefusingStore : public OverlayExtractTests::RecordingStore {
public:
    RefusingStore(DataStore* inner, int featuresAllowed) : RecordingStore(inner), m_allowed(featuresAllowed) {}

    int refusals = 0;

    bool InsertFeature(StoreCoreVectorT<Feature*>& features) override
    {
        return admit(features.size()) && RecordingStore::InsertFeature(features);
    }
    int InsertFeature(Feature* feature) override { return admit(1) ? RecordingStore::InsertFeature(feature) : -1; }
    bool UpdateFeature(StoreCoreVectorT<Feature*>& features) override
    {
        return admit(features.size()) && RecordingStore::UpdateFeature(features);
    }
    bool UpdateFeature(Feature* feature) override { return admit(1) && RecordingStore::UpdateFeature(feature); }

private:
    bool admit(size_t count)
    {
        if (m_allowed >= 0 && m_written + static_cast<int>(count) > m_allowed) {
            ++refusals;
            LastError::set("refusing store", "no room for feature " + std::to_string(m_allowed + 1));
            return false;
        }
        m_written += static_cast<int>(count);
        return true;
    }

    int m_allowed;
    int m_written = 0;
};

// ogrinfo's answer for one layer: its feature count and how many of its
// geometries are valid; -1 each when ogrinfo gave nothing.
struct OgrListing {
    long count = -1;
    long valid = -1;
};

// A private folder with the shapefile and database providers; layers are
// made from the shared data by ogr2ogr, so that both providers read the
// same features.
class OperatorRunTest : public ProviderFolderTest {
protected:
    explicit OperatorRunTest(const char* prefix) : ProviderFolderTest(prefix, true) {}

    void SetUp() override
    {
        ProviderFolderTest::SetUp();
        if (!std::filesystem::exists(liechtensteinData() / "buildings.shp"))
            GTEST_SKIP() << "no shared data";
        if (!m_haveShapefiles)
            GTEST_SKIP() << "no shapefile provider";
        if (commandOutput("ogr2ogr --version 2>/dev/null").empty())
            GTEST_SKIP() << "ogr2ogr is not installed";
    }

    std::string shapefilePath(const std::string& layer) const { return m_folder + "/" + layer + ".shp"; }
    std::string geoPackagePath() const { return m_folder + "/layers.gpkg"; }

    // Makes the layer from the shared data: as a shapefile of its own and
    // as a layer of the GeoPackage. sql (SQLite dialect, over the source
    // layer) picks and renames fields; empty takes the layer as it is.
    // options go to both ogr2ogr calls (e.g. "-nlt POLYGON" for a layer of
    // computed geometries).
    bool makeLayer(const std::string& layer, const std::string& source, const std::string& sql = "",
                   const std::string& options = "")
    {
        return makeLayerFrom(layer, liechtensteinData() / (source + ".shp"), sql, options);
    }
    // The same from a shapefile elsewhere in the shared data.
    bool makeLayerFrom(const std::string& layer, const std::filesystem::path& source, const std::string& sql = "",
                       const std::string& options = "")
    {
        const std::string from = "'" + source.string() + "'";
        const std::string select = (sql.empty() ? "" : " -dialect SQLite -sql \"" + sql + "\"")
            + (options.empty() ? "" : " " + options);
        const std::string shp = "ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=UTF-8 -nln " + layer + " '"
            + shapefilePath(layer) + "' " + from + select + " 2>&1 && echo ok";
        const std::string gpkg = "ogr2ogr -f GPKG -lco GEOMETRY_NAME=geometry "
            + std::string(std::filesystem::exists(geoPackagePath()) ? "-update " : "")
            + "-nln " + layer + " '" + geoPackagePath() + "' " + from + select + " 2>&1 && echo ok";
        const std::string a = commandOutput(shp);
        const std::string b = commandOutput(gpkg);
        EXPECT_NE(a.find("ok"), std::string::npos) << a;
        EXPECT_NE(b.find("ok"), std::string::npos) << b;
        return a.find("ok") != std::string::npos && b.find("ok") != std::string::npos;
    }

    // The layer through the provider, released at the end of the test.
    DataStore* open(OperatorProvider provider, const std::string& layer, bool update)
    {
        const std::string path =
            provider == OperatorProvider::Shapefile ? shapefilePath(layer) : geoPackagePath() + ";" + layer;
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), update, false,
            provider == OperatorProvider::Shapefile ? DatastoreType_SHP : DatastoreType_Sqlite, Encoding_UTF8));
        EXPECT_NE(store, nullptr) << path << ": " << LastError::text();
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Releases a store this fixture opened before the test's end.
    bool release(DataStore*& store)
    {
        auto found = std::find(m_stores.begin(), m_stores.end(), store);
        if (found != m_stores.end())
            m_stores.erase(found);
        return OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }

    // A staged copy of the layer, open for writing: the run writes it, and
    // commit puts it in place of the layer, abandon drops it.
    DataStore* stageCopy(OperatorProvider provider, const std::string& layer)
    {
        m_stagedProvider = provider;
        m_stagedLayer = layer;
        if (provider == OperatorProvider::Shapefile) {
            const std::string staged = m_staging.stageShapefile(shapefilePath(layer));
            EXPECT_FALSE(staged.empty()) << m_staging.lastError();
            if (staged.empty())
                return nullptr;
            const std::filesystem::path to(staged);
            for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
                const std::filesystem::path from = std::filesystem::path(m_folder) / (layer + extension);
                if (std::filesystem::exists(from))
                    std::filesystem::copy_file(from, std::filesystem::path(to).replace_extension(extension));
            }
            m_staged = open(provider, to.stem().string(), true);
            return m_staged;
        }
        const std::string name = m_staging.stageSqliteLayer(geoPackagePath(), layer);
        EXPECT_FALSE(name.empty()) << m_staging.lastError();
        DataStore* original = open(provider, layer, false);
        if (name.empty() || original == nullptr)
            return nullptr;
        DataStore* copy = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            original, geoPackagePath().c_str(), name.c_str(), DatastoreType_Sqlite, true, false, nullptr);
        EXPECT_NE(copy, nullptr) << LastError::text();
        if (copy == nullptr)
            return nullptr;
        m_stores.push_back(copy);
        EXPECT_TRUE(OverlayOps::DataStoreSetup::convertDataStore(original, copy)) << LastError::text();
        release(original);
        m_staged = copy;
        return m_staged;
    }

    // After a run that succeeded: the staged copy released and put in place.
    bool commitStaged()
    {
        if (m_staged != nullptr && !release(m_staged))
            return false;
        const bool committed = m_staging.commit();
        EXPECT_TRUE(committed) << m_staging.lastError();
        return committed;
    }

    // After a run that failed: the staged copy released and removed.
    bool abandonStaged()
    {
        if (m_staged != nullptr)
            release(m_staged);
        return m_staging.abandon();
    }

    // Whether a staged file or layer is left in the folder or database.
    bool stagingLeftovers() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            if (Vel::StoreTools::StagedOutput::isStagingName(entry.path().filename().string())
                && entry.path().filename().string().rfind(".vellock_", 0) != 0)
                return true;
        }
        if (!std::filesystem::exists(geoPackagePath()))
            return false;
        return commandOutput("ogrinfo -ro -q '" + geoPackagePath() + "' 2>/dev/null").find("velstage_")
            != std::string::npos;
    }

    // ogrinfo's count and valid geometries of the layer (SQLite dialect).
    OgrListing ogrListing(OperatorProvider provider, const std::string& layer, const std::string& where = "") const
    {
        const std::string path = provider == OperatorProvider::Shapefile ? shapefilePath(layer) : geoPackagePath();
        const std::string sql = "SELECT COUNT(*) AS n, SUM(ST_IsValid(geometry)) AS v FROM \\\"" + layer + "\\\""
            + (where.empty() ? "" : " WHERE " + where);
        const std::string text =
            commandOutput("ogrinfo -ro -q -dialect SQLite -sql \"" + sql + "\" '" + path + "' 2>/dev/null");
        OgrListing listing;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string name = line.substr(0, equals);
            const long value = std::atol(line.c_str() + equals + 1);
            if (name.find(" n ") != std::string::npos)
                listing.count = value;
            else if (name.find(" v ") != std::string::npos)
                listing.valid = value;
        }
        return listing;
    }

    Vel::StoreTools::StagedOutput m_staging;
    DataStore* m_staged = nullptr;
    OperatorProvider m_stagedProvider = OperatorProvider::Shapefile;
    std::string m_stagedLayer;
};

} // namespace OperatorRunSupport
