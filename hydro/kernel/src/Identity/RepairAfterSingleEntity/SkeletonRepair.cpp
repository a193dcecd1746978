/*
 * Gives the arcs of a new skeleton their layer, name and ID from arcs already named. Sets of up to
 * three go straight to the smaller repairs; from four arcs on, arcs found with the same layer and
 * name are joined by a tree walk, and the rest are settled from the old boundary arcs. The set of
 * repaired arcs passes from step to step and decides which arcs may spread a name, which a walk
 * may cross and which are still to do.
 */
#include <HydroKernel/Identity/RepairAfterSingleEntity.h>

#include "../../Common/RiverArcs.h"

#include <Algorithm/skeleton/BinTreeNodeT.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <deque>
#include <map>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

typedef Algorithm::BinaryTreeT<RepairAfterSingleEntity::WalkStep> RepairWalkTree;

double repairArcLength(const TopoArc* arc)
{
    return arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
}

// The members of the set not in R, in the order of the list.
RepairAfterSingleEntity::TopoArcVector repairRemaining(const RepairAfterSingleEntity::TopoArcVector& arcs,
                                                       const RepairAfterSingleEntity::ArcSet& repaired)
{
    RepairAfterSingleEntity::TopoArcVector out;
    RepairAfterSingleEntity::ArcSet seen;
    for (TopoArc* arc : arcs)
        if (repaired.count(arc) == 0 && seen.insert(arc).second)
            out.push_back(arc);
    return out;
}

} // namespace

void RepairAfterSingleEntity::repairskeletonArcsEntity(TopoArcVector& newArcs, const TopoArcVector& oldArcs)
{
    const std::size_t n = newArcs.size();
    if (n == 0)
        return;
    if (n == 1) {
        repairOneSingle(newArcs.front());
        return;
    }
    ArcSet repaired;
    if (n == 2) {
        // Two arcs are named from the named arcs they meet, and an arc that
        // meets none from the other once that is named, so that a short
        // river area carries its river's name through.
        repairTreeSingle(newArcs, repaired);
        // With none repaired the second arc would have nothing to take a name from, and with both
        // repaired nothing is left to do.
        if (repaired.size() == 1)
            for (TopoArc*& arc : newArcs)
                if (repaired.count(arc) == 0)
                    repairSingleArc(arc);
        return;
    }
    if (n == 3) {
        repairTreeSingle(newArcs, repaired);
        return;
    }
    const ArcSet all(newArcs.begin(), newArcs.end());
    repairTreeSingle(newArcs, repaired);

    std::set<std::pair<int, int> > keys;
    TopoArcVector repeated;
    for (TopoArc* arc : newArcs) {
        // An arc no repair has reached still carries the provisional
        // identity every skeleton arc starts with: copying it along the
        // skeleton would settle those arcs unnamed and keep the outline's
        // name from them.
        if (isVoidPair(arc) || repaired.count(arc) == 0)
            continue;
        // The ID is left out of this key. For arcs with (3, 7), (3, 9), (3, 7) the third insert
        // fails, so that arc goes to repeated and its walk looks for the way back to the first.
        if (!keys.insert(std::make_pair(arc->getLayerID(), arc->getNameID())).second)
            repeated.push_back(arc);
    }
    for (TopoArc* r : repeated) {
        TopoNode* start = r->getStartNode();
        TopoArc* first = nullptr;
        for (TopoArc* spoke : start->getArcSpokes())
            if (spoke != r) {
                first = spoke;
                break;
            }
        if (first != nullptr) {
            // The walk has to set out into the skeleton: if the first other spoke at the start
            // node is not a new arc, it leaves by the end node. With no other spoke at the start,
            // no tree is grown and the boundary step alone runs.
            TopoNode* walkStart = all.count(first) == 0 ? r->getEndNode() : start;
            const IdentityKey key = identityKeyOf(r);
            // Released at the end of this step.
            RepairWalkTree tree(new WalkNode(WalkStep(r, walkStart)));
            repairArcEntityByCreateTree(tree.root, repaired, key);
            getTreeNode(tree.root, repaired, key);
        }
        TopoArcVector remaining = repairRemaining(newArcs, repaired);
        repairRemainArcsByBoundary(remaining, oldArcs, repaired);
    }
    if (repeated.empty()) {
        TopoArcVector remaining = repairRemaining(newArcs, repaired);
        repairRemainArcsByBoundary(remaining, oldArcs, repaired);
    }
}

void RepairAfterSingleEntity::repairArcEntityByCreateTree(WalkNode* root, const ArcSet& repaired,
                                                          const IdentityKey& key)
{
    if (root == nullptr)
        return;
    // The tree never takes an arc it already holds: a loop of skeleton arcs
    // (a river area with an island) ends the growth.
    ArcSet inTree;
    inTree.insert(root->value.first);
    std::vector<WalkNode*> stack(1, root);
    while (!stack.empty()) {
        WalkNode* t = stack.back();
        stack.pop_back();
        if (t == nullptr)
            continue;
        TopoArc* a = t->value.first;
        TopoNode* v = t->value.second;
        if (v->getArcSpokeSize() == 1)
            continue;
        std::vector<WalkStep> candidates;
        for (TopoArc* s : v->getArcSpokes()) {
            if (s == a || inTree.count(s) != 0)
                continue;
            TopoNode* w = RiverArcs::farNode(s, v);
            // A spoke that ends in a dangling node cannot lead on to another arc, so it is no
            // candidate.
            if (w->getArcSpokeSize() == 1)
                continue;
            // An arc repaired under another identity blocks the walk and so keeps its name; one
            // with the same key is the goal, and unrepaired arcs may be crossed.
            if (identityKeyOf(s) == key || repaired.count(s) == 0)
                candidates.push_back(WalkStep(s, w));
        }
        // A tree node has room for two children, so three or more ways on end this branch, just as
        // none does.
        if (candidates.empty() || candidates.size() > 2)
            continue;
        t->left = new WalkNode(candidates[0], t);
        inTree.insert(candidates[0].first);
        if (candidates.size() == 2) {
            t->right = new WalkNode(candidates[1], t);
            inTree.insert(candidates[1].first);
        }
        // The right child may be null; the test after the pop drops it. Pushed last, it is
        // expanded first, so an arc both branches could reach goes to the right one.
        stack.push_back(t->left);
        stack.push_back(t->right);
    }
}

