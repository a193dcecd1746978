/*
 * Sets up and tears down the library's process-wide state, and offers small helpers for paths,
 * polygons and curves. startGraphicsLibrary and stopGraphicsLibrary form a pair that is run when
 * the library is loaded and unloaded. The path helpers build on one another: the executable's
 * folder is the parent of its path, and the parent is checked against the root.
 */
#include <GraphicsKit/Paint/Library/LibrarySupport.h>

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Symbols/SymbolResource.h>
#include <GraphicsKit/TrueType/TrueTypeFaceCache.h>

#include <Geometries/MultiPolygon.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Vel {
namespace GraphicsKit {

namespace {

bool librarySeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

void startGraphicsLibrary()
{
    // The first measure primes the host's screen query; the second is the one kept.
    Context_Vel_Underground::initialScreenCartoDpi();
    Context_Vel_Underground::setCartoDpi(Context_Vel_Underground::initialScreenCartoDpi());
    Context_Vel_Underground::initialArrowCapGeometry();
    setTrueTypeFontFolder((getExecutableFolder() + "/TrueType").c_str());
    SymbolResource::initialSimpleSymbolGeometry();
}

// Releases the context data, the font faces and the symbol geometry. Nothing that draws may run
// after it.
void stopGraphicsLibrary()
{
    Context_Vel_Underground::destroyAll();
    releaseAllTrueTypeFaceCaches();
    SymbolResource::destroySimpleSymbolGeometry();
}

// Reads the program's path from Linux's /proc. The error_code form does not throw on a failed
// read, which matters because this runs while the library is being loaded; a failure gives an
// empty string.
std::string getExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : getParentFolder(program.string());
}

// Gives "/" for "/usr/lib" and "C:\" for "C:\data". A relative path, or a drive without a
// separator, has no root and gives an empty string.
std::string getPathRoot(const std::string& path)
{
    if (path.empty())
        return std::string();
    if (librarySeparator(path[0]))
        return path.substr(0, 1);
    if (path.size() >= 3 && path[1] == ':' && librarySeparator(path[2]))
        return path.substr(0, 3);
    return std::string();
}

// "/a/b" gives "/a". A root, a bare name and an entry directly under "/" give an empty string, so
// "/a" does not yield "/".
std::string getParentFolder(const std::string& path)
{
    if (path.empty() || path == getPathRoot(path))
        return std::string();
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return std::string();
    // A trailing separator is dropped; otherwise the last name goes.
    return path.substr(0, last);
}

// Treats a polygon as a list of one; null and other types give an empty list. The pointers still
// belong to the geometry and are valid as long as it is.
std::vector<const Geometries::Polygon*> collectMultiPolygonParts(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::Polygon*> parts;
    if (!geometry)
        return parts;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        parts.push_back(static_cast<const Geometries::Polygon*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            parts.push_back(multi->getPolygon(i));
    }
    return parts;
}

// The exterior ring stands at index 0, with the holes after it. A multi-polygon gives an empty
// list and has to be split by collectMultiPolygonParts first.
std::vector<const Geometries::LinearRing*> collectPolygonRings(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::LinearRing*> rings;
    if (!geometry || geometry->getGeometryType() != Geometries::GeometryType_Polygon)
        return rings;
    const auto* polygon = static_cast<const Geometries::Polygon*>(geometry);
    rings.push_back(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (const Geometries::LinearRing* hole = polygon->getInteriorRing(i))
            rings.push_back(hole);
    return rings;
}

// Returns n offsets, not positions, in an array the caller frees with delete[]. Each is the vector
// between a point's neighbours times a third of the tension; at the ends the point stands in for
// its missing neighbour. For (0, 0), (30, 0), (60, 30) and tension 0.5, the first two are about
// (5, 0) and (10, 5). With two points or fewer they keep their default value.
Geometries::Point* computeCurveControlPoints(const Geometries::Point* p, int n, float tension)
{
    Geometries::Point* out = new Geometries::Point[n > 0 ? n : 0];
    if (n <= 2 || !p)
        return out;
    const float f = tension / 3.0f;
    for (int j = 0; j < n; ++j) {
        const Geometries::Point& next = p[std::min(j + 1, n - 1)];
        const Geometries::Point& previous = p[std::max(j - 1, 0)];
        out[j] = Geometries::Point((next.getX() - previous.getX()) * f, (next.getY() - previous.getY()) * f);
    }
    return out;
}

} // namespace GraphicsKit
} // namespace Vel
