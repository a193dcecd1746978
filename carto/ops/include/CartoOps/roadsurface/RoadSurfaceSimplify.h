#pragma once

// Mission 57: the road surfaces (or road crossings) that still carry a
// centre line after the centre lines were thinned. A surface is kept when
// some centre line shares a line of its boundary with it or meets its
// interior (a touch in one point is no carrying); it is copied from source
// store i into output store i, the others are dropped.
//
// Outputs by path (given, or derived from each source's path as
// "<stem>_roadSurfaceSimplify.shp") are written under staged names and moved
// into place only when every one is complete; an output path that names an
// input is refused before anything is made. Stores added by path are the
// operator's and released with it; stores added as pointers stay the
// caller's.
//
// Failures answer false with the reason in StoreCore::LastError; nothing is
// printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LayerPaths;

// The output path derived from a source path: a ".shp" ending in any letter
// case becomes "_roadSurfaceSimplify.shp", the rest kept as it stands;
// empty for a path without that ending.
std::string roadSurfaceOutputPath(const std::string& sourcePath);

class RoadSurfaceSimplify {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<std::string> PathList;

    RoadSurfaceSimplify();
    ~RoadSurfaceSimplify();
    // Stores opened from paths are released by their owner only.
    RoadSurfaceSimplify(const RoadSurfaceSimplify&) = delete;
    RoadSurfaceSimplify& operator=(const RoadSurfaceSimplify&) = delete;

    static RoadSurfaceSimplify* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadSurfaceSimplify*& op);

    // The store is appended as it is, null included.
    void addRoadCenterLineData(StoreCore::DataStore* store) { m_centreLines.push_back(store); }
    void addRoadSurfaceData(StoreCore::DataStore* store) { m_surfaces.push_back(store); }
    void addRoadCrossingData(StoreCore::DataStore* store) { m_crossings.push_back(store); }
    // The shapefile at the path; a path that does not open adds nothing.
    // Paths are UTF-8 text on this system whatever the flag says.
    void addRoadCenterLineData(const char* path, bool keepPath);
    void addRoadSurfaceData(const char* path, bool keepPath);
    void addRoadCrossingData(const char* path, bool keepPath);

    bool outputRoadSurfaceData(StoreList& outputs, bool insertDirectly);
    bool outputRoadCrossingData(StoreList& outputs, bool insertDirectly);
    bool outputRoadSurfaceData(const PathList& paths, bool insertDirectly, bool pathsAreUtf8);
    bool outputRoadCrossingData(const PathList& paths, bool insertDirectly, bool pathsAreUtf8);
    bool outputRoadSurfaceData();
    bool outputRoadCrossingData();

    void setTolerence(double value) { m_tolerance = value; }
    double getTolerence() const { return m_tolerance; }

private:
    StoreCore::DataStore* openByPath(const char* path);
    bool hasValidCenterLines(const Geometries::Geometry* polygon) const;
    bool output(StoreList& outputs, bool crossing, bool insertDirectly);
    bool outputToPaths(const PathList& paths, bool crossing, bool insertDirectly);
    bool outputToDerivedPaths(bool crossing);

    StoreList m_centreLines;
    StoreList m_surfaces;
    StoreList m_crossings;
    double m_tolerance = 1e-6;
    std::unique_ptr<LayerPaths> m_opened;
};

} // namespace CartoKernel
} // namespace Vel