// Follows the left children down to the first arc with the key, or to the leaf if none has it,
// then climbs the parent links and stamps the key on that path. For r, a, b, c with the key on r
// and c, the arcs a and b take it; side branches stay as they were.
void RepairAfterSingleEntity::getTreeNode(WalkNode* root, ArcSet& repaired, const IdentityKey& key)
{
    if (root == nullptr)
        return;
    WalkNode* at = root;
    for (;;) {
        WalkNode* next = at->left != nullptr ? at->left : at->right;
        if (next == nullptr)
            break;
        // The step down comes before the test, because the root has the key itself and would end
        // the search at once.
        at = next;
        if (identityKeyOf(at->value.first) == key)
            break;
    }
    for (WalkNode* node = at; node != nullptr; node = node->parent) {
        TopoArc* arc = node->value.first;
        repaired.insert(arc);
        arc->setID(std::get<0>(key));
        arc->setLayerID(std::get<1>(key));
        arc->setNameID(std::get<2>(key));
        Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
    }
}

void RepairAfterSingleEntity::repairRemainArcs(TopoArcVector& arcs, ArcSet& repaired)
{
    std::deque<TopoArc*> work(arcs.begin(), arcs.end());
    arcs.clear();
    // Spokes with a dangling end count as resolved because the loop below skips them; otherwise
    // they would block their neighbours for good.
    auto resolvedAt = [&](TopoArc* arc, TopoNode* node) {
        for (TopoArc* spoke : node->getArcSpokes()) {
            const bool resolved = spoke == arc || repaired.count(spoke) != 0 ||
                                  spoke->getStartNode()->getArcSpokeSize() == 1 ||
                                  spoke->getEndNode()->getArcSpokeSize() == 1;
            if (!resolved)
                return false;
        }
        return true;
    };
    // Put-backs since the last progress; a full pass of them ends the run.
    std::size_t idle = 0;
    // Arcs leave at the back and return at the front, so the others get a turn before one comes
    // round again. Three blocked arcs bring idle to 1, 2, 3 and end the loop; a repair resets it,
    // since it may have freed a neighbour.
    while (!work.empty() && idle < work.size()) {
        TopoArc* arc = work.back();
        work.pop_back();
        if (arc->getStartNode()->getArcSpokeSize() == 1 || arc->getEndNode()->getArcSpokeSize() == 1 ||
            repaired.count(arc) != 0) {
            idle = 0;
            continue;
        }
        if (resolvedAt(arc, arc->getStartNode()) || resolvedAt(arc, arc->getEndNode())) {
            repairSingleArc(arc);
            repaired.insert(arc);
            idle = 0;
        } else {
            work.push_front(arc);
            ++idle;
        }
    }
}

// One old name with more than 0.8 of the boundary length goes to all the arcs given. Lengths of 85
// and 15 pass, as 85 > 80; 75 and 25 do not, nor does a total of zero, and the arcs then go to
// repairRemainArcs.
void RepairAfterSingleEntity::repairRemainArcsByBoundary(TopoArcVector& arcs, const TopoArcVector& oldArcs,
                                                         ArcSet& repaired)
{
    if (oldArcs.empty())
        return;
    struct NameRecord {
        int nameId;
        const TopoArc* first;
        double length;
    };
    std::vector<NameRecord> records;
    std::map<int, std::size_t> indexOf;
    double total = 0.0;
    for (const TopoArc* old : oldArcs) {
        const double length = repairArcLength(old);
        auto found = indexOf.find(old->getNameID());
        if (found == indexOf.end()) {
            // The map holds positions in records, valid only until the sort. Records stand in
            // order of first appearance, so the stable sort lets the name met first win a tie.
            indexOf[old->getNameID()] = records.size();
            records.push_back(NameRecord{old->getNameID(), old, length});
        } else {
            records[found->second].length += length;
        }
        total += length;
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const NameRecord& x, const NameRecord& y) { return x.length > y.length; });
    const NameRecord& top = records.front();
    const bool isVoidName = !m_voidNames.empty() && top.nameId == m_voidNames.first().second;
    if (!isVoidName && top.length > 0.8 * total) {
        for (TopoArc* arc : arcs) {
            // Records are grouped by name alone, so the ID and layer are those of the first old
            // arc with that name.
            arc->setID(top.first->getID());
            arc->setLayerID(top.first->getLayerID());
            arc->setNameID(top.nameId);
            Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
        }
        return;
    }
    repairRemainArcs(arcs, repaired);
}

} // namespace HydroKernel
} // namespace Vel
