#pragma once

// Generated land-cover mosaics for the topology benchmarks: a smooth random
// field (value noise of two octaves) on a raster of 10 m cells is cut into a
// few classes and polygonized by GDAL, which gives polygons that share
// their boundaries exactly, with stair-step outlines, holes and polygons
// inside polygons, like a classified land-cover layer. The raster side
// follows the wanted polygon count; the count reached is close to it, not
// equal. The same arguments give the same mosaic.

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace BenchMosaic {

typedef std::vector<double> Ring;          // x0, y0, x1, y1, ..., closed
typedef std::vector<Ring> PolygonRings;     // exterior first, then holes

const double kCell = 10.0;
const double kOriginX = 500000.0;
const double kOriginY = 5200000.0;
const int kClasses = 6;
// Lattice spacing of the noise in cells; about 0.88 polygons come out per
// lattice cell with these settings.
const int kSpacing = 6;
const double kPolygonsPerLatticeCell = 0.88;
// The side of the tiles the raster is polygonized in, in cells.
const int kTile = 256;

class ValueNoise {
public:
    ValueNoise(int side, int spacing, unsigned seed) : m_side(side / spacing + 2), m_spacing(spacing)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(0.0, 1.0);
        m_values.resize(static_cast<std::size_t>(m_side) * static_cast<std::size_t>(m_side));
        for (double& v : m_values)
            v = value(random);
    }

    double at(int x, int y) const
    {
        const int cx = x / m_spacing;
        const int cy = y / m_spacing;
        const double fx = smooth(static_cast<double>(x % m_spacing) / m_spacing);
        const double fy = smooth(static_cast<double>(y % m_spacing) / m_spacing);
        const double a = value(cx, cy) * (1 - fx) + value(cx + 1, cy) * fx;
        const double b = value(cx, cy + 1) * (1 - fx) + value(cx + 1, cy + 1) * fx;
        return a * (1 - fy) + b * fy;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double value(int x, int y) const
    {
        return m_values[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_side) + static_cast<std::size_t>(x)];
    }

    int m_side;
    int m_spacing;
    std::vector<double> m_values;
};

// The raster side (in cells) for about the wanted number of polygons.
inline int sideFor(long polygons)
{
    const double latticeCells = static_cast<double>(polygons) / kPolygonsPerLatticeCell;
    return static_cast<int>(std::ceil(std::sqrt(latticeCells) * kSpacing));
}

// The classified raster of one tile (side x side cells from cell x0, y0 of a
// mosaic of mosaicSide cells) as a GDAL in-memory dataset of one Int32 band.
inline GDALDatasetH classifiedTile(const ValueNoise& coarse, const ValueNoise& fine, int mosaicSide, int x0, int y0,
                                   int width, int height)
{
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, GDT_Int32, nullptr);
    if (raster == nullptr)
        return nullptr;
    double transform[6] = {kOriginX + x0 * kCell, kCell, 0.0, kOriginY + (mosaicSide - y0) * kCell, 0.0, -kCell};
    GDALSetGeoTransform(raster, transform);
    std::vector<std::int32_t> row(static_cast<std::size_t>(width));
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = 0.85 * coarse.at(x0 + x, y0 + y) + 0.15 * fine.at(x0 + x, y0 + y);
            const int c = static_cast<int>(v * kClasses);
            row[static_cast<std::size_t>(x)] = c < 0 ? 0 : (c >= kClasses ? kClasses - 1 : c);
        }
        if (GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Int32, 0, 0) != CE_None) {
            GDALClose(raster);
            return nullptr;
        }
    }
    return raster;
}

// Polygonizes the mosaic into a new layer of the dataset (a CLASS field);
// false when GDAL fails. GDAL's polygonizer slows down on polygons that
// span many rows, so the raster is polygonized in tiles: a polygon that
// crosses a tile edge comes out as one polygon per tile, which keeps the
// mosaic a mosaic (the pieces share the tile edge exactly).
inline bool polygonizeInto(long polygons, unsigned seed, GDALDatasetH dataset, const char* layerName)
{
    const int side = sideFor(polygons);
    const ValueNoise coarse(side, kSpacing, seed);
    const ValueNoise fine(side, 2, seed + 1);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, layerName, nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("CLASS", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    const bool transaction = GDALDatasetStartTransaction(dataset, FALSE) == OGRERR_NONE;
    bool done = true;
    for (int y0 = 0; y0 < side && done; y0 += kTile) {
        for (int x0 = 0; x0 < side && done; x0 += kTile) {
            const int width = x0 + kTile <= side ? kTile : side - x0;
            const int height = y0 + kTile <= side ? kTile : side - y0;
            GDALDatasetH raster = classifiedTile(coarse, fine, side, x0, y0, width, height);
            done = raster != nullptr &&
                   GDALPolygonize(GDALGetRasterBand(raster, 1), nullptr, layer, 0, nullptr, nullptr, nullptr) ==
                       CE_None;
            if (raster != nullptr)
                GDALClose(raster);
        }
    }
    if (transaction)
        GDALDatasetCommitTransaction(dataset);
    return done;
}

// The mosaic's polygons as rings (exterior first).
inline std::vector<PolygonRings> polygonRings(long polygons, unsigned seed = 7u)
{
    std::vector<PolygonRings> result;
    GDALDatasetH memory = GDALCreate(GDALGetDriverByName("Memory"), "mosaic", 0, 0, 0, GDT_Unknown, nullptr);
    if (memory == nullptr || !polygonizeInto(polygons, seed, memory, "mosaic")) {
        if (memory != nullptr)
            GDALClose(memory);
        return result;
    }
    OGRLayerH layer = GDALDatasetGetLayer(memory, 0);
    OGR_L_ResetReading(layer);
    std::vector<double> xs, ys;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
        PolygonRings rings;
        for (int r = 0; polygon != nullptr && r < OGR_G_GetGeometryCount(polygon); ++r) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
            const int n = OGR_G_GetPointCount(ring);
            xs.resize(static_cast<std::size_t>(n));
            ys.resize(static_cast<std::size_t>(n));
            OGR_G_GetPoints(ring, xs.data(), sizeof(double), ys.data(), sizeof(double), nullptr, 0);
            Ring coordinates;
            coordinates.reserve(2 * static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                coordinates.push_back(xs[static_cast<std::size_t>(i)]);
                coordinates.push_back(ys[static_cast<std::size_t>(i)]);
            }
            rings.push_back(std::move(coordinates));
        }
        result.push_back(std::move(rings));
        OGR_F_Destroy(feature);
    }
    GDALClose(memory);
    return result;
}

