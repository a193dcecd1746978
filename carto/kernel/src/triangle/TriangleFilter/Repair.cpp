// The repair steps of the triangle filter: they give back triangles that
// the filter steps erased too eagerly (obtuse triangles between retained
// neighbours, triangles that close the retained region with the small
// erased pockets behind them, interior triangles enclosed by retained
// ones), and select the thin strips of one-attribute triangles.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include "Prefetch.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;

namespace {

constexpr double kOneAttriAcceptRatio = 0.5;
constexpr std::size_t kMixedLabelGroupMinimum = 6;

bool lacksSide(const TriTopoArc* arc)
{
    return arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr;
}

} // namespace

void TriangleFilter::moveEraseTriangleToFilter(TriTopoPolygon* triangle)
{
    m_resultTriangles.push_back(triangle);
    unerase(triangle);
}

// ---- Obtuse triangles ---------------------------------------------------------

void TriangleFilter::repairObtuseTriangle()
{
    repairObtuse(nullptr);
}

void TriangleFilter::repairObtuse(const std::vector<ObtuseNote>* notes)
{
    if (m_delaunayTopology == nullptr)
        return;
    const std::size_t count = m_obtuseTriangles.size();
    if (notes != nullptr && notes->size() != count)
        notes = nullptr;
    // The step reads the flags as flagDelaunayTopology(true) would set them
    // (a result true, an erased triangle false, others their own) with the
    // triangles restored so far true. With the results and obtuse triangles
    // keyed (and the triangulation's list without null, whose flag memory
    // would restore nothing) marks by key say as much without touching
    // every triangle; otherwise the flags are borrowed.
    const std::size_t keys = m_order->size();
    bool byMarks = !m_order->hasNull() && keys == m_delaunayTopology->getTriTopoPolygonSize() &&
                   keys == m_erasedMarks.size() && m_erasedWithoutKey.empty();
    std::vector<char> marks; // 1 result, 2 restored here
    if (byMarks) {
        marks.assign(keys, 0);
        for (const TriTopoPolygon* t : m_resultTriangles) {
            const std::uint64_t key = m_order->serial(t);
            if (t != nullptr && key >= keys) {
                byMarks = false;
                break;
            }
            if (t != nullptr)
                marks[key] = 1;
        }
        for (const TriTopoPolygon* t : m_obtuseTriangles) {
            if (!byMarks)
                break;
            byMarks = t == nullptr || m_order->serial(t) < keys;
        }
    }
    // The obtuse triangles inside the retained region are set aside first,
    // by their own flags: in the same pass as the repair when it leaves
    // the flags alone.
    if (!byMarks) {
        for (std::size_t i = 0; i < count; ++i) {
            TriangleFilterPrefetch::ahead(m_obtuseTriangles, i, count,
                                          TriangleFilterPrefetch::kArcs | TriangleFilterPrefetch::kNeighbours);
            TriTopoPolygon* t = m_obtuseTriangles[i];
            if (t != nullptr && !isBoundaryTriangle(t))
                addKeyed(m_specialTwoAttriTriangles, t);
        }
        borrowFlags();
        setBorrowedFlags(true);
    }
    // own: the triangle's own flag, as read now or noted.
    auto flagOf = [&](const TriTopoPolygon* u, bool own) {
        if (!byMarks)
            return own;
        const std::uint64_t key = m_order->serial(u);
        if (key >= keys)
            return own;
        if (marks[key] == 2)
            return true;
        if (m_erasedMarks[key] != 0)
            return false;
        return marks[key] == 1 || own;
    };
    std::vector<bool> restored(m_obtuseTriangles.size(), false);
    bool any = false;
    // With the notes (the flags read by marks, which the notes require:
    // borrowed flags would change the triangles' own) the pass reads no
    // triangle, arc or node.
    if (notes != nullptr && !byMarks)
        notes = nullptr;
    for (std::size_t i = 0; i < count && notes != nullptr; ++i) {
        TriTopoPolygon* t = m_obtuseTriangles[i];
        const ObtuseNote& note = (*notes)[i];
        if (t != nullptr && !note.boundary)
            addKeyed(m_specialTwoAttriTriangles, t);
        if (t == nullptr || !note.sameAttriArc)
            continue;
        if (note.first != nullptr && note.second != nullptr && flagOf(note.first, note.firstFlag) &&
            flagOf(note.second, note.secondFlag)) {
            marks[m_order->serial(t)] = 2;
            restored[i] = true;
            any = true;
        }
    }
    for (std::size_t i = 0; i < count && notes == nullptr; ++i) {
        TriangleFilterPrefetch::ahead(m_obtuseTriangles, i, count,
                                      TriangleFilterPrefetch::kArcs | TriangleFilterPrefetch::kNeighbours |
                                          TriangleFilterPrefetch::kNodes);
        TriTopoPolygon* t = m_obtuseTriangles[i];
        if (byMarks && t != nullptr && !isBoundaryTriangle(t))
            addKeyed(m_specialTwoAttriTriangles, t);
        if (t == nullptr || getSameAttriArc(t) == nullptr)
            continue;
        TriTopoArc* a1 = nullptr;
        TriTopoArc* a2 = nullptr;
        getArcsNotSameAttri(t, a1, a2);
        const TriTopoPolygon* u1 = getNeighborTriangle(t, a1);
        const TriTopoPolygon* u2 = getNeighborTriangle(t, a2);
        if (u1 != nullptr && u2 != nullptr && flagOf(u1, u1->getFlag()) && flagOf(u2, u2->getFlag())) {
            // Later triangles of the list see it retained already.
            if (byMarks)
                marks[m_order->serial(t)] = 2;
            else
                setBorrowedFlag(t, true);
            restored[i] = true;
            any = true;
        }
    }
    if (any) {
        // Restored from the last position to the first; the list keeps the
        // others in their order.
        for (std::size_t i = m_obtuseTriangles.size(); i-- > 0;) {
            if (restored[i])
                moveEraseTriangleToFilter(m_obtuseTriangles[i]);
        }
        TriangleList remaining;
        for (std::size_t i = 0; i < m_obtuseTriangles.size(); ++i) {
            if (!restored[i])
                remaining.push_back(m_obtuseTriangles[i]);
        }
        m_obtuseTriangles = std::move(remaining);
    }
    if (!byMarks)
        returnFlags();
}

