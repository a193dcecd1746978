#pragma once

// Mission 227: dense point layers thinned class by class. The points of the
// source layers are classed by the values of the named fields (classes of
// equal key text in several layers are one class); within a class, points
// within the buffer distance of each other in x and in y form clusters. An
// isolated point stays, a cluster of at most the point number keeps the
// member nearest its centroid, a larger one keeps its farthest pair and
// then the members balanced between them that keep the buffer box clear.
// Each kept point is written as a copy of its feature (new FID) into the
// destination of its source layer.
//
// Stores are the caller's. process fails with the reason in
// StoreCore::LastError and prints nothing.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PointSample {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef std::pair<std::size_t, std::size_t> LayerFid;
    typedef std::map<const Geometries::Point*, LayerFid> PointMap;
    typedef std::map<LayerFid, std::vector<const Geometries::Point*>> SampleMap;

    PointSample() = default;
    ~PointSample();
    // The point copies are owned: one owner.
    PointSample(const PointSample&) = delete;
    PointSample& operator=(const PointSample&) = delete;

    static PointSample* create();
    // Null is fine; clears the pointer.
    static void destroy(PointSample*& op);

    // Empties the layers and the field names; the point number and the
    // buffer distance stay.
    void reset();
    // Null stores and null or empty names are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    void addField(const char* name);
    void setPointNum(std::uint64_t value) { m_pointNum = value; }
    std::uint64_t getPointNum() const { return m_pointNum; }
    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }

    // Appends the points at the positions to the entries of their (layer,
    // FID) in the point map; points not in the map are passed over. False,
    // doing nothing, when the map, the points or the positions are empty.
    bool searchLayerFeaId(PointMap& pointMap, std::vector<const Geometries::Point*>& points,
                          std::vector<std::size_t>& positions, SampleMap& out);

    // Classifies, samples and writes. False without a source, a destination
    // or a field name, when no class or no point came out, or when a
    // destination refuses a point (the reason left).
    bool process();

    // The positions a class's points keep, in the order they are kept.
    static std::vector<std::size_t> samplePositions(const std::vector<const Geometries::Point*>& points,
                                                    double buffer, std::uint64_t pointNum);

private:
    void clearPoints();
    bool classify();
    bool write(SampleMap& sampled);

    StoreList m_sources;
    StoreList m_destinations;
    std::uint64_t m_pointNum = 5;
    double m_bufferDis = 0.0;
    PointMap m_pointMap;
    std::map<std::string, std::vector<const Geometries::Point*>> m_classMap;
    std::vector<std::string> m_fieldNames;
};

} // namespace CartoKernel
} // namespace Vel
