#pragma once

// Pieces shared by the land-use tests: a private scratch folder, whole-file
// reads and writes, a level-tree processor released on every path, and the
// paths of the level-tree fixtures of the real data (refine/kernel/data/LandUse/).

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Vel {
namespace LandUseTest {

using RefineKernel::LevelTreeProcessor;

struct ProcessorRelease {
    void operator()(LevelTreeProcessor* processor) const { LevelTreeProcessor::destroy(processor); }
};
typedef std::unique_ptr<LevelTreeProcessor, ProcessorRelease> LevelTreePtr;

inline LevelTreePtr makeLevelTree()
{
    return LevelTreePtr(LevelTreeProcessor::create());
}

// A folder made with mkdtemp, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vel-landuse-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !m_path.empty(); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The level-tree fixtures of the real data: the class codes of
// cadastre-cz/parcely.shp (DruhPozemk) and of liechtenstein/landuse.shp
// (landuse).
inline std::string levelTreeFixture(const char* name)
{
    return std::string(VEL_TEST_DATA_DIR) + "/LandUse/" + name;
}

// The polygons of a polygon or multipolygon; none for other kinds.
inline std::vector<const Geometries::Polygon*> polygonParts(const Geometries::Geometry* geometry)
{
    std::vector<const Geometries::Polygon*> parts;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        parts.push_back(static_cast<const Geometries::Polygon*>(geometry));
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* all = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < all->getCount(); ++i)
            parts.push_back(all->getPolygon(i));
    }
    return parts;
}

// Whether the two boxes share a point (their edges included).
inline bool boxesMeet(const Geometries::Envelope& a, const Geometries::Envelope& b)
{
    return a.getMinX() <= b.getMaxX() && b.getMinX() <= a.getMaxX() && a.getMinY() <= b.getMaxY() &&
           b.getMinY() <= a.getMaxY();
}

} // namespace LandUseTest
} // namespace Vel
