#pragma once

// A regular grid of rectangular cells, columns by rows, over an envelope,
// written into the polygon layer at a path (a new one with "vl_xname" and
// "vl_yname", left at their defaults, when none opens there). Cells are
// written row by row from the bottom, left to right.
//
// Failures answer false with the reason in StoreCore::LastError; a new
// layer is moved into place only when every cell was written.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataGridGenerate {
public:
    DataGridGenerate() = default;
    DataGridGenerate(const DataGridGenerate&) = default;
    DataGridGenerate& operator=(const DataGridGenerate&) = default;

    static DataGridGenerate* create();
    static void destroy(DataGridGenerate*& grid);

    // Held and copied; the grid does not use them.
    void addSourceDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store) { m_destination = store; }
    void setBufferDistance(double distance) { m_bufferDistance = distance; }
    double getBufferDistance() const { return m_bufferDistance; }
    void setMode(bool mode) { m_mode = mode; }
    bool getMode() const { return m_mode; }

    // The number of columns and of rows; both must be set (0 is refused).
    void setHorize(int columns) { m_horize = columns; }
    int getHorize() const { return m_horize; }
    void setVertical(int rows) { m_vertical = rows; }
    int getVertical() const { return m_vertical; }

    // False also when the layer at the path refuses the cells (one that is
    // neither a polygon nor a multipolygon layer).
    bool outPutToDstDataStore(const char* path, const Geometries::Envelope& extent);

private:
    bool writeCells(StoreCore::DataStore* store, const Geometries::Envelope& extent) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::DataStore* m_destination = nullptr;
    double m_bufferDistance = 2.0;
    bool m_mode = true;
    int m_horize = 0;
    int m_vertical = 0;
};

} // namespace CartoKernel
} // namespace Vel
