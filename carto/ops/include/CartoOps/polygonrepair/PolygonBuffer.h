#pragma once

// Buffers every polygon of the source layer by the limit width (negative
// widths shrink) and writes each result as a new feature without
// attributes into the destination layer; each member of a multipolygon is
// buffered and written by itself. The join style shapes the corners (GEOS
// styles: 1 round, 2 mitre, 3 bevel).
//
// The source is read from its current reading position. The stores are
// borrowed. A refused insert stops the run: false, with the reason in
// StoreCore::LastError.

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PolygonBuffer {
public:
    PolygonBuffer() = default;
    PolygonBuffer(const PolygonBuffer&) = default;
    PolygonBuffer& operator=(const PolygonBuffer&) = default;
    ~PolygonBuffer() = default;

    static PolygonBuffer* create();
    static void destroy(PolygonBuffer*& buffer);

    // A null store leaves the one set before.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    void setJoinStyle(int style) { m_joinStyle = style; }
    int getJoinStyle() const { return m_joinStyle; }
    void setLimitWidth(double width) { m_limitWidth = width; }
    double getLimitWidth() const { return m_limitWidth; }

    bool executePolygonBuffer();

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    int m_joinStyle = 1;
    double m_limitWidth = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
