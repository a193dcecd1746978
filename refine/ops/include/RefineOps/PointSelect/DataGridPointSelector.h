#pragma once

// Features thinned to a regular pattern: a lattice of nodes over the common
// extent of the source layers (square, or with odd rows shifted by half a
// cell), and at every node the source point (representative points, one a
// part) nearest to it within the square of half side the buffer width.
// The picked features are written into the output paired with their
// source, each once however many nodes pick it, a multi-part feature as the
// member its point meets. Only nodes whose square can hold a point are
// visited; ties keep the order of reading.
//
// Layers are shared, never owned. select answers false, with the reason in
// StoreCore::LastError, without source points, for grid sizes of 0 or less
// or an empty lattice (nothing is written), or when a feature cannot be
// written.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

struct GridNodeLayout {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    double x0 = 0.0;
    double y0 = 0.0;
    double xSize = 0.0;
    double ySize = 0.0;
    bool wellShape = false;
};

// The lattice over the extent: columns and rows from the grid origin
// (extent minimum plus offset), a bound that lies off the lattice by more
// than 0.0001 cells widened by one. False for sizes of 0 or less or no
// column or row.
bool gridNodeLayout(double minX, double minY, double maxX, double maxY, double xSize, double ySize, double xOffset,
                    double yOffset, bool wellShape, GridNodeLayout& layout);
// Where node (column, row) lies.
void gridNodePosition(const GridNodeLayout& layout, std::int64_t column, std::int64_t row, double& x, double& y);

class DataGridPointSelector {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataGridPointSelector* create();
    static void destroy(DataGridPointSelector*& object);

    DataGridPointSelector() = default;
    DataGridPointSelector(const DataGridPointSelector&) = delete;
    DataGridPointSelector& operator=(const DataGridPointSelector&) = delete;

    // Null layers are ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void setGridXSize(double size) { m_gridXSize = size; }
    void setGridYSize(double size) { m_gridYSize = size; }
    void setGridXOffset(double offset) { m_gridXOffset = offset; }
    void setGridYOffset(double offset) { m_gridYOffset = offset; }
    void setWellShape(bool square) { m_wellShape = square; }
    void setBufferWidth(double width) { m_bufferWidth = width; }

    bool select();
    // Empties both layer lists; the settings stay.
    void reset();

private:
    StoreList m_sourceLayers;
    StoreList m_outputLayers;
    double m_gridXSize = 0.0;
    double m_gridYSize = 0.0;
    double m_gridXOffset = 0.0;
    double m_gridYOffset = 0.0;
    bool m_wellShape = false;
    double m_bufferWidth = 0.0;
};

} // namespace RefineOps
} // namespace Vel
