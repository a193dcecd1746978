#ifndef VEL_DBSTORE_TESTS_GDALCHECK_H
#define VEL_DBSTORE_TESTS_GDALCHECK_H

// What GDAL and its GeoPackage validator make of a database the store wrote.
// Without GDAL (VEL_TEST_GDAL undefined) the checks skip.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef VEL_TEST_GDAL
#include <gdal.h>
#include <ogr_api.h>
#include <cpl_conv.h>
#include <ogr_srs_api.h>
#endif

namespace VelDbStoreTests {

// Output and exit status of a shell command.
inline int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GDAL's validate_gpkg.py, "" when python3-gdal is not installed.
inline std::string validatorScript()
{
    for (const char* path : {"/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py",
             "/usr/share/doc/python3-gdal/examples/validate_gpkg.py"}) {
        if (std::filesystem::exists(path))
            return path;
    }
    return "";
}

// Runs the validator on a copy named ".gpkg" (the one requirement a
// ".sqlite" path cannot meet is the file name); the output when it fails.
#define EXPECT_VALID_GEOPACKAGE(path)                                                                        \
    do {                                                                                                     \
        const std::string script_ = VelDbStoreTests::validatorScript();                                      \
        if (script_.empty()) {                                                                               \
            std::printf("validate_gpkg.py not found (apt-get install python3-gdal): %s not validated\n",     \
                std::string(path).c_str());                                                              \
            break;                                                                                           \
        }                                                                                                    \
        const std::string copy_ = std::string(path) + ".validated.gpkg";                                    \
        std::filesystem::copy_file(path, copy_, std::filesystem::copy_options::overwrite_existing);          \
        std::string output_;                                                                                 \
        EXPECT_EQ(VelDbStoreTests::runCommand("python3 " + script_ + " -q '" + copy_ + "'", output_), 0)     \
            << path << ": " << output_;                                                                      \
        std::filesystem::remove(copy_);                                                                      \
    } while (false)

#ifdef VEL_TEST_GDAL
// An OGR dataset opened for reading, closed with its owner.
class GdalDataset {
public:
    explicit GdalDataset(const std::string& path)
    {
        GDALAllRegister();
        const char* drivers[] = {"GPKG", "ESRI Shapefile", nullptr};
        m_dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    }
    ~GdalDataset()
    {
        if (m_dataset != nullptr)
            GDALClose(m_dataset);
    }
    GdalDataset(const GdalDataset&) = delete;
    GdalDataset& operator=(const GdalDataset&) = delete;

    GDALDatasetH get() const { return m_dataset; }
    OGRLayerH layer(const char* name) const
    {
        return m_dataset != nullptr ? GDALDatasetGetLayerByName(m_dataset, name) : nullptr;
    }

private:
    GDALDatasetH m_dataset = nullptr;
};

// The FIDs GDAL's rectangle filter gives on a layer, ascending.
inline std::vector<int64_t> gdalWindowFids(
    const std::string& path, const char* layerName, double minX, double minY, double maxX, double maxY)
{
    std::vector<int64_t> fids;
    GdalDataset dataset(path);
    OGRLayerH layer = dataset.layer(layerName);
    if (layer == nullptr)
        return fids;
    OGR_L_SetSpatialFilterRect(layer, minX, minY, maxX, maxY);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        fids.push_back(OGR_F_GetFID(feature));
        OGR_F_Destroy(feature);
    }
    std::sort(fids.begin(), fids.end());
    return fids;
}
#endif

} // namespace VelDbStoreTests

#endif
