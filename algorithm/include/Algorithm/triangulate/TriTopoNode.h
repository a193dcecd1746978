#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace Algorithm {

class TriTopoArc;

// A vertex of a triangle topology: its point, the index of its point in the
// triangulation (id), the attribute of an attributed input point and the
// arcs that end at it. The spoke list owns nothing; the DelaunayTopology
// that lists the node deletes it.
class TriTopoNode {
public:
    TriTopoNode();
    explicit TriTopoNode(const Geometries::Point& point);
    // Copies the point, id, attribute and the spoke pointers.
    TriTopoNode(const TriTopoNode& other) = default;
    TriTopoNode& operator=(const TriTopoNode& other) = default;
    ~TriTopoNode();

    static TriTopoNode* create();
    static void destroy(TriTopoNode*& node);

    // The storage of every node starts with a word naming where it came
    // from: the heap (new, create, clone) or a pool of the topology that
    // built it. delete and destroy give it back to either.
    static void* operator new(std::size_t size);
    static void operator delete(void* object) noexcept;

    // A new node with the same point, attribute, id and spoke pointers.
    TriTopoNode* clone() const;
    // Empties the spokes and resets attribute and id; the point stays.
    void reset();

    void setPoint(const Geometries::Point& point) { m_point = Geometries::Point(point.getX(), point.getY()); }
    const Geometries::Point& getPoint() const { return m_point; }
    Geometries::Point& getPoint() { return m_point; }
    void setAttribute(double attribute) { m_attribute = attribute; }
    double getAttribute() const { return m_attribute; }
    void setID(int id) { m_id = id; }
    int getID() const { return m_id; }

    AlgorithmVectorT<TriTopoArc*>& getArcSpokes() { return m_arcSpokes; }
    const AlgorithmVectorT<TriTopoArc*>& getArcSpokes() const { return m_arcSpokes; }
    // No bounds check.
    TriTopoArc* getSpoke(unsigned long long index) const { return m_arcSpokes[index]; }
    unsigned long long getArcSpokeSize() const { return m_arcSpokes.size(); }
    void addArcSpoke(TriTopoArc* arc) { m_arcSpokes.push_back(arc); }
    void clearArcSpokes() { m_arcSpokes.clear(); }

private:
    Geometries::Point m_point;
    int m_id;
    double m_attribute;
    AlgorithmVectorT<TriTopoArc*> m_arcSpokes;
};

} // namespace Algorithm
} // namespace Vel