// polygonRings through a file cache in the temporary folder: GDAL's
// polygonizer takes minutes for a million polygons, the file seconds.
inline std::vector<PolygonRings> cachedPolygonRings(long polygons, unsigned seed = 7u)
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/vel-bench-mosaic-" +
                             std::to_string(polygons) + "-" + std::to_string(seed) + ".bin";
    std::vector<PolygonRings> result;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        std::uint64_t count = 0;
        bool ok = std::fread(&count, sizeof(count), 1, in) == 1;
        for (std::uint64_t p = 0; ok && p < count; ++p) {
            std::uint64_t rings = 0;
            ok = std::fread(&rings, sizeof(rings), 1, in) == 1;
            PolygonRings polygon(ok ? rings : 0);
            for (Ring& ring : polygon) {
                std::uint64_t values = 0;
                ok = ok && std::fread(&values, sizeof(values), 1, in) == 1;
                ring.resize(ok ? values : 0);
                ok = ok && std::fread(ring.data(), sizeof(double), ring.size(), in) == ring.size();
            }
            result.push_back(std::move(polygon));
        }
        std::fclose(in);
        if (ok && !result.empty())
            return result;
        result.clear();
    }
    result = polygonRings(polygons, seed);
    const std::string partial = path + ".part";
    if (std::FILE* out = std::fopen(partial.c_str(), "wb")) {
        std::uint64_t count = result.size();
        bool ok = std::fwrite(&count, sizeof(count), 1, out) == 1;
        for (const PolygonRings& polygon : result) {
            std::uint64_t rings = polygon.size();
            ok = ok && std::fwrite(&rings, sizeof(rings), 1, out) == 1;
            for (const Ring& ring : polygon) {
                std::uint64_t values = ring.size();
                ok = ok && std::fwrite(&values, sizeof(values), 1, out) == 1 &&
                     std::fwrite(ring.data(), sizeof(double), ring.size(), out) == ring.size();
            }
        }
        ok = std::fclose(out) == 0 && ok;
        if (!ok || std::rename(partial.c_str(), path.c_str()) != 0)
            std::remove(partial.c_str());
    }
    return result;
}

// Writes the mosaic's polygons (from the cache of cachedPolygonRings) as a
// shapefile with its polygon number (POLYGON); path without extension. False on
// failure.
inline bool writeCachedShapefile(long polygons, const std::string& path, unsigned seed = 7u)
{
    const std::vector<PolygonRings> mosaic = cachedPolygonRings(polygons, seed);
    if (mosaic.empty())
        return false;
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (path + ".shp").c_str(), 0, 0, 0,
                                      GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, name.c_str(), nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("POLYGON", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    bool written = true;
    for (std::size_t p = 0; p < mosaic.size() && written; ++p) {
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        for (const Ring& ring : mosaic[p]) {
            OGRGeometryH linear = OGR_G_CreateGeometry(wkbLinearRing);
            for (std::size_t i = 0; i + 1 < ring.size(); i += 2)
                OGR_G_AddPoint_2D(linear, ring[i], ring[i + 1]);
            OGR_G_AddGeometryDirectly(polygon, linear);
        }
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(p));
        OGR_F_SetGeometryDirectly(feature, polygon);
        written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return written;
}

// Writes the mosaic as a shapefile (path without extension); false on
// failure.
inline bool writeShapefile(long polygons, const std::string& path, unsigned seed = 7u)
{
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (path + ".shp").c_str(), 0, 0, 0,
                                      GDT_Unknown, nullptr);
    if (dataset == nullptr)
        return false;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const bool done = polygonizeInto(polygons, seed, dataset, name.c_str());
    GDALClose(dataset);
    return done;
}

} // namespace BenchMosaic
