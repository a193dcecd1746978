#pragma once

// A polygon grid over the joint extent of the source layers, written as it
// is (process-mode bit 0x4) or trimmed: grid lines (bit 0x1, the grid
// numbers over the extent grown by the amend buffer) or the outlines of
// clip polygons (bit 0x2) bend around the small features that straddle them
// within the amend buffer, so that such a feature ends up whole in one
// cell, and slivers inside the buffer zone join a neighbouring cell.
//
// Plain grid layouts (grid mode): bit 0x1 the grid numbers over the extent;
// bit 0x2 the grid size from the extent's corner; neither the grid size
// from the grid origin, and with bit 0x8 the origin moved next to the data.
// Cells go row by row from the bottom, each row from left to right.
//
// Cells are written with FID -1 and the grid layer's default values. Sizes
// and numbers must be positive where they lay out cells, and a grid holds
// at most 10,000,000 cells: process refuses otherwise, before writing.
// Stores are the caller's.

#include <OverlayOps/operator/OperatorFrame.h>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
}
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataStoreTrimGrid {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    DataStoreTrimGrid();
    ~DataStoreTrimGrid();
    // Owns its topology and buffer zone: not copied.
    DataStoreTrimGrid(const DataStoreTrimGrid&) = delete;
    DataStoreTrimGrid& operator=(const DataStoreTrimGrid&) = delete;

    // Null when no memory can be had.
    static DataStoreTrimGrid* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataStoreTrimGrid*& grid);

    // Replaces the sources by the list's non-null entries.
    void setSourceDataStore(const StoreList& stores);
    // Null is ignored by both; a small store added twice counts once.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addSmallDataStore(StoreCore::DataStore* store);
    // The FIDs of a small store that may be used (keyed append; the where
    // form asks the store, and a refused text makes process fail).
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    void setClipDataStore(StoreCore::DataStore* store) { m_clipStore = store; }
    void setGridDataStore(StoreCore::DataStore* store) { m_gridStore = store; }
    void setGridNumber(int x, int y) { m_gridNumberX = x; m_gridNumberY = y; }
    void setGridSize(double x, double y) { m_gridSizeX = x; m_gridSizeY = y; }
    void setGridOrigin(double x, double y) { m_gridOriginX = x; m_gridOriginY = y; }
    void setAmendBuffer(double value) { m_amendBuffer = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setProcessMode(unsigned char value) { m_processMode = value; }
    void setGridMode(unsigned char value) { m_gridMode = value; }
    void setTesselationMode(bool value) { m_tesselationMode = value; }

    // False, with the reason in StoreCore::LastError, without a grid layer,
    // with neither a clip layer nor both grid numbers, for a grid that
    // cannot be laid out (sizes or numbers not positive, too many cells),
    // after a refused where text, or when the writing failed.
    bool process();

    // Empties the layers and selections, the topology (its tolerances stay)
    // and the buffer zone; grid settings, modes and tolerances stay.
    void reset();

private:
    bool sourceExtent(Geometries::Envelope& extent) const;
    bool generateGridGeos();
    bool cacGridInBufferGeos(GeometryList& lines, GeometryList& pieces);
    bool cacClipBoundaryInBufferGeos(GeometryList& lines, GeometryList& pieces);
    bool beginTrim(const Geometries::Geometry* polygon, const Geometries::Geometry* buffer, GeometryList& pieces);
    void amend(GeometryList& lines, GeometryList& pieces, GeometryList& result);
    void buildTopology(const GeometryList& lines, const GeometryList& pieces);
    void setBufferZone(GeometryList& buffers);
    bool outputResult(GeometryList& result);

    StoreList m_sourceStores;
    std::vector<StoreCore::DataStore*> m_smallStores;
    SelectionMap m_filterSelections;
    StoreCore::DataStore* m_clipStore;
    StoreCore::DataStore* m_gridStore;
    int m_gridNumberX;
    int m_gridNumberY;
    double m_gridSizeX;
    double m_gridSizeY;
    double m_gridOriginX;
    double m_gridOriginY;
    double m_amendBuffer;
    unsigned char m_processMode;
    unsigned char m_gridMode;
    std::unique_ptr<Algorithm::Topology, void (*)(Algorithm::Topology*)> m_topology;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    bool m_tesselationMode;
    GeosBridge::PreparedGeometry* m_bufferZone;
};

} // namespace OverlayOps
} // namespace Vel
