// Spokes in a set, arc directions at nodes, the link-arc classification,
// simplified lines for a run and groups of linked name ids.

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Replaces the content of the output list, also when the node is null, and returns its new size.
std::size_t getNodeArcsInSet(const TopoNode* node, const Algorithm::TopoSerialSet<TopoArc>& arcs, RoadArcList& out)
{
    out.clear();
    if (node == nullptr)
        return 0;
    for (TopoArc* spoke : node->getArcSpokes())
        if (arcs.count(spoke) != 0)
            out.push_back(spoke);
    return out.size();
}

// The vector runs from the node to the neighbouring vertex and is not scaled to unit length. A
// default vector comes back for null input, for fewer than two vertices and for a node that isn't
// an end of the arc, so callers must expect it.
Geometries::Vector cacArcDirection(const TopoNode* node, const TopoArc* arc)
{
    if (node == nullptr || arc == nullptr || arc->getPointsCount() < 2)
        return Geometries::Vector();
    const Geometries::Point& origin = node->getPoint();
    const Geometries::Point* next = nullptr;
    if (arc->getStartNode() == node)
        next = &arc->getPoint(1);
    else if (arc->getEndNode() == node)
        next = &arc->getPoint(arc->getPointsCount() - 2);
    if (next == nullptr)
        return Geometries::Vector();
    return Geometries::Vector(next->getX() - origin.getX(), next->getY() - origin.getY());
}

// The end node is tested first, so a closed arc gives its last but one vertex, whereas
// cacArcDirection() takes vertex 1 there. A node at neither end also gives vertex 1. The arc must
// be non-null and have two vertices.
const Geometries::Point& vertexNextToNode(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t n = arc->getPointsCount();
    return arc->getEndNode() == node ? arc->getPoint(n - 2) : arc->getPoint(1);
}