// ---- Two- and three-attribute triangles -----------------------------------------

void TriangleFilter::repairThreeAttriTriangle(unsigned char typeMask)
{
    repairTwoOrThreeAttriTriangle(m_threeAttriTriangles, typeMask);
}

void TriangleFilter::repairSpecialTwoAttriTriangle(unsigned char typeMask)
{
    repairTwoOrThreeAttriTriangle(m_specialTwoAttriTriangles, typeMask);
}

namespace {

// A triangle's flag as a step reads it: from marks by key (1 true, 2 false,
// 0 the triangle's own) when given, else the triangle's own.
class FlagView {
public:
    FlagView(const TriangleOrder* order, const std::vector<char>* marks) : m_order(order), m_marks(marks) {}
    bool operator()(const TriTopoPolygon* triangle) const
    {
        if (m_marks != nullptr) {
            const std::uint64_t key = m_order->serial(triangle);
            if (key < m_marks->size() && (*m_marks)[key] != 0)
                return (*m_marks)[key] == 1;
        }
        return triangle->getFlag();
    }

private:
    const TriangleOrder* m_order;
    const std::vector<char>* m_marks;
};

const FlagView kOwnFlags(nullptr, nullptr);

// isArcLRDiff through the view.
bool sidesDiffer(const TriTopoArc* arc, const FlagView& flagOf)
{
    return arc != nullptr && (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr ||
                              flagOf(arc->getLeftPolygon()) != flagOf(arc->getRightPolygon()));
}

char needFlagTrue(const TriTopoPolygon* triangle, bool flag, int* index, int* missing, unsigned char typeMask,
                  const FlagView& flagOf)
{
    if (triangle == nullptr)
        return 1;
    int counted = 0;
    int lastCounted = -1;
    int lastMissing = -1;
    for (int i = 0; i < 3; ++i) {
        TriTopoArc* arc = triangle->getArc(static_cast<unsigned long long>(i));
        if (arc != nullptr && lacksSide(arc)) {
            ++counted;
            lastCounted = i;
            lastMissing = i;
            continue;
        }
        const TriTopoPolygon* neighbour = arc != nullptr ? TriangleFilter::getNeighborTriangle(triangle, arc) : nullptr;
        if (neighbour != nullptr && flagOf(neighbour) == flag && (neighbour->getType() & typeMask) == 0) {
            ++counted;
            lastCounted = i;
            continue;
        }
        if (index != nullptr)
            *index = i;
    }
    if (missing != nullptr)
        *missing = lastMissing;
    if (counted <= 1) {
        if (index != nullptr)
            *index = lastCounted;
        return 1;
    }
    if (counted == 2 && lastMissing >= 0)
        return 2;
    return 0;
}

char searchNeighbours(const TriTopoPolygon* triangle, TriTopoArc* arc, TriTopoPolygon*& first,
                      TriTopoPolygon*& second, bool flag, const FlagView& flagOf)
{
    first = arc != nullptr ? TriangleFilter::getNeighborTriangle(triangle, arc) : nullptr;
    if (first == nullptr || flagOf(first) != flag)
        return TriangleFilter::kNeighbourNone;
    if (first->getNodeAttributeSize() == 1)
        return TriangleFilter::kNeighbourOneAttri;
    TriTopoArc* x = nullptr;
    TriTopoArc* y = nullptr;
    TriangleFilter::getOtherTwoArcs(first, arc, x, y);
    const bool dx = sidesDiffer(x, flagOf);
    const bool dy = sidesDiffer(y, flagOf);
    if (dx && dy)
        return TriangleFilter::kNeighbourSingle;
    if (!dx && !dy)
        return TriangleFilter::kNeighbourOpen;
    TriTopoArc* through = dx ? y : x;
    second = TriangleFilter::getNeighborTriangle(first, through);
    if (second == nullptr)
        return TriangleFilter::kNeighbourOpen;
    TriTopoArc* x2 = nullptr;
    TriTopoArc* y2 = nullptr;
    TriangleFilter::getOtherTwoArcs(second, through, x2, y2);
    return sidesDiffer(x2, flagOf) && sidesDiffer(y2, flagOf) ? TriangleFilter::kNeighbourPair
                                                              : TriangleFilter::kNeighbourOpen;
}

} // namespace

