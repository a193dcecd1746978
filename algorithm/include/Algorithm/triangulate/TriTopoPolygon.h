#pragma once

#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace Geometries {
class Polygon;
} // namespace Geometries

namespace Algorithm {

class TriTopoArc;
class DelaunayTopology;
class TriTopoNode;

// A triangle of a triangle topology: up to three arcs, the nodes they bring
// (first arc's start, its end, then the node the next arc adds) and up to
// three neighbouring triangles in a packed list whose positions say nothing
// about which arc a neighbour lies across. The flag is the selection most
// callers filter on; the type byte is a set of eight bit flags. The
// triangle owns nothing.
class TriTopoPolygon {
public:
    // Inline and trivially destroyed: a build makes and drops triangles by
    // the ten thousand.
    TriTopoPolygon() = default;
    // Copies the lists (same pointers), flag, area, type and node attribute size.
    TriTopoPolygon(const TriTopoPolygon& other) = default;
    TriTopoPolygon& operator=(const TriTopoPolygon& other) = default;
    ~TriTopoPolygon() = default;

    static TriTopoPolygon* create();
    static void destroy(TriTopoPolygon*& polygon);

    // The storage of every triangle starts with a word naming where it came
    // from: the heap (new, create, clone) or a pool of the topology that
    // built it. delete and destroy give it back to either.
    static void* operator new(std::size_t size);
    static void operator delete(void* object) noexcept;

    // A new triangle with the same arcs added again (nodes and area
    // rebuilt), the same neighbours, flag and type.
    TriTopoPolygon* clone() const;
    // Empties arcs, nodes and neighbours; type 0, flag true.
    void reset();

    // False, changing nothing, for a fourth arc or a null one.
    bool addArc(TriTopoArc* arc);
    // False for a fourth neighbour.
    bool addNeighborPolygon(TriTopoPolygon* polygon);

    // Null past the end.
    TriTopoArc* getArc(unsigned long long index) const { return index < 3 && index < m_arcCount ? m_arcs[index] : nullptr; }
    TriTopoNode* getNode(unsigned long long index) const { return index < 3 && index < m_nodeCount ? m_nodes[index] : nullptr; }
    TriTopoPolygon* getNeighborPolygon(unsigned long long index) const
    {
        return index < 3 && index < m_neighborCount ? m_neighbors[index] : nullptr;
    }
    unsigned long long getArcsSize() const { return m_arcCount; }
    unsigned long long getNodesSize() const { return m_nodeCount; }
    unsigned long long getNeighborPolygonSize() const { return m_neighborCount; }

    // Inline: surveys and walks ask it several times a triangle.
    bool containNode(const TriTopoNode* node) const
    {
        for (unsigned i = 0; i < m_nodeCount; ++i) {
            if (m_nodes[i] == node)
                return true;
        }
        return false;
    }
    bool containArc(const TriTopoArc* arc) const;
    // A node point exactly equal to the point.
    bool containPoint(const Geometries::Point& point) const;
    TriTopoNode* searchTopoNode(const Geometries::Point& point) const;
    // The first node on neither end of the arc.
    TriTopoNode* getNodeNotOnArc(const TriTopoArc* arc) const;
    // The first arc with neither end at the node; null for a null node.
    TriTopoArc* getArcNotOnNode(const TriTopoNode* node) const;
    // The first non-null arc other than the given one with an end at the node.
    TriTopoArc* searchOtherArc(const TriTopoNode* node, const TriTopoArc* arc) const;
    // On an edge or at a corner counts as inside; false without three nodes.
    bool isInteriorPoint(const Geometries::Point& point) const;

    // Empty without three nodes.
    Geometries::Envelope getEnvelope() const;
    // The envelope's sides as min x, min y, max x, max y, without making
    // one: the empty envelope's values without three nodes.
    void getBounds(double bounds[4]) const;
    // The centroid; a default point without three nodes.
    Geometries::Point getCenter() const;
    // The midpoint of the opposite node and the middle of the short side
    // (the long side when the short one is within 1.2 of the middle one).
    Geometries::Point getCenter2() const;
    // The interior angle opposite the longest arc, in radians; 0 for an
    // incomplete triangle.
    double getMaxAngle() const;
    double getAverageLength() const;
    double getArea() const { return m_area; }

    bool getFlag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    unsigned char getType() const { return m_type; }
    void setType(unsigned char type) { m_type = type; }
    char getNodeAttributeSize() const { return m_nodeAttributeSize; }
    // Counts the distinct attributes of the three nodes.
    void cacNodeAttributeSize();

    // The k-th neighbour (from 0) whose flag equals the flag, else null.
    TriTopoPolygon* getFlagedNeighborPolygon(unsigned long long k, bool flag) const;
    unsigned long long getFlagedNeighborPolygonSize(bool flag) const;

    // Empties arcs and nodes; flag true, area 0, type 0, node attribute
    // size 0. The neighbours stay.
    void clearArcAndNodes();
    void clearNeighborPolygons() { m_neighborCount = 0; }

    // A new polygon owned by the caller: nodes 0, 1, 2 and 0 again; null
    // without three nodes.
    Geometries::Polygon* toPolygon() const;

    static double getTriArea(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c);
    static bool pointInTriangle(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c,
                                const Geometries::Point& p);

    // Bits of the type byte, the bit number taken modulo 32 (bits 8 to 31
    // are never set). A null triangle tests false and is left alone.
    static bool isBitFlag(const TriTopoPolygon* polygon, int bit);
    static void setBitFlag(TriTopoPolygon* polygon, int bit);
    static void clearBitFlag(TriTopoPolygon* polygon, int bit);

private:
    // The triangle build fills what it makes in place.
    friend class DelaunayTopology;

    void appendNode(TriTopoNode* node);

    // A whole triangle as the build makes it, each field stored once: no
    // neighbours yet, type 0, no node attributes. (Zeroing the slot first
    // and filling it after costs a string store a triangle.)
    TriTopoPolygon(TriTopoArc* const arcs[3], TriTopoNode* const nodes[3], double area, bool flag) noexcept
        : m_arcs{arcs[0], arcs[1], arcs[2]},
          m_neighbors{nullptr, nullptr, nullptr},
          m_nodes{nodes[0], nodes[1], nodes[2]},
          m_arcCount(3),
          m_nodeCount(3),
          m_flag(flag),
          m_area(area)
    {
    }

    // Fixed slots: a triangle never holds more than three of each. The
    // neighbours beside the arcs: the build reads a neighbour's arcs and
    // links it in the same visit.
    TriTopoArc* m_arcs[3] = {nullptr, nullptr, nullptr};
    TriTopoPolygon* m_neighbors[3] = {nullptr, nullptr, nullptr};
    TriTopoNode* m_nodes[3] = {nullptr, nullptr, nullptr};
    // The small fields share one word before the area, so that a pooled
    // triangle's slot (header word and triangle) takes 96 bytes, not 104.
    unsigned char m_arcCount = 0;
    unsigned char m_nodeCount = 0;
    unsigned char m_neighborCount = 0;
    bool m_flag = true;
    unsigned char m_type = 0;
    char m_nodeAttributeSize = 0;
    double m_area = 0.0;
};

} // namespace Algorithm
} // namespace Vel
