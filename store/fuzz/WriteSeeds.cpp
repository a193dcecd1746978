// Writes one blob of each geometry type, as the starting corpus of the blob
// fuzz target: WriteSeeds <corpus root> writes <corpus root>/GeometryBlobFuzz/.

#include <StoreCore/GeometriesStream.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vel::Geometries;
using Vel::StoreCore::GeometriesStream;

namespace {

// Closed square, counter-clockwise from its lower left corner, with the first corner repeated at
// the end: ring(2, 2, 3) gives (2,2), (5,2), (5,5), (2,5), (2,2).
GeoVectorT<Point> ring(double x, double y, double side) {
    GeoVectorT<Point> points;
    for (auto& p : std::vector<std::pair<double, double>>{
             {x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}})
        points.push_back(Point(p.first, p.second));
    return points;
}

// The hole spans 2 to 5 on both axes, strictly inside the shell from 0 to 10. Each call builds a
// new polygon, so one can be saved on its own while another becomes a member of the multipolygon.
Polygon* polygonWithHole() {
    Polygon* p = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring(0, 0, 10)), true);
    p->addInteriorRing(GeometryFactory::createLinearRing(ring(2, 2, 3)), true);
    return p;
}

// Takes g over and destroys it whether or not the write succeeds, so a caller must not use or save
// the same geometry again.
bool save(const std::string& folder, const char* name, Geometry* g) {
    unsigned char* blob = nullptr;
    uint64_t size = 0;
    GeometriesStream::GeometryToWkb(g, blob, size);
    GeometryFactory::destoryGeometry(g);
    FILE* f = fopen((folder + "/" + name).c_str(), "wb");
    // The file and the blob are tested before fwrite uses them; a short write also counts as
    // failure.
    bool ok = f && blob && fwrite(blob, 1, size, f) == size;
    if (f)
        fclose(f);
    GeometriesStream::FreeBlob(blob);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/GeometryBlobFuzz";
    std::error_code error;
    // With the error_code overload a failure does not throw; if the folder is absent, fopen in
    // save fails and the exit code becomes 1.
    std::filesystem::create_directories(folder, error);
    MultiPoint* points = GeometryFactory::createMultiPoint();
    points->addPoint(1, 2);
    points->addPoint(3, 4);
    MultiLineString* lines = GeometryFactory::createMultiLineString();
    lines->addLineString(GeometryFactory::createLineString(ring(0, 0, 1)), true);
    lines->addLineString(GeometryFactory::createLineString(ring(5, 5, 2)), true);
    MultiPolygon* polygons = GeometryFactory::createMultiPolygon();
    polygons->addPolygon(polygonWithHole(), true);
    polygons->addPolygon(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring(20, 0, 1)), true), true);

    // The && chain stops at the first failed save, so the seeds after it are not written. The last
    // seed is a collection without members.
    bool ok = save(folder, "point", GeometryFactory::createPoint(1, 2)) &&
              save(folder, "linestring", GeometryFactory::createLineString(ring(0, 0, 1))) &&
              save(folder, "linearring", GeometryFactory::createLinearRing(ring(0, 0, 1))) &&
              save(folder, "polygon", polygonWithHole()) && save(folder, "multipoint", points) &&
              save(folder, "multilinestring", lines) && save(folder, "multipolygon", polygons) &&
              save(folder, "collection", GeometryFactory::createGeometryCollection());
    return ok ? 0 : 1;
}