void TriangleFilter::repairTwoOrThreeAttriTriangle(KeyedTriangles& candidates, unsigned char typeMask)
{
    if (m_delaunayTopology == nullptr || candidates.entries.empty())
        return;
    // While this step runs a flag of true marks an erased triangle, false a
    // result. The flags stay as set at the start: a triangle restored
    // earlier in the walk still counts as erased for the later ones. With
    // every result keyed (and the triangulation's list without null, whose
    // flag memory would restore nothing) marks by key say as much without
    // touching every triangle; otherwise the flags are borrowed.
    const std::size_t keys = m_order->size();
    std::vector<char> marks;
    bool byMarks = !m_order->hasNull() && keys == m_delaunayTopology->getTriTopoPolygonSize() &&
                   keys == m_erasedMarks.size() && m_erasedWithoutKey.empty();
    if (byMarks) {
        marks.assign(keys, 0);
        for (const TriTopoPolygon* t : m_resultTriangles) {
            if (t == nullptr)
                continue;
            const std::uint64_t key = m_order->serial(t);
            if (key >= keys) {
                byMarks = false;
                break;
            }
            marks[key] = 2;
        }
        for (std::size_t k = 0; k < keys && byMarks; ++k) {
            if (m_erasedMarks[k] != 0)
                marks[k] = 1;
        }
    }
    if (!byMarks) {
        marks.clear();
        borrowFlags();
        setBorrowedFlags(false);
    }
    const std::vector<char>* view = byMarks ? &marks : nullptr;
    const FlagView flagOf(m_order.get(), view);
    struct Found {
        char pattern;
        TriTopoPolygon* first;
        TriTopoPolygon* second;
    };
    const auto& ordered = inOrder(candidates);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i + TriangleFilterPrefetch::kTriangleAhead < ordered.size())
            TriangleFilterPrefetch::touchWhole(ordered[i + TriangleFilterPrefetch::kTriangleAhead].second);
        if (i + TriangleFilterPrefetch::kPartsAhead < ordered.size())
            TriangleFilterPrefetch::parts(ordered[i + TriangleFilterPrefetch::kPartsAhead].second,
                                          TriangleFilterPrefetch::kArcs | TriangleFilterPrefetch::kNeighbours);
        TriTopoPolygon* t = ordered[i].second;
        if (t == nullptr)
            continue;
        int index = -1;
        int missing = -1;
        const char enclosure = needFlagTrue(t, false, &index, &missing, typeMask, flagOf);
        if (enclosure == 0) {
            moveEraseTriangleToFilter(t);
            if (index >= 0) {
                TriTopoPolygon* u1 = nullptr;
                TriTopoPolygon* u2 = nullptr;
                const char pattern =
                    searchNeighbours(t, t->getArc(static_cast<unsigned long long>(index)), u1, u2, true, flagOf);
                flagSpecial2Or3AttriNeighborTriangles(pattern, u1, u2, view);
            }
        } else if (enclosure == 1 && index >= 0) {
            std::vector<Found> found;
            bool blocked = false;
            for (int i = 0; i < 3 && !blocked; ++i) {
                TriTopoArc* arc = t->getArc(static_cast<unsigned long long>(i));
                if (i == index || arc == nullptr)
                    continue;
                Found f{kNeighbourNone, nullptr, nullptr};
                f.pattern = searchNeighbours(t, arc, f.first, f.second, true, flagOf);
                blocked = f.pattern == kNeighbourOpen || (f.first != nullptr && (f.first->getType() & typeMask) != 0);
                found.push_back(f);
            }
            if (blocked)
                continue;
            moveEraseTriangleToFilter(t);
            for (const Found& f : found)
                flagSpecial2Or3AttriNeighborTriangles(f.pattern, f.first, f.second, view);
        }
    }
    // Distinct triangles in identity order: a restored triangle that was
    // listed already is listed once.
    m_resultTriangles = orderedByKey(m_resultTriangles);
    if (!byMarks)
        returnFlags();
}

