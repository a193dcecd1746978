#pragma once

#include <Algorithm/topology/TopoNode.h>

#include <cstdint>

namespace Vel {
namespace Algorithm {

class NetPolygon;

// A point feature attached to the topology: the arc it lies on or the net
// polygon it lies in. Further point features at the same place are listed
// in its common FIDs as (layer id, feature id) pairs.
class SimpleTopoNode : public TopoNode {
public:
    SimpleTopoNode();
    // The attribute keeps its low 32 bits in the node's attribute.
    SimpleTopoNode(const Geometries::Point& point, std::uint64_t attribute, int id, int layerId);
    ~SimpleTopoNode() override;

    // Same point, attribute, ids, links and spokes; the common FIDs stay empty.
    SimpleTopoNode* clone() const override;

    static SimpleTopoNode* create(const Geometries::Point& point, std::uint64_t attribute, int id,
                                  int layerId);
    static void destroy(SimpleTopoNode*& node);

    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    int getLayerID() const { return m_layerId; }
    void setLayerID(int layerId) { m_layerId = layerId; }
    TopoArc* getRelateArc() const { return m_relateArc; }
    void setRelateArc(TopoArc* arc) { m_relateArc = arc; }
    NetPolygon* getRelatePolygon() const { return m_relatePolygon; }
    void setRelatePolygon(NetPolygon* polygon) { m_relatePolygon = polygon; }
    AlgorithmVectorT<int>& getCommonFIDs() { return m_commonFIDs; }
    const AlgorithmVectorT<int>& getCommonFIDs() const { return m_commonFIDs; }

private:
    int m_id;
    int m_layerId;
    TopoArc* m_relateArc;
    NetPolygon* m_relatePolygon;
    AlgorithmVectorT<int> m_commonFIDs;
};

} // namespace Algorithm
} // namespace Vel
