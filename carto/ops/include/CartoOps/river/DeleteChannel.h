#pragma once

// Channel lines cut against lake polygons: the parts outside the lakes (or,
// with the outside flag cleared, inside them) are written into the result
// layer of each channel layer, as one multi-line per channel or one feature
// per part. A channel that meets no lake is kept whole, with its FID, when
// outside parts are kept. A run that keeps nothing writes nothing.
//
// The layers are the caller's; copies share them. Failures answer false with
// the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DeleteChannel {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static DeleteChannel* create();
    // Null is fine; clears the pointer.
    static void destroy(DeleteChannel*& op);

    // Every pointer is appended, null included: a null source drops the
    // result layer at its position.
    void addSourceChannelDataStore(StoreCore::DataStore* store) { m_sources.push_back(store); }
    void addSourceLakeDataStore(StoreCore::DataStore* store) { m_lakes.push_back(store); }
    void addDstChannelDataStore(StoreCore::DataStore* store) { m_results.push_back(store); }

    void setOutsideLineString(bool value) { m_outside = value; }
    bool getOutsideLineString() const { return m_outside; }
    void setMultiLineString(bool value) { m_multi = value; }
    bool getMultiLineString() const { return m_multi; }
    // Data units (metres on geographic lakes); 0 or less uses the lakes as
    // they are.
    void setLakeBuffer(double value) { m_lakeBuffer = value; }
    double getLakeBuffer() const { return m_lakeBuffer; }
    // Kept for its getter only.
    void setOffsetDis(double value) { m_offsetDis = value; }
    double getOffsetDis() const { return m_offsetDis; }

    // False, before anything is written, without a source or lake layer or
    // with a result layer count other than the source count.
    bool selectLineString();

private:
    // The lake area the channel meets (the caller owns it), or null.
    Geometries::Geometry* selectPolygon(const Geometries::Geometry* channel, const StoreList& lakes) const;

    StoreList m_sources;
    StoreList m_lakes;
    StoreList m_results;
    bool m_outside = true;
    bool m_multi = true;
    double m_lakeBuffer = 0.0;
    double m_offsetDis = 1e-5;
};

} // namespace CartoKernel
} // namespace Vel
