// The GEOS peer of mission 68 in BlockMissionBench, a program of its own so
// that it runs as a fresh process just as the batch runner does: the road
// lines read through OGR, noded by their unary union, polygonized, and the
// faces written as a shapefile through OGR. Prints the face count; exits 0
// on success.
//   BuildingMissionsBlockGeos ROADS.shp FACES.shp

#include "../../common/GeosFaces.h"
#include "../../common/GeosLinework.h"
#include "../../common/OgrGeos.h"

#include <gdal.h>
#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROADS.shp FACES.shp\n", argv[0]);
        return 2;
    }
    GDALAllRegister();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, argv[1]);
    GEOSGeometry* faces = lines.empty() ? nullptr : BenchGeosLinework::polygonize(h, lines);
    long count = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);
    if (count >= 0 && !BenchGeosFaces::writeFaces(h, faces, count, "ESRI Shapefile", argv[2], false))
        count = -1;
    GEOSGeom_destroy_r(h, faces);
    GEOS_finish_r(h);
    std::printf("%ld\n", count);
    return count >= 0 ? 0 : 1;
}