char TriangleFilter::isPolygonNeedFlagTrue(const TriTopoPolygon* triangle, bool flag, int* index, int* missing,
                                           unsigned char typeMask)
{
    return needFlagTrue(triangle, flag, index, missing, typeMask, kOwnFlags);
}

char TriangleFilter::search2Or3AttriNeighborTriangles(const TriTopoPolygon* triangle, TriTopoArc* arc,
                                                      TriTopoPolygon*& first, TriTopoPolygon*& second, bool flag)
{
    return searchNeighbours(triangle, arc, first, second, flag, kOwnFlags);
}

void TriangleFilter::flagSpecial2Or3AttriNeighborTriangles(char pattern, TriTopoPolygon* first,
                                                           TriTopoPolygon* second, const std::vector<char>* flagView)
{
    if (first == nullptr)
        return;
    switch (pattern) {
    case kNeighbourSingle:
        moveEraseTriangleToFilter(first);
        break;
    case kNeighbourPair:
        moveEraseTriangleToFilter(first);
        if (second != nullptr)
            moveEraseTriangleToFilter(second);
        break;
    case kNeighbourOneAttri: {
        // The erased pocket behind the triangle comes back whole when it lies
        // against one object only, and stays erased whole otherwise.
        unerase(first);
        TriangleList pocket;
        collectErasedAround(first, pocket, flagView);
        const bool oneObject = std::all_of(pocket.begin(), pocket.end(), [](const TriTopoPolygon* t) {
            return t->getNodeAttributeSize() == 1;
        });
        pocket.push_back(first);
        if (oneObject) {
            m_resultTriangles.insert(m_resultTriangles.end(), pocket.begin(), pocket.end());
        } else {
            for (TriTopoPolygon* t : pocket)
                erase(t);
        }
        break;
    }
    default:
        break;
    }
}

void TriangleFilter::flagSpecial2AttriNeighborTriangles(const TriTopoPolygon* triangle, TriTopoArc* arc, bool flag)
{
    TriTopoPolygon* first = nullptr;
    TriTopoPolygon* second = nullptr;
    const char pattern = search2Or3AttriNeighborTriangles(triangle, arc, first, second, flag);
    flagSpecial2Or3AttriNeighborTriangles(pattern, first, second);
}

// ---- Interior triangles -----------------------------------------------------------

void TriangleFilter::repairThirdTriangle()
{
    if (m_delaunayTopology == nullptr)
        return;
    borrowFlags();
    setBorrowedFlags(true);
    for (const auto& entry : inOrder(m_threeAttriTriangles)) {
        TriTopoPolygon* t = entry.second;
        if (t == nullptr)
            continue;
        bool enclosed = true;
        for (unsigned long long i = 0; i < t->getNeighborPolygonSize() && enclosed; ++i) {
            const TriTopoPolygon* neighbour = t->getNeighborPolygon(i);
            if (neighbour != nullptr && !neighbour->getFlag())
                enclosed = neighbour->getFlagedNeighborPolygonSize(true) == 3;
        }
        if (!enclosed)
            continue;
        setBorrowedFlag(t, true);
        // A candidate that is retained already (a second run of the repair)
        // is not listed again.
        if (isErased(t))
            moveEraseTriangleToFilter(t);
    }
    returnFlags();
}

// ---- One-attribute strips ------------------------------------------------------------

