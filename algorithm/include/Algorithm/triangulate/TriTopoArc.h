#pragma once

#include <Geometries/Envelope.h>

#include <cstddef>

namespace Vel {
namespace Algorithm {

class DelaunayTopology;
class TriTopoNode;
class TriTopoPolygon;

// An edge of a triangle topology: its two nodes and the triangles on its
// left and right (null where there is none). The first triangle that meets
// an edge is its left polygon. Type 1 marks an edge that lies on a segment
// given to the triangulation; bit 0 of the type makes the edge a barrier for
// flood fills. The arc owns nothing.
class TriTopoArc {
public:
    // Inline and trivially destroyed: a build makes and drops arcs by the
    // ten thousand.
    TriTopoArc() = default;
    ~TriTopoArc() = default;
    TriTopoArc(const TriTopoArc& other) = default;
    // Copies every field, id and type included.
    TriTopoArc& operator=(const TriTopoArc& other) = default;

    static TriTopoArc* create();
    static void destroy(TriTopoArc*& arc);

    // The storage of every arc starts with a word naming where it came
    // from: the heap (new, create, clone) or a pool of the topology that
    // built it. delete and destroy give it back to either.
    static void* operator new(std::size_t size);
    static void operator delete(void* object) noexcept;

    // A new arc with the same nodes, polygons, id, attribute and type; its
    // length is recomputed from the nodes.
    TriTopoArc* clone() const;
    void reset();

    // Setting a node recomputes the length when both ends are then set.
    void setStartNode(TriTopoNode* node);
    void setEndNode(TriTopoNode* node);
    TriTopoNode* getStartNode() { return m_startNode; }
    const TriTopoNode* getStartNode() const { return m_startNode; }
    TriTopoNode* getEndNode() { return m_endNode; }
    const TriTopoNode* getEndNode() const { return m_endNode; }

    void setLeftPolygon(TriTopoPolygon* polygon) { m_leftPolygon = polygon; }
    TriTopoPolygon* getLeftPolygon() { return m_leftPolygon; }
    const TriTopoPolygon* getLeftPolygon() const { return m_leftPolygon; }
    void setRightPolygon(TriTopoPolygon* polygon) { m_rightPolygon = polygon; }
    TriTopoPolygon* getRightPolygon() { return m_rightPolygon; }
    const TriTopoPolygon* getRightPolygon() const { return m_rightPolygon; }

    void setAttribute(double attribute) { m_attribute = attribute; }
    double getAttribute() const { return m_attribute; }
    void setID(int id) { m_id = id; }
    int getID() const { return m_id; }
    void setType(unsigned char type) { m_type = type; }
    unsigned char getType() const { return m_type; }
    double getArcLength() const { return m_arcLength; }

    // The envelope of the end points that are set; empty when neither is.
    Geometries::Envelope getEnvelope() const;

private:
    // The triangle build fills what it makes in place.
    friend class DelaunayTopology;

    void updateLength();

    TriTopoNode* m_startNode = nullptr;
    TriTopoNode* m_endNode = nullptr;
    TriTopoPolygon* m_leftPolygon = nullptr;
    TriTopoPolygon* m_rightPolygon = nullptr;
    double m_attribute = 0.0;
    double m_arcLength = 0.0;
    int m_id = -1;
    unsigned char m_type = 0;
};

} // namespace Algorithm
} // namespace Vel
