#pragma once

// Mission 259: points connected to a line network. Every point gets a
// straight extension to the nearest point of the reference lines (within a
// search square when a buffer width is given); polygons, when given, keep
// the points outside them from being extended and decide through which
// sides of their minimum box an extension may leave. The extensions are
// inserted into the topology of the reference lines, which splits the
// lines where they are met, and lines and extensions are written into the
// result layers, the extensions marked with a flag value.
//
// Without a buffer width the nearest line is found through the topology's
// arc index, widening the search window until a line is found and no
// nearer one can lie outside it.
//
// Calling order: create, the store adders, the settings, process (which
// builds, extends and writes), destroy. Stores are the caller's. Failures
// answer false with the reason in StoreCore::LastError; nothing is printed.

#include <StoreCore/StoreCoreVectorT.h>

#include <Geometries/Point.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace OverlayOps {
class DataSpatialCheck;
}

namespace CartoKernel {

class DataPointExtendToLine {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // processMode bits: an extension may leave its polygon's minimum box
    // through a short side, through a long side.
    static constexpr unsigned char kShortSides = 0x1;
    static constexpr unsigned char kLongSides = 0x2;

    DataPointExtendToLine();
    ~DataPointExtendToLine();
    // One owner of the spatial check and the polygon clones.
    DataPointExtendToLine(const DataPointExtendToLine&) = delete;
    DataPointExtendToLine& operator=(const DataPointExtendToLine&) = delete;

    static DataPointExtendToLine* create();
    // Null is fine; clears the pointer.
    static void destroy(DataPointExtendToLine*& op);

    // ---- Layers -------------------------------------------------------------

    void addSrcPointDataStore(StoreCore::DataStore* store);
    void addResLineDataStore(StoreCore::DataStore* store);
    // A reference line layer; its index is its layer id.
    void addRestrictDataStore(StoreCore::DataStore* store);
    void addSrcPolygonDataStore(StoreCore::DataStore* store);
    StoreList& getResultDataStores() { return m_results; }

    // ---- Settings -----------------------------------------------------------

    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);
    void addNameFields(const char* name);
    // 0 or less: no limit.
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    // Null reads as empty.
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }
    void setFlagValue(const char* value) { m_flagValue = value != nullptr ? value : ""; }

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // How many extensions the last process inserted.
    std::size_t getExtensionCount() const { return m_extensionCount; }

    // ---- Steps --------------------------------------------------------------

    void buildTopology();
    // Builds, extends every point, inserts the extensions and writes.
    bool process();
    bool exportResultData();

    // Whether the segment may leave the polygon's minimum box where it
    // crosses it under the mode (a segment crossing no side, or a polygon
    // without a box, passes).
    static bool passesSideRule(const Geometries::Point& from, const Geometries::Point& to,
                               const Geometries::Geometry* polygon, unsigned char mode, double tolerance,
                               double epsilon);

    // Forgets the store lists, the topology, the points and the polygons;
    // the settings stay.
    void reset();

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, GeometryDeleter> GeometryPtr;
    struct ExportState;

    bool importPoints();
    bool importPolygons();
    // Writes the feature's arcs of the layer not written yet into the
    // output list; the extension layer's copies carry the flag.
    void outPutArc(const StoreCore::Feature& feature, int layerId, int extensionLayerId, ExportState& state,
                   StoreCore::StoreCoreVectorT<StoreCore::Feature*>& out);
    // The extension of the point: its end on the nearest line allowed;
    // false for none.
    bool extendPoint(const Geometries::Point& point, const std::vector<Algorithm::TopoArc*>& listed,
                     Geometries::Point& end) const;
    // The nearest point of the arcs (arcs in the topology's list order);
    // false for none.
    static bool nearestOn(const Geometries::Point& point, const std::vector<Algorithm::TopoArc*>& arcs,
                          Geometries::Point& nearest, const Algorithm::TopoArc*& on);
    // The nearest point on any arc but the excluded one, through the arc
    // index with a widening window.
    bool nearestInTopology(const Geometries::Point& point, const Algorithm::TopoArc* excluded,
                           Geometries::Point& nearest, const Algorithm::TopoArc*& on) const;

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    StoreList m_points;
    StoreList m_results;
    StoreList m_references;
    StoreList m_polygonLayers;
    Algorithm::Topology* m_topology = nullptr;
    double m_bufferWidth = 0.0;
    unsigned char m_processMode = kShortSides;
    std::string m_flagField;
    std::string m_flagValue;
    std::vector<std::string> m_nameFields;
    std::vector<Geometries::Point> m_sourcePoints;
    std::vector<GeometryPtr> m_polygons;
    std::size_t m_extensionCount = 0;
    // Positions of the arcs in the topology's list (ties of nearest lines
    // go to the earlier arc), and the polygon index; made by process.
    struct SearchIndex;
    std::unique_ptr<SearchIndex> m_index;
};

} // namespace CartoKernel
} // namespace Vel