namespace {

// What a rule of a link mode tests.
enum class Test : unsigned char {
    Entity,   // same id and layer id
    NameBit,  // same name while the current arc carries the attribute bit
    Name,     // same name id, neither -1
    Layer,    // same layer id
    Any       // always holds
};

// Where a candidate goes when its rule holds.
enum Target : unsigned char { kFirst = 0, kSecond = 1, kThird = 2, kFourth = 3, kHeld = 4 };

// How held-back candidates are folded back.
enum class Fold : unsigned char {
    None,
    IntoFirst,   // the post-step on the first class
    IntoSecond,  // the post-step on the second class
    FirstOrSecond // held to the third class when the first is filled, else as IntoSecond
};

// One line of a mode's decision list: a candidate that passes the test goes to the target.
struct Rule {
    Test test;
    Target target;
};

struct ModeRules {
    // In order of priority, so moving a rule changes the result of its mode.
    Rule rules[5];
    // Unused slots are filled with zeros, which would read as an Entity rule for the first class;
    // loops must therefore stop at this count.
    int count;
    Fold fold;
};

// Modes 1 to 15; each candidate takes the first rule that holds.
const ModeRules kModes[kLinkModeLast] = {
    /* 1 */ {{{Test::Entity, kFirst}, {Test::NameBit, kHeld}, {Test::Name, kSecond}, {Test::Layer, kThird},
              {Test::Any, kFourth}}, 5, Fold::FirstOrSecond},
    /* 2 */ {{{Test::Entity, kFirst}, {Test::Layer, kSecond}, {Test::Name, kThird}, {Test::Any, kFourth}}, 4,
             Fold::None},
    /* 3 */ {{{Test::NameBit, kHeld}, {Test::Name, kFirst}, {Test::Entity, kSecond}, {Test::Layer, kThird},
              {Test::Any, kFourth}}, 5, Fold::IntoFirst},
    /* 4 */ {{{Test::NameBit, kHeld}, {Test::Name, kFirst}, {Test::Layer, kSecond}, {Test::Any, kFourth}}, 4,
             Fold::IntoFirst},
    /* 5 */ {{{Test::Layer, kFirst}, {Test::Name, kThird}, {Test::Any, kFourth}}, 3, Fold::None},
    /* 6 */ {{{Test::Layer, kFirst}, {Test::NameBit, kHeld}, {Test::Name, kSecond}, {Test::Any, kFourth}}, 4,
             Fold::FirstOrSecond},
    /* 7 */ {{{Test::Entity, kFirst}, {Test::NameBit, kHeld}, {Test::Name, kSecond}, {Test::Any, kThird}}, 4,
             Fold::FirstOrSecond},
    /* 8 */ {{{Test::Entity, kFirst}, {Test::Layer, kSecond}, {Test::Any, kThird}}, 3, Fold::None},
    /* 9 */ {{{Test::NameBit, kHeld}, {Test::Name, kFirst}, {Test::Entity, kSecond}, {Test::Any, kThird}}, 4,
             Fold::IntoFirst},
    /* 10 */ {{{Test::NameBit, kHeld}, {Test::Name, kFirst}, {Test::Layer, kSecond}, {Test::Any, kThird}}, 4,
              Fold::IntoFirst},
    /* 11 */ {{{Test::Layer, kFirst}, {Test::Any, kThird}}, 2, Fold::None},
    /* 12 */ {{{Test::Layer, kFirst}, {Test::NameBit, kHeld}, {Test::Name, kSecond}, {Test::Any, kThird}}, 4,
              Fold::IntoSecond},
    /* 13 */ {{{Test::Entity, kFirst}, {Test::Any, kThird}}, 2, Fold::None},
    /* 14 */ {{{Test::NameBit, kHeld}, {Test::Name, kFirst}, {Test::Any, kThird}}, 3, Fold::IntoFirst},
    /* 15 */ {{{Test::Layer, kFirst}, {Test::Any, kThird}}, 2, Fold::None},
};

// Bit floor(log2(maxAttributeID)) - 1 of the attribute, bit 0 for 1 to 3.
bool attributeBitSet(std::uint64_t attribute, std::uint64_t maxAttributeID)
{
    // Zero has no highest bit, and the search below would run past bit 0.
    if (maxAttributeID == 0)
        return false;
    // Finds the highest set bit, then takes the one below it: 8 has its highest bit at 3, so bit 2
    // is tested; 5 has it at 2, so bit 1; for 1 the result stays at bit 0.
    int log2 = 63;
    while (((maxAttributeID >> log2) & 1u) == 0)
        --log2;
    const int bit = log2 >= 1 ? log2 - 1 : 0;
    return ((attribute >> bit) & 1u) != 0;
}

bool holds(Test test, const TopoArc* candidate, const TopoArc* current, bool bit)
{
    // Two arcs without a name don't count as having the same one.
    const bool sameName = candidate->getNameID() == current->getNameID() && current->getNameID() != -1;
    switch (test) {
    case Test::Entity:
        return candidate->getID() == current->getID() && candidate->getLayerID() == current->getLayerID();
    case Test::NameBit:
        return sameName && bit;
    case Test::Name:
        return sameName;
    case Test::Layer:
        return candidate->getLayerID() == current->getLayerID();
    case Test::Any:
        return true;
    }
    return false;
}

void appendAll(RoadArcList& to, const RoadArcList& from)
{
    for (TopoArc* arc : from)
        to.push_back(arc);
}

// The post-step on one class, seen through what this call added to it
// (everything before `start` was there before the call).
void foldInto(RoadArcList& cls, std::size_t start, const RoadArcList& held, const RoadArcList& candidates,
              RoadArcList& third)
{
    // Counts only what the current call put into the class, so entries the caller had there before
    // don't affect the choice.
    const std::size_t added = cls.size() - start;
    // Nothing else qualified and just one candidate was held back, so it takes the empty class.
    if (added == 0 && held.size() == 1) {
        cls.push_back(held[0]);
        return;
    }
    // When every candidate landed in this class, and there were at least two, the class picks none
    // of them out. Three of three are all moved to the third class; two of three stay, and the
    // held ones go to the third class.
    if (added >= 2 && added == candidates.size()) {
        // Pops back to the old size, which leaves the caller's earlier entries in place.
        while (cls.size() > start)
            cls.pop_back();
        appendAll(third, candidates);
        return;
    }
    appendAll(third, held);
}

} // namespace

