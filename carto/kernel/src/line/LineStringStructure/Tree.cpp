// The bend tree of a line: maximal hull borders under the root, the bends
// reached from them by walks through the triangulation.

#include <CartoKernel/line/LineStringStructure.h>

#include "StructureTriangulation.h"

#include <CartoKernel/line/LineStringStructureNode.h>
#include <CartoKernel/line/LineStringStructureTree.h>

#include <utility>

namespace Vel {
namespace CartoKernel {

std::vector<TriangularSideBorder> LineStringStructure::maxTriangularSideBorders() const
{
    std::vector<TriangularSideBorder> result;
    for (const TriangularSideBorder& border : m_triangularSideBorders) {
        bool enclosed = false;
        for (const auto& bend : m_complexBends) {
            if (bend->startIndex <= border.startIndex && bend->endIndex >= border.endIndex &&
                !(bend->startIndex == border.startIndex && bend->endIndex == border.endIndex)) {
                enclosed = true;
                break;
            }
        }
        if (!enclosed)
            result.push_back(border);
    }
    return result;
}

std::vector<Edge> LineStringStructure::maxNegativeBifurcateSides(const Triangulation& t,
                                                                 const TriangularSideBorder& border) const
{
    std::vector<Edge> result;
    for (const TriangularSideBorder& other : m_triangularSideBorders) {
        if (border.startIndex <= other.startIndex && other.endIndex <= border.endIndex &&
            !(border.startIndex == other.startIndex && other.endIndex == border.endIndex))
            result.push_back(Edge{other.startIndex, other.endIndex, other.triangleIndex});
    }
    for (const BifurcateSide& side : m_bifurcateSides) {
        if (side.startIndex < border.startIndex || side.endIndex > border.endIndex)
            continue;
        const Edge edge{side.startIndex, side.endIndex, side.triangleIndex};
        const std::uint64_t third = t.thirdVertex(edge, side.triangleIndex);
        if (third == kNoIndex || third < border.startIndex || third > border.endIndex)
            result.push_back(edge);
    }
    return result;
}

// The walk from an edge into the triangles on its bend side: an edge that
// is the base of a basic bend ends the walk with a leaf; the base of a
// complex bend adds a node and the walk goes on under it; a junction
// triangle forks the walk along its two other sides. An explicit stack in
// place of recursion, and a walk never crosses a triangle twice, so every
// input ends and long lines keep the call stack flat.
void LineStringStructure::searchChild(const Edge& start, const Triangulation& t, LineStringStructureNode* node)
{
    t.startWalk();
    t.enter(start.triangleIndex);
    std::vector<std::pair<Edge, LineStringStructureNode*> > pending;
    pending.push_back(std::make_pair(start, node));
    while (!pending.empty()) {
        Edge edge = pending.back().first;
        LineStringStructureNode* current = pending.back().second;
        pending.pop_back();
        for (;;) {
            const EdgeKey key{edge.startIndex, edge.endIndex};
            const auto basic = m_lookups->basicByBase.find(key);
            if (basic != m_lookups->basicByBase.end()) {
                current->addChildren(new LineStringStructureNode(basic->second, current));
                break;
            }
            const auto complex = m_lookups->complexByBase.find(key);
            if (complex != m_lookups->complexByBase.end()) {
                LineStringStructureNode* child = new LineStringStructureNode(complex->second, current);
                current->addChildren(child);
                current = child;
            }
            if (m_lookups->sides.count(key) == 0 && edge.triangleIndex < t.corners.size() &&
                t.isBifurcateTriangle(edge.triangleIndex)) {
                const std::uint64_t a = t.thirdVertex(edge, edge.triangleIndex);
                if (a == kNoIndex)
                    break;
                Edge forks[2] = {{std::min(edge.startIndex, a), std::max(edge.startIndex, a), edge.triangleIndex},
                                 {std::min(edge.endIndex, a), std::max(edge.endIndex, a), edge.triangleIndex}};
                // Pushed in reverse so the first fork is walked first.
                for (int k = 1; k >= 0; --k) {
                    forks[k].triangleIndex = t.adjacentTriangle(forks[k]);
                    if (t.enter(forks[k].triangleIndex))
                        pending.push_back(std::make_pair(forks[k], current));
                }
                break;
            }
            Edge next = t.nextEdge(edge, edge.triangleIndex);
            if (next.startIndex == kNoIndex)
                break;
            next.triangleIndex = t.adjacentTriangle(next);
            if (!t.enter(next.triangleIndex))
                break;
            edge = next;
        }
    }
}

void LineStringStructure::buildLineStringStructureTree(const Triangulation& t)
{
    const std::uint64_t last = m_points.empty() ? 0 : m_points.size() - 1;
    LineStringStructureNode* root = new LineStringStructureNode(new Bend(0, last, false), nullptr);
    m_structureTree.reset(new LineStringStructureTree(root));
    if (m_skeletonCharacterPoints.empty())
        return;
    for (const TriangularSideBorder& border : maxTriangularSideBorders()) {
        searchChild(Edge{border.startIndex, border.endIndex, border.triangleIndex}, t, root);
        for (const Edge& side : maxNegativeBifurcateSides(t, border)) {
            LineStringStructureNode holder(nullptr, nullptr);
            searchChild(side, t, &holder);
            m_structureTree->addMaxNegativeBifurcateNode(&holder);
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
