#pragma once

// Contour lines derived from an SRTM tile of the shared data with the GDAL
// tools, for the benchmarks that run line operators over real contours.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace BenchContours {

// Contours every `interval` metres of dataDir/dem/<tile>.tif, warped from
// WGS 84 degrees into the UTM zone EPSG:`epsg` and written into the folder
// `into` as <tile>-contours.shp, with the height in the field `elevation`
// when one is named; the layer's base path, or "" when the tile or the
// tools are missing.
inline std::string fromSrtm(const std::string& dataDir, const std::string& tile, int interval, int epsg,
                            const std::string& into, const std::string& elevation = std::string())
{
    namespace fs = std::filesystem;
    const fs::path dem = fs::path(dataDir) / "dem" / (tile + ".tif");
    if (into.empty() || !fs::exists(dem))
        return std::string();
    const std::string utm = (fs::path(into) / (tile + "-utm.tif")).string();
    const std::string contours = (fs::path(into) / (tile + "-contours")).string();
    const std::string warp = "gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:" + std::to_string(epsg) +
                             " -r bilinear '" + dem.string() + "' '" + utm + "' >/dev/null 2>&1";
    const std::string contour =
        "gdal_contour -q " + (elevation.empty() ? std::string() : "-a " + elevation + " ") + "-i " +
        std::to_string(interval) + " '" + utm + "' '" + contours + ".shp' >/dev/null 2>&1";
    if (std::system(warp.c_str()) != 0 || std::system(contour.c_str()) != 0 || !fs::exists(contours + ".shp"))
        return std::string();
    return contours;
}

} // namespace BenchContours
