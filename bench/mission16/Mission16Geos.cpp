// The GEOS side of Mission16Bench as programs of their own, so that each
// runs as a fresh process just as the batch runner does. Prints the face
// count; exits 0 on success.
//
// Mission16Geos (linked to GEOS and shapelib only, the leanest process that
// can do the job):
//   Mission16Geos none OUT INPUT.shp...   rings read through shapelib, their
//                                         unary union and GEOSPolygonize
//   Mission16Geos start                   start-up only (GEOS opened)
// Mission16GeosOgr (linked to GEOS and GDAL, built from this file with
// VEL_GEOS_THROUGH_OGR):
//   Mission16GeosOgr shp OUT INPUT.shp...   rings read through OGR, union,
//                                           polygonize, faces to OUT/faces.shp
//   Mission16GeosOgr gpkg OUT INPUT.shp...  the same to OUT/faces.gpkg
//   Mission16GeosOgr start                  start-up only (GDAL's drivers)

#ifdef VEL_GEOS_THROUGH_OGR
#include "../common/GeosFaces.h"

#include <gdal.h>
#else
#include "../common/GeosLinework.h"

#include <shapefil.h>
#endif

#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

#ifndef VEL_GEOS_THROUGH_OGR
// Appends every ring of every polygon record of the shapefile to lines.
bool appendRings(GEOSContextHandle_t h, const std::string& path, std::vector<GEOSGeometry*>& lines)
{
    SHPHandle shapes = SHPOpen(path.c_str(), "rb");
    if (shapes == nullptr)
        return false;
    int records = 0;
    SHPGetInfo(shapes, &records, nullptr, nullptr, nullptr);
    for (int record = 0; record < records; ++record) {
        SHPObject* shape = SHPReadObject(shapes, record);
        if (shape == nullptr)
            continue;
        for (int part = 0; part < shape->nParts; ++part) {
            const int first = shape->panPartStart[part];
            const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(end - first), 2);
            for (int i = first; i < end; ++i)
                GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(i - first), shape->padfX[i], shape->padfY[i]);
            lines.push_back(GEOSGeom_createLineString_r(h, sequence));
        }
        SHPDestroyObject(shape);
    }
    SHPClose(shapes);
    return true;
}

long polygonize(const std::vector<std::string>& inputs)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const std::string& input : inputs) {
        if (!appendRings(h, input, lines))
            return -1;
    }
    GEOSGeometry* faces = BenchGeosLinework::polygonize(h, lines);
    const long count = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);
    GEOSGeom_destroy_r(h, faces);
    GEOS_finish_r(h);
    return count;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
#ifdef VEL_GEOS_THROUGH_OGR
    GDALAllRegister();
    const bool known = mode == "shp" || mode == "gpkg";
#else
    const bool known = mode == "none";
#endif
    if (mode == "start") {
        GEOSContextHandle_t h = GEOS_init_r();
        GEOS_finish_r(h);
        std::printf("0\n");
        return 0;
    }
    if (argc < 4 || !known)
        return 2;
    const std::string out = argv[2];
    const std::vector<std::string> inputs(argv + 3, argv + argc);
#ifdef VEL_GEOS_THROUGH_OGR
    const long faces = mode == "gpkg" ? BenchGeosFaces::polygonize(inputs, "GPKG", out + "/faces.gpkg", true)
                                      : BenchGeosFaces::polygonize(inputs, "ESRI Shapefile", out + "/faces.shp", false);
#else
    const long faces = polygonize(inputs);
#endif
    std::printf("%ld\n", faces);
    return faces >= 0 ? 0 : 1;
}
