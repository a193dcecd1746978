#pragma once

// Real lines for the line simplifier's tests and benchmarks: the
// Liechtenstein layers read with shapelib from a private copy, and 20 m
// contours derived from an SRTM tile (gdalwarp to UTM 32N, gdal_contour).

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace RealLines {

namespace fs = std::filesystem;
typedef Vel::Geometries::GeoVectorT<Vel::Geometries::Point> Points;

inline std::string dataDir()
{
#ifdef VEL_SHARED_DATA_DIR
    return VEL_SHARED_DATA_DIR;
#else
    return "../shared/data";
#endif
}

// A private folder, removed with everything in it.
struct TempDir {
    TempDir()
    {
        char pattern[] = "/tmp/linesimp-realdata-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
    }
    ~TempDir()
    {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Copies a layer's files into the folder; the copy's base path, or "" when
// the layer is missing.
inline std::string copyLayer(const std::string& folder, const std::string& name, const std::string& into)
{
    const fs::path shp = fs::path(folder) / (name + ".shp");
    if (into.empty() || !fs::exists(shp))
        return std::string();
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const fs::path from = fs::path(folder) / (name + ext);
        std::error_code ignored;
        if (fs::exists(from))
            fs::copy_file(from, fs::path(into) / (name + ext), fs::copy_options::overwrite_existing, ignored);
    }
    return (fs::path(into) / name).string();
}

// Every part of every shape (lines, or polygon rings) as a vertex list; the
// parts of one shape follow each other, shapeOf names their shape.
inline std::vector<Points> readParts(const std::string& path, std::vector<int>* shapeOf = nullptr)
{
    std::vector<Points> parts;
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    if (shp == nullptr)
        return parts;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    for (int record = 0; record < count; ++record) {
        SHPObject* shape = SHPReadObject(shp, record);
        if (shape == nullptr)
            continue;
        for (int part = 0; part < shape->nParts; ++part) {
            const int first = shape->panPartStart[part];
            const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            Points points;
            for (int v = first; v < last; ++v)
                points.push_back(Vel::Geometries::Point(shape->padfX[v], shape->padfY[v]));
            parts.push_back(points);
            if (shapeOf != nullptr)
                shapeOf->push_back(record);
        }
        SHPDestroyObject(shape);
    }
    SHPClose(shp);
    return parts;
}

// 20 m contours of the first SRTM tile in UTM 32N, written into the folder
// (the tile names no usable reference system: it is WGS 84 degrees);
// the layer's base path, or "" when the tools or the tile are missing.
inline std::string makeContours(const std::string& into)
{
    const fs::path dem = fs::path(dataDir()) / "dem" / "srtm1.tif";
    if (into.empty() || !fs::exists(dem))
        return std::string();
    const std::string utm = (fs::path(into) / "srtm1-utm.tif").string();
    const std::string contours = (fs::path(into) / "contours").string();
    const std::string warp = "gdalwarp -q -s_srs EPSG:4326 -t_srs EPSG:32632 -r bilinear '" + dem.string() + "' '" + utm +
                             "' >/dev/null 2>&1";
    const std::string contour = "gdal_contour -q -i 20 '" + utm + "' '" + contours + ".shp' >/dev/null 2>&1";
    if (std::system(warp.c_str()) != 0 || std::system(contour.c_str()) != 0 || !fs::exists(contours + ".shp"))
        return std::string();
    return contours;
}

} // namespace RealLines
