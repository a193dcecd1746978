#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <new>
#include <utility>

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
// container is asked for; from then on it stays there, in the room the
// spokes kept in the node took. getSpoke and getArcSpokeSize read either
// without moving it.
class TriTopoNode {
public:
    // Inline: a build makes nodes by the ten thousand.
    TriTopoNode() = default;
    explicit TriTopoNode(const Geometries::Point& point) : m_point(point.getX(), point.getY()) {}
    // Copies the point, id, attribute and the spoke pointers.
    TriTopoNode(const TriTopoNode& other)
        : m_point(other.m_point),
          m_id(other.m_id),
          m_localSpokeCount(other.m_localSpokeCount),
          m_spokesInList(other.m_spokesInList),
          m_attribute(other.m_attribute)
    {
        copySpokes(other);
    }
    TriTopoNode& operator=(const TriTopoNode& other)
    {
        if (this == &other)
            return *this;
        m_point = other.m_point;
        m_id = other.m_id;
        m_attribute = other.m_attribute;
        if (m_spokesInList && other.m_spokesInList) {
            m_spokes.list = other.m_spokes.list;
        } else if (other.m_spokesInList) {
            // Copied before the local spokes give up their room, so that a
            // failed allocation leaves them.
            AlgorithmVectorT<TriTopoArc*> list(other.m_spokes.list);
            ::new (&m_spokes.list) AlgorithmVectorT<TriTopoArc*>(std::move(list));
            m_spokesInList = true;
        } else {
            dropList();
            m_spokesInList = false;
            copySpokes(other);
        }
        m_localSpokeCount = other.m_localSpokeCount;
        return *this;
    }
    ~TriTopoNode() { dropList(); }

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
        return m_spokes.list;
    }
    const AlgorithmVectorT<TriTopoArc*>& getArcSpokes() const
    {
        moveSpokesToList();
        return m_spokes.list;
    }
    // No bounds check.
    TriTopoArc* getSpoke(unsigned long long index) const
    {
        return m_spokesInList ? m_spokes.list[index] : m_spokes.local[index];
    }
    unsigned long long getArcSpokeSize() const { return m_spokesInList ? m_spokes.list.size() : m_localSpokeCount; }
    void addArcSpoke(TriTopoArc* arc)
    {
        if (!m_spokesInList && m_localSpokeCount < kLocalSpokes)
            m_spokes.local[m_localSpokeCount++] = arc;
        else
            addSpokeToList(arc);
    }
    void clearArcSpokes()
    {
        m_localSpokeCount = 0;
        if (m_spokesInList)
            m_spokes.list.clear();
    }

    // The spokes kept in the node itself. With the list in their room, a
    // pooled node's slot (header word and node) takes 112 bytes.
    static constexpr unsigned char kLocalSpokes = 7;

private:
    void moveSpokesToList() const
    {
        if (!m_spokesInList)
            moveLocalSpokes();
    }
    void moveLocalSpokes() const;
    void addSpokeToList(TriTopoArc* arc);
    // The other node's spokes into this one's storage, which holds no list
    // (the flags and count are set by the caller).
    void copySpokes(const TriTopoNode& other)
    {
        if (other.m_spokesInList)
            ::new (&m_spokes.list) AlgorithmVectorT<TriTopoArc*>(other.m_spokes.list);
        else
            for (unsigned char i = 0; i < other.m_localSpokeCount; ++i)
                m_spokes.local[i] = other.m_spokes.local[i];
    }
    void dropList()
    {
        if (m_spokesInList)
            m_spokes.list.~AlgorithmVectorT<TriTopoArc*>();
    }

    Geometries::Point m_point;
    int m_id = -1;
    // The spokes: the first m_localSpokeCount of the local ones until the
    // list is made in their room (m_spokesInList). Moving them changes no
    // spoke, so the const accessors may do it. The count sits in the
    // padding after the id.
    mutable unsigned char m_localSpokeCount = 0;
    mutable bool m_spokesInList = false;
    double m_attribute = -1.0;
    // A node with few spokes, nearly every node, holds no list: the list
    // takes the room of the local spokes once they have moved into it.
    union Spokes {
        Spokes() : local{} {}
        ~Spokes() {}
        TriTopoArc* local[kLocalSpokes];
        AlgorithmVectorT<TriTopoArc*> list;
    };
    mutable Spokes m_spokes;
};

} // namespace Algorithm
} // namespace Vel