void TriangleFilter::repairOneAttriTriangle()
{
    const double e = m_singleTriangleHeightEpsilon;
    // Membership by key (1 thin, 2 corner), triangles without key aside;
    // the lists below are in the order of the sets they stand for.
    std::vector<char> kinds(m_order->size(), 0);
    std::map<const TriTopoPolygon*, char> keyless;
    auto kindOf = [&](const TriTopoPolygon* t) -> char {
        const std::uint64_t key = m_order->serial(t);
        if (key < kinds.size())
            return kinds[key];
        const auto found = keyless.find(t);
        return found == keyless.end() ? 0 : found->second;
    };
    auto setKind = [&](const TriTopoPolygon* t, char kind) {
        const std::uint64_t key = m_order->serial(t);
        if (key < kinds.size())
            kinds[key] = kind;
        else
            keyless[t] = kind;
    };
    const TriangleSerialLess less{m_order.get()};
    std::vector<TriTopoPolygon*> interior;
    std::vector<TriTopoPolygon*> thin;
    TriangleSet corners = makeSet();
    for (TriTopoPolygon* t : orderedOneAttriTriangles()) {
        if (t == nullptr || !(t->getAverageLength() < m_averageLengthEpsilon))
            continue;
        TriTopoArc* boundary = nullptr;
        if (!getBoundaryTriArc(t, boundary)) {
            interior.push_back(t);
            continue;
        }
        TriTopoArc* x = nullptr;
        TriTopoArc* y = nullptr;
        getOtherTwoArcs(t, boundary, x, y);
        const TriTopoPolygon* u1 = getNeighborTriangle(t, x);
        const TriTopoPolygon* u2 = getNeighborTriangle(t, y);
        if ((u1 == nullptr && u2 == nullptr) || (u1 != nullptr && u1->getFlag() != t->getFlag()) ||
            (u2 != nullptr && u2->getFlag() != t->getFlag())) {
            corners.insert(corners.end(), t);
            setKind(t, 2);
            continue;
        }
        const TriTopoNode* apex = t->getNodeNotOnArc(boundary);
        if (apex == nullptr)
            continue;
        const double h2 = GeometryAlgorithm::cacPtDistToLine(boundary->getStartNode()->getPoint(),
                                                             boundary->getEndNode()->getPoint(), apex->getPoint(),
                                                             true, false, 0);
        if (h2 < e * e) {
            thin.push_back(t);
            setKind(t, 1);
        }
    }
    m_connerTriangles.clear();
    for (TriTopoPolygon* t : corners)
        m_connerTriangles.push_back(t);
    // An interior triangle joins when each of its neighbours is thin (or
    // joined before it) or a corner.
    const std::size_t thinFound = thin.size();
    for (TriTopoPolygon* t : interior) {
        bool enclosed = true;
        for (unsigned long long i = 0; i < 3 && enclosed; ++i) {
            TriTopoArc* arc = t->getArc(i);
            const TriTopoPolygon* neighbour = arc != nullptr ? getNeighborTriangle(t, arc) : nullptr;
            enclosed = neighbour != nullptr && kindOf(neighbour) != 0;
        }
        if (enclosed) {
            thin.push_back(t);
            setKind(t, 1);
        }
    }
    // The corner triangles end or bend the strips they belong to: they are
    // grouped with them, so that a group can be judged by its corners.
    std::inplace_merge(thin.begin(), thin.begin() + static_cast<std::ptrdiff_t>(thinFound), thin.end(), less);
    std::vector<TriTopoPolygon*> strips;
    strips.reserve(thin.size() + corners.size());
    std::merge(thin.begin(), thin.end(), corners.begin(), corners.end(), std::back_inserter(strips), less);
    TriangleGroups groups;
    classifyOrdered(strips, groups);
    std::vector<TriTopoPolygon*> accepted;
    for (const TriangleList& group : groups) {
        const std::size_t n = group.size();
        if (n < 2)
            continue;
        TriangleList groupCorners;
        for (TriTopoPolygon* t : group) {
            if (kindOf(t) == 2)
                groupCorners.push_back(t);
        }
        DirectionLabels labels;
        for (std::size_t i = 0; i < n; ++i)
            labels.push_back(-1);
        classifyTrianglesByBoundaryDirection(group, corners, labels, m_boundaryArcAngleEpsilon,
                                             groupCorners.empty() ? nullptr : groupCorners.front());
        bool accept = isDirectionMajority(labels, kOneAttriAcceptRatio);
        if (accept && groupCorners.size() == 1) {
            accept = isUniformDirectionLabels(labels) ? hasCommonNodeOneAttri(group) == nullptr
                                                      : n >= kMixedLabelGroupMinimum;
        }
        if (accept)
            accepted.insert(accepted.end(), group.begin(), group.end());
    }
    m_filteredOneAttriTriangles = orderedByKey(accepted);
}

} // namespace CartoKernel
} // namespace Vel
