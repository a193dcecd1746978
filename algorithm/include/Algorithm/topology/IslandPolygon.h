#pragma once

#include <Algorithm/topology/TopoPolygon.h>

namespace Vel {
namespace Algorithm {

class NetPolygon;

// The outline of a connected piece of the graph, lying inside its outer
// net polygon (null when no face holds it).
class IslandPolygon : public TopoPolygon {
public:
    IslandPolygon();
    ~IslandPolygon() override;

    static IslandPolygon* createIslandPolygon();
    static void destroyIslandPolygon(IslandPolygon*& island);

    TopoPolygonType getTopoPolygonType() const override;

    // Every arc added again in order, the same outer polygon and flag.
    IslandPolygon* clone() const;

    NetPolygon* getOuterPolygon() const { return m_outerPolygon; }
    void setOuterPolygon(NetPolygon* polygon) { m_outerPolygon = polygon; }

    bool isInsideNetPolygon(const NetPolygon* polygon) const;

private:
    NetPolygon* m_outerPolygon;
};

} // namespace Algorithm
} // namespace Vel
