#pragma once

// Reads the polygons or lines of a shapefile layer of the shared real data
// with shapelib, from a private copy of its files (opening a layer may write
// beside it). Available when the tests are built with shapelib.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ArcEditTest {

struct GeometryRelease {
    void operator()(Vel::Geometries::Geometry* g) const { Vel::Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Vel::Geometries::Polygon, GeometryRelease> OwnedPolygon;
typedef std::unique_ptr<Vel::Geometries::LineString, GeometryRelease> OwnedLine;

inline std::string sharedDataFolder(const char* name)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + name;
}

class ShapeLayerReader {
public:
    ShapeLayerReader(const std::string& folder, const std::string& name)
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/arcedit-realdata-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const fs::path from = fs::path(folder) / (name + ext);
            if (fs::exists(from))
                fs::copy_file(from, fs::path(m_dir) / (name + ext));
        }
        m_shp = SHPOpen((fs::path(m_dir) / name).string().c_str(), "rb");
    }
    ~ShapeLayerReader()
    {
        if (m_shp != nullptr)
            SHPClose(m_shp);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    ShapeLayerReader(const ShapeLayerReader&) = delete;
    ShapeLayerReader& operator=(const ShapeLayerReader&) = delete;

    bool isOpen() const { return m_shp != nullptr; }

    // The polygons of every record, with the record number: an outer ring
    // (clockwise in a shapefile) starts a polygon, the other rings are holes
    // of the polygon before them.
    std::vector<std::pair<int, OwnedPolygon> > polygons() const
    {
        std::vector<std::pair<int, OwnedPolygon> > result;
        forEachPart([&result](int record, Vel::Geometries::GeoVectorT<Vel::Geometries::Point>& points) {
            Vel::Geometries::LinearRing* ring = Vel::Geometries::GeometryFactory::createLinearRing(points);
            if (ring->isClockwise() || result.empty() || result.back().first != record)
                result.emplace_back(record, OwnedPolygon(Vel::Geometries::GeometryFactory::createPolygon(ring, true)));
            else
                result.back().second->addInteriorRing(ring, true);
        });
        return result;
    }

    // Every part of every record as a line, with the record number.
    std::vector<std::pair<int, OwnedLine> > lines() const
    {
        std::vector<std::pair<int, OwnedLine> > result;
        forEachPart([&result](int record, Vel::Geometries::GeoVectorT<Vel::Geometries::Point>& points) {
            result.emplace_back(record, OwnedLine(Vel::Geometries::GeometryFactory::createLineString(points)));
        });
        return result;
    }

private:
    template <class F>
    void forEachPart(F f) const
    {
        if (m_shp == nullptr)
            return;
        int count = 0;
        SHPGetInfo(m_shp, &count, nullptr, nullptr, nullptr);
        for (int record = 0; record < count; ++record) {
            SHPObject* shape = SHPReadObject(m_shp, record);
            if (shape == nullptr)
                continue;
            for (int part = 0; part < shape->nParts; ++part) {
                const int first = shape->panPartStart[part];
                const int last = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
                Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
                for (int v = first; v < last; ++v)
                    points.push_back(Vel::Geometries::Point(shape->padfX[v], shape->padfY[v]));
                if (points.size() >= 2)
                    f(record, points);
            }
            SHPDestroyObject(shape);
        }
    }

    std::string m_dir;
    SHPHandle m_shp = nullptr;
};

} // namespace ArcEditTest

#endif
