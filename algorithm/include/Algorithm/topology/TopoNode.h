#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoIndexRect.h>
#include <Algorithm/topology/TopoListSlot.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

class TopoArc;
class Topology;

// A node of the planar topology: a position and the arcs that start or end
// there (its spokes). The node owns its spoke list, not the arcs. Nodes a
// topology makes live in its pool (see TopoPooledEntity).
class TopoNode : public TopoPooledEntity {
public:
    TopoNode();
    // Inline: a batch of cuts makes a node at every joint.
    TopoNode(const Geometries::Point& point, int attribute)
        : m_point(point.getX(), point.getY()), m_attribute(attribute), m_serial(TopoSerial::next())
    {
    }
    virtual ~TopoNode();

    // Entities are copied only through clone.
    TopoNode(const TopoNode&) = delete;
    TopoNode& operator=(const TopoNode&) = delete;

    // A new node with the same point, attribute and spoke pointers.
    virtual TopoNode* clone() const;

    static TopoNode* createTopoNode(const Geometries::Point& point, int attribute);
    static void destroyTopoNode(TopoNode*& node);

    Geometries::Point& getPoint() { return m_point; }
    const Geometries::Point& getPoint() const { return m_point; }
    void setPoint(const Geometries::Point& point);
    int getAttribute() const { return m_attribute; }
    void setAttribute(int attribute) { m_attribute = attribute; }

    AlgorithmVectorT<TopoArc*>& getArcSpokes() { return m_arcSpokes; }
    const AlgorithmVectorT<TopoArc*>& getArcSpokes() const { return m_arcSpokes; }
    std::size_t getArcSpokeSize() const { return m_arcSpokes.size(); }
    // No bounds test.
    TopoArc* getSpoke(std::size_t index) const { return m_arcSpokes[index]; }
    // The first spoke makes room for four: most nodes get two to four, which
    // then take one allocation instead of three growing ones. A fifth makes
    // room for six, not eight: the nodes that outgrow four while a split's
    // duplicate pieces are still linked (a junction of three faces, a
    // grid's crossing) seldom pass six, and a build holds millions of them.
    void addArcSpoke(TopoArc* arc)
    {
        if (m_arcSpokes.capacity() == 0)
            m_arcSpokes.reserve(4);
        else if (m_arcSpokes.capacity() == 4 && m_arcSpokes.size() == 4)
            m_arcSpokes.reserve(6);
        m_arcSpokes.push_back(arc);
    }
    // Removes the first occurrence only.
    void removeArcSpoke(TopoArc* arc);
    void clearArcSpokes() { m_arcSpokes.clear(); }

    // Creation serial number: the stable order of nodes.
    std::uint64_t getSerial() const { return m_serial; }

protected:
    Geometries::Point m_point;
    int m_attribute;

private:
    // The deletion batch of a cleaning step that holds the node (see
    // TopoSerialBatch); 0 for none. Sits in what would be padding.
    std::uint32_t m_batch = 0;

protected:
    AlgorithmVectorT<TopoArc*> m_arcSpokes;

private:
    friend class Topology;
    template <class T>
    friend class TopoSerialBatch;

    // A move of the node into new room (Topology::relocateSplitEntities):
    // everything, the serial number too, is taken from `from`, whose spoke
    // list is left empty for its deletion.
    struct Relocation {};
    TopoNode(TopoNode& from, Relocation);

    std::uint64_t m_serial;
    // Its padding after the flag holds the list slot: a node fits a
    // 120-byte slot of the entity pool (a mosaic's split makes about as
    // many nodes as arcs).
    [[no_unique_address]] TopoIndexRect m_indexRect;
    // Where the topology last put this entity in its list; the topology
    // checks the slot before trusting it.
    TopoListSlot m_listSlot;
};

} // namespace Algorithm
} // namespace Vel
