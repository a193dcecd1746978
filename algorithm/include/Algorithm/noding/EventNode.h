#pragma once

// A point of the scan-line intersector: a vertex of an input line or an
// intersection found by the sweep, with the segments (event arcs) that meet
// there. The node owns none of the arcs.

#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {

class EventArc;

class EventNode {
public:
    // Intersect spokes are kept in creation order of the arcs, so the sweep
    // visits them the same way in every run.
    typedef std::set<EventArc*, TopoSerialLess> ArcSet;

    EventNode();
    explicit EventNode(const Geometries::Point& point);
    // Copies share the arcs; the copy takes a serial number of its own.
    EventNode(const EventNode& other);
    EventNode& operator=(const EventNode& other);
    ~EventNode();

    static EventNode* create();
    static EventNode* create(const Geometries::Point& point);
    static void destroy(EventNode*& node);

    const Geometries::Point& getPoint() const { return m_point; }
    Geometries::Point& getPoint() { return m_point; }
    double getXLocation() const { return m_point.getX(); }
    double getYLocation() const { return m_point.getY(); }

    void addLeftSpoke(EventArc* arc) { m_leftSpokes.push_back(arc); }
    void addRightSpoke(EventArc* arc) { m_rightSpokes.push_back(arc); }
    std::uint64_t getLeftSpokeSize() const { return m_leftSpokes.size(); }
    std::uint64_t getRightSpokeSize() const { return m_rightSpokes.size(); }
    std::uint64_t getIntersectSpokeSize() const { return m_intersectSpokes.size(); }
    // Null when the index is out of range; intersect spokes in creation order.
    EventArc* getLeftSpoke(std::uint64_t index) const;
    EventArc* getRightSpoke(std::uint64_t index) const;
    EventArc* getIntersectSpoke(std::uint64_t index) const;
    const std::vector<EventArc*>& getLeftSpokes() const { return m_leftSpokes; }
    const std::vector<EventArc*>& getRightSpokes() const { return m_rightSpokes; }
    const ArcSet& getIntersectSpokes() const { return m_intersectSpokes; }

    void addIntersectSpoke(EventArc* arc);
    bool isContainIntersectArc(EventArc* arc) const;

    // Whether a segment of the line arriving here meets more than an
    // ordinary inner vertex: two or more spokes on one side or crossing, or
    // a first spoke that belongs to another line.
    bool connectDiffTopoArc(const Geometries::LineString* line) const;
    // Takes over the other node's spokes; arcs that ended at the other node
    // end here instead.
    void addRelateArcsMaintainRelation(EventNode* other);

    void reset() {}

    std::uint64_t getSerial() const { return m_serial; }

private:
    Geometries::Point m_point;
    std::vector<EventArc*> m_leftSpokes;
    std::vector<EventArc*> m_rightSpokes;
    ArcSet m_intersectSpokes;
    std::uint64_t m_serial;
};

} // namespace Algorithm
} // namespace Vel
