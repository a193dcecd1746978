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
//
// The first spokes are kept in the node itself, so that a built node takes
// no memory of its own for them (a node of a planar triangulation has six
// on average, seven or fewer nearly always). The list moves into the
// container getArcSpokes returns once a node has more, or when that
// container is asked for; from then on it stays there. getSpoke and
// getArcSpokeSize read either without moving it.
class TriTopoNode {
public:
    // Inline: a build makes nodes by the ten thousand.
    TriTopoNode() = default;
    explicit TriTopoNode(const Geometries::Point& point) : m_point(point.getX(), point.getY()) {}
    // Copies the point, id, attribute and the spoke pointers.
    TriTopoNode(const TriTopoNode& other) = default;
    TriTopoNode& operator=(const TriTopoNode& other) = default;
    ~TriTopoNode() = default;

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

    // The spoke list as a container (moving it there first).
    AlgorithmVectorT<TriTopoArc*>& getArcSpokes()
    {
        moveSpokesToList();
        return m_arcSpokes;
    }
    const AlgorithmVectorT<TriTopoArc*>& getArcSpokes() const
    {
        moveSpokesToList();
        return m_arcSpokes;
    }
    // No bounds check.
    TriTopoArc* getSpoke(unsigned long long index) const
    {
        return m_spokesInList ? m_arcSpokes[index] : m_localSpokes[index];
    }
    unsigned long long getArcSpokeSize() const { return m_spokesInList ? m_arcSpokes.size() : m_localSpokeCount; }
    void addArcSpoke(TriTopoArc* arc)
    {
        if (!m_spokesInList && m_localSpokeCount < kLocalSpokes)
            m_localSpokes[m_localSpokeCount++] = arc;
        else
            addSpokeToList(arc);
    }
    void clearArcSpokes()
    {
        m_localSpokeCount = 0;
        m_arcSpokes.clear();
    }

    // The spokes kept in the node itself. Seven, so that a pooled node's
    // slot (header word and node) takes two whole cache lines: the header,
    // point, id and attribute fill the first, the spokes the second.
    static constexpr unsigned char kLocalSpokes = 7;

private:
    void moveSpokesToList() const
    {
        if (!m_spokesInList)
            moveLocalSpokes();
    }
    void moveLocalSpokes() const;
    void addSpokeToList(TriTopoArc* arc);

    Geometries::Point m_point;
    int m_id = -1;
    // The spokes: the first m_localSpokeCount of m_localSpokes until the
    // list is in m_arcSpokes. Moving them changes no spoke, so the const
    // accessors may do it. The count sits in the padding after the id.
    mutable unsigned char m_localSpokeCount = 0;
    mutable bool m_spokesInList = false;
    double m_attribute = -1.0;
    mutable AlgorithmVectorT<TriTopoArc*> m_arcSpokes;
    mutable TriTopoArc* m_localSpokes[kLocalSpokes] = {};
};

} // namespace Algorithm
} // namespace Vel
