#pragma once

// Reads the geometries of a shapefile layer with shapelib, from a private
// copy of its files (opening a layer may write beside it): every part of a
// line layer as a line string, every record of a polygon layer as a
// polygon or multipolygon (clockwise rings start polygons, the others are
// holes of the polygon before them). Also reads numeric fields. The tests
// that use it are built only with shapelib (VEL_TEST_HAVE_SHAPELIB).

#include "OwnedGeometry.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace KernelTest {

// A folder of the shared real data.
inline std::string sharedDataFolder(const char* name)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + name;
}

class ShapeLayerReader {
public:
    // path: the layer's path without extension.
    explicit ShapeLayerReader(const std::string& path) { open(path); }
    ShapeLayerReader(const std::string& folder, const std::string& name)
    {
        open((std::filesystem::path(folder) / name).string());
    }
    ~ShapeLayerReader()
    {
        if (m_shp != nullptr)
            SHPClose(m_shp);
        if (m_dbf != nullptr)
            DBFClose(m_dbf);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    ShapeLayerReader(const ShapeLayerReader&) = delete;
    ShapeLayerReader& operator=(const ShapeLayerReader&) = delete;

    bool isOpen() const { return m_shp != nullptr; }

    int count() const
    {
        int entities = 0;
        SHPGetInfo(m_shp, &entities, nullptr, nullptr, nullptr);
        return entities;
    }

    double number(int record, const char* field) const
    {
        const int index = m_dbf == nullptr ? -1 : DBFGetFieldIndex(m_dbf, field);
        return index < 0 ? 0 : DBFReadDoubleAttribute(m_dbf, record, index);
    }

    // A text field of a record; empty when the field is missing.
    std::string text(int record, const char* field) const
    {
        const int index = m_dbf == nullptr ? -1 : DBFGetFieldIndex(m_dbf, field);
        const char* value = index < 0 ? nullptr : DBFReadStringAttribute(m_dbf, record, index);
        return value == nullptr ? std::string() : std::string(value);
    }

    // Every part of record i as a line string.
    std::vector<OwnedGeometry> linesOf(int record) const
    {
        std::vector<OwnedGeometry> out;
        forParts(record, [&](Geometries::GeoVectorT<Geometries::Point>& points) {
            out.emplace_back(Geometries::GeometryFactory::createLineString(points));
        });
        return out;
    }

    // Every part of every record as a line string.
    std::vector<OwnedGeometry> lines() const
    {
        std::vector<OwnedGeometry> out;
        for (int i = 0; i < count(); ++i)
            forParts(i, [&](Geometries::GeoVectorT<Geometries::Point>& points) {
                out.emplace_back(Geometries::GeometryFactory::createLineString(points));
            });
        return out;
    }

    // Record i as a polygon or multipolygon; null for an empty record.
    OwnedGeometry polygon(int record) const
    {
        std::vector<OwnedPolygon> parts = polygonsOf(record);
        if (parts.empty())
            return OwnedGeometry();
        if (parts.size() == 1)
            return OwnedGeometry(parts.front().release());
        Geometries::MultiPolygon* multi = Geometries::GeometryFactory::createMultiPolygon();
        for (OwnedPolygon& part : parts)
            multi->addPolygon(part.release(), true);
        return OwnedGeometry(multi);
    }

    // The polygons of every record, each with its record number.
    std::vector<std::pair<int, OwnedPolygon> > polygons() const
    {
        std::vector<std::pair<int, OwnedPolygon> > out;
        for (int i = 0; i < count(); ++i)
            for (OwnedPolygon& part : polygonsOf(i))
                out.emplace_back(i, std::move(part));
        return out;
    }

private:
    void open(const std::string& path)
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/cartokernel-layer-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        m_dir = made;
        const fs::path source(path);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const fs::path from = source.string() + ext;
            if (fs::exists(from))
                fs::copy_file(from, fs::path(m_dir) / (source.filename().string() + ext));
        }
        const std::string copy = (fs::path(m_dir) / source.filename()).string();
        m_shp = SHPOpen(copy.c_str(), "rb");
        m_dbf = DBFOpen(copy.c_str(), "rb");
    }

    std::vector<OwnedPolygon> polygonsOf(int record) const
    {
        std::vector<OwnedPolygon> polygons;
        forParts(record, [&](Geometries::GeoVectorT<Geometries::Point>& points) {
            Geometries::LinearRing* ring = Geometries::GeometryFactory::createLinearRing(points);
            if (ring->isClockwise() || polygons.empty())
                polygons.emplace_back(Geometries::GeometryFactory::createPolygon(ring, true));
            else
                polygons.back()->addInteriorRing(ring, true);
        });
        return polygons;
    }

    template <class Visit>
    void forParts(int record, Visit visit) const
    {
        SHPObject* object = SHPReadObject(m_shp, record);
        if (object == nullptr)
            return;
        for (int part = 0; part < object->nParts; ++part) {
            const int first = object->panPartStart[part];
            const int end = part + 1 < object->nParts ? object->panPartStart[part + 1] : object->nVertices;
            Geometries::GeoVectorT<Geometries::Point> points;
            for (int v = first; v < end; ++v)
                points.push_back(Geometries::Point(object->padfX[v], object->padfY[v]));
            if (points.size() >= 2)
                visit(points);
        }
        SHPDestroyObject(object);
    }

    std::string m_dir;
    SHPHandle m_shp = nullptr;
    DBFHandle m_dbf = nullptr;
};

} // namespace KernelTest
} // namespace Vel