// Sorts the candidates into four classes by how they relate to the current arc. It appends and
// never clears, so the caller decides whether the lists start empty. A null current arc, the angle
// mode or a mode past the last leaves them untouched.
void classifyLinkArcs(const RoadArcList& candidates, const TopoArc* current, unsigned char mode,
                      std::uint64_t maxAttributeID, RoadArcList& first, RoadArcList& second, RoadArcList& third,
                      RoadArcList& fourth)
{
    if (current == nullptr || mode == kLinkModeAngle || mode > kLinkModeLast)
        return;
    // The table starts with mode 1 at index 0.
    const ModeRules& rules = kModes[mode - 1];
    // Depends on the current arc alone, so it holds or fails for all candidates alike.
    const bool bit = attributeBitSet(current->getAttribute(), maxAttributeID);
    RoadArcList* classes[4] = {&first, &second, &third, &fourth};
    // The sizes before sorting; the fold step needs them to tell this call's additions from older
    // entries.
    const std::size_t firstStart = first.size();
    const std::size_t secondStart = second.size();
    RoadArcList held;
    for (TopoArc* candidate : candidates) {
        if (candidate == nullptr)
            continue;
        // The first rule that holds ends the search. In mode 1 a candidate with the same id, layer
        // and name goes to the first class by Entity, and the name rules after it are not asked.
        for (int r = 0; r < rules.count; ++r) {
            if (!holds(rules.rules[r].test, candidate, current, bit))
                continue;
            if (rules.rules[r].target == kHeld)
                held.push_back(candidate);
            else
                classes[rules.rules[r].target]->push_back(candidate);
            break;
        }
    }
    switch (rules.fold) {
    case Fold::None:
        break;
    case Fold::IntoFirst:
        foldInto(first, firstStart, held, candidates, third);
        break;
    case Fold::IntoSecond:
        foldInto(second, secondStart, held, candidates, third);
        break;
    case Fold::FirstOrSecond:
        // In mode 1 with one held candidate: if the first class got an arc, the held one goes to
        // the third class; if the first and second got none, it becomes the only entry of the
        // second.
        if (first.size() > firstStart)
            appendAll(third, held);
        else
            foldInto(second, secondStart, held, candidates, third);
        break;
    }
}

// Puts the unsimplified line back on each arc, so the arcs must outlive this object.
SimplifiedArcLines::~SimplifiedArcLines()
{
    for (const auto& kept : m_kept)
        kept.first->setLineString(kept.second, true);
}

void SimplifiedArcLines::add(TopoArc* arc)
{
    // A tolerance of zero or less turns simplification off. An arc added twice is ignored the
    // second time; otherwise its simplified line would be kept as the one to restore.
    if (m_tolerance <= 0.0 || arc == nullptr || arc->getLineString() == nullptr || !m_added.insert(arc).second)
        return;
    // The clone has to be taken first, because the next call changes the arc's line in place.
    m_kept.emplace_back(arc, arc->getLineString()->clone());
    Algorithm::GeometryAlgorithm::simplifyLines(m_tolerance, arc->getLineString(), false,
                                                Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

// Joins id sets that share an id, directly or through other sets. The sets {1,2}, {3,4}, {2,3}
// first give groups 0 and 1; the third set touches both, so group 1 is folded into group 0 and
// {1,2,3,4} remains. The keys of the map only set the order, and an empty id set yields an empty
// group.
void mergeSharedIdGroups(const std::map<int, std::set<int> >& links, std::vector<std::set<int> >& groups)
{
    groups.clear();
    // Merged groups are only marked during the loop, because removing them would shift the indices
    // that the owner map holds.
    std::vector<bool> dead;
    std::map<int, std::size_t> owner;
    std::set<std::size_t> owners;
    for (const auto& entry : links) {
        const std::set<int>& ids = entry.second;
        owners.clear();
        for (int id : ids) {
            const auto found = owner.find(id);
            if (found != owner.end())
                owners.insert(found->second);
        }
        std::size_t g;
        if (owners.empty()) {
            g = groups.size();
            groups.push_back(ids);
            dead.push_back(false);
        } else {
            // The set of owners is ordered, so the lowest index survives and the merged group
            // keeps the place of its earliest member.
            g = *owners.begin();
            groups[g].insert(ids.begin(), ids.end());
            for (std::size_t h : owners) {
                if (h == g)
                    continue;
                // The ids of the absorbed group must point to the survivor before that group is
                // emptied, or a later set would find the dead one.
                for (int id : groups[h])
                    owner[id] = g;
                groups[g].insert(groups[h].begin(), groups[h].end());
                groups[h].clear();
                dead[h] = true;
            }
        }
        // Only ids not seen before are entered; the others already point to this group.
        for (int id : ids)
            owner.emplace(id, g);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!dead[i]) {
            // A group already in its place is skipped, since moving a set onto itself need not
            // keep its content.
            if (kept != i)
                groups[kept] = std::move(groups[i]);
            ++kept;
        }
    groups.resize(kept);
}

} // namespace RefineKernel
} // namespace Vel
