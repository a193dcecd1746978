// Rebuilding river trees from structured reaches and pruning rivers by
// their own length.

#include <CartoKernel/river/RiverSystemSimplifier.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::LineString;

namespace {

// Appends in order and skips what is already there: {a, b} with {b, c} added becomes {a, b, c}.
void appendMissing(std::vector<RiverSystemSimplifier::Reach*>& to,
                   const std::vector<RiverSystemSimplifier::Reach*>& from)
{
    for (RiverSystemSimplifier::Reach* reach : from)
        if (std::find(to.begin(), to.end(), reach) == to.end())
            to.push_back(reach);
}

// This id ties a rebuilt reach to its record: buildMainRiver puts it on the arc and
// simplifyStructuredRiver looks the record up by it, so both must derive it here. A record without
// ids gives -1.
int firstId(const RiverSystemSimplifier::StructuredReach& record)
{
    return record.properties.reachIds.empty() ? -1 : record.properties.reachIds.front();
}

} // namespace

void RiverSystemSimplifier::indexStructuredReaches()
{
    // m_indexedRecords remembers how far indexing has come. Repeated calls during the recursion
    // cost nothing, and records added since the last call are picked up without entering older
    // ones twice.
    for (; m_indexedRecords < m_structuredReaches.size(); ++m_indexedRecords) {
        const RiverProperties& properties = m_structuredReaches[m_indexedRecords].properties;
        m_recordsByName[properties.riverName].push_back(m_indexedRecords);
        m_recordsByParent[properties.parentName].push_back(m_indexedRecords);
    }
}

// A parent name of -1 marks a main river. The set merges the several records of one river and
// yields the names in ascending order, which fixes the order of m_rivers.
std::set<int> RiverSystemSimplifier::getMainRiverNames() const
{
    std::set<int> names;
    for (const StructuredReach& record : m_structuredReaches)
        if (record.properties.parentName == -1)
            names.insert(record.properties.riverName);
    return names;
}

// Each main river pulls in its branches through inStructure. Depth degrees come last because they
// sum over the upReaches that building the chains and joining the branches fill in.
void RiverSystemSimplifier::structureIn()
{
    for (int name : getMainRiverNames())
        if (River* river = inStructure(name))
            m_rivers.push_back(river);
    calculateAzimuth();
    calculateStructuredDeepth();
}

// Rebuilds one river and, through buildBranch, which calls back here for each branch name, the
// whole tree above it. Returns null for an unknown name or one already rebuilt, so a second
// structureIn does not build the same rivers again.
RiverSystemSimplifier::River* RiverSystemSimplifier::inStructure(int riverName)
{
    indexStructuredReaches();
    const auto own = m_recordsByName.find(riverName);
    // Each name is rebuilt once: a name met again through a cycle of parent
    // names, or under a second parent, gives nothing.
    if (own == m_recordsByName.end() || !m_rebuiltNames.insert(riverName).second)
        return nullptr;
    std::vector<int> names[3];
    const auto children = m_recordsByParent.find(riverName);
    if (children != m_recordsByParent.end())
        for (std::size_t index : children->second) {
            const RiverProperties& properties = m_structuredReaches[index].properties;
            // The side flag is used as an index into names, so a value outside the three branch
            // kinds must be dropped before that. A river naming itself as parent is not its own
            // branch.
            if (properties.riverName == riverName || properties.sideFlag < kLeftBranch ||
                properties.sideFlag > kParallelBranch)
                continue;
            std::vector<int>& list = names[properties.sideFlag];
            // A branch usually has several records, each repeating its name: three records of
            // river 7 under this parent give a single entry 7.
            if (std::find(list.begin(), list.end(), properties.riverName) == list.end())
                list.push_back(properties.riverName);
        }
    // The river's own chain has to exist before the branches are built, since buildBranch looks
    // for the junction among its reaches.
    River* river = buildMainRiver(own->second);
    if (river == nullptr)
        return nullptr;
    buildBranch(river, names[kLeftBranch], kLeftBranch);
    buildBranch(river, names[kRightBranch], kRightBranch);
    buildBranch(river, names[kParallelBranch], kParallelBranch);
    return river;
}

// Puts the river's records into a temporary topology to learn how they connect, finds the mouth,
// and walks up from there to make the reaches. These then go into m_reachTopology, where rivers
// share nodes and can be joined.
RiverSystemSimplifier::River* RiverSystemSimplifier::buildMainRiver(const std::vector<std::size_t>& indexes)
{
    if (indexes.empty())
        return nullptr;
    Topology chain;
    for (std::size_t index : indexes) {
        const StructuredReach& record = m_structuredReaches[index];
        if (record.line == nullptr || record.line->getPointsCount() < 2)
            continue;
        // The arc borrows the record's line. The reaches made later work on clones, so they do not
        // depend on this temporary chain.
        TopoArc* arc = new TopoArc(record.line, false);
        arc->setID(firstId(record));
        chain.addTopoArc(arc, true, -1, -1);
    }
    // The mouth is a free end where the flow arrives. With lines A to B and B to C, node A has one
    // spoke but it starts there, B has two, and C qualifies. A closed ring has no such node, and
    // the river stays without reaches and with length 0.
    const TopoNode* mouth = nullptr;
    for (TopoNode* node : chain.getTopoNodes())
        if (node->getArcSpokeSize() == 1 && node->getSpoke(0)->getEndNode() == node) {
            mouth = node;
            break;
        }
    River* river = makeRiver();
    if (mouth != nullptr)
        buildUpstreamChain(mouth, nullptr, river);
    bool lost = false;
    for (Reach* reach : river->reaches) {
        // Ownership is given up before the arc is added, because the topology is responsible for
        // it from that call on.
        reach->ownsArc = false;
        m_reachTopology->addTopoArc(reach->arc, true, -1, -1);
        // Just the river's own chain counts towards its length, not its branches; simplifyRiver
        // compares this sum with the limit.
        if (reach->arc != nullptr)
            river->length += reach->arc->getLineString()->getLength();
        else
            lost = true;
    }
    // An arc the reach topology found degenerate leaves its reach out.
    if (lost) {
        auto arcless = [](const Reach* reach) { return reach->arc == nullptr; };
        river->reaches.erase(std::remove_if(river->reaches.begin(), river->reaches.end(), arcless),
                             river->reaches.end());
        // The shared list must drop them as well: calculateAzimuth and findReach read the arc of
        // each entry without a null test.
        m_reaches.erase(std::remove_if(m_reaches.begin(), m_reaches.end(), arcless), m_reaches.end());
    }
    return river;
}

// Reaches are appended from the mouth towards the source, so river->reaches.front() is the mouth
// reach, which buildBranch relies on. Returns that first reach, or null when no arc ends at the
// node.
RiverSystemSimplifier::Reach* RiverSystemSimplifier::buildUpstreamChain(const TopoNode* node, Reach* down,
                                                                        River* river)
{
    // Walks upstream while an arc ends at the node: the first such arc not
    // yet followed (a node of one spoke that starts there is the source).
    // Each arc is followed once, so a chain that closes on itself ends.
    Reach* first = nullptr;
    ArcSet followed;
    const TopoNode* at = node;
    Reach* below = down;
    while (at != nullptr) {
        const TopoArc* arc = nullptr;
        for (std::size_t i = 0; i < at->getArcSpokeSize() && arc == nullptr; ++i) {
            const TopoArc* spoke = at->getSpoke(i);
            // An arc that starts and ends at this node is passed over, as following it would not
            // lead further upstream.
            if (spoke->getEndNode() == at && spoke->getStartNode() != at && followed.count(spoke) == 0)
                arc = spoke;
        }
        if (arc == nullptr)
            break;
        followed.insert(arc);
        std::unique_ptr<Reach> reach(new Reach());
        reach->length = arc->getLineString()->getLength();
        // The line is cloned because the arc being walked belongs to a topology that lives no
        // longer than buildMainRiver.
        reach->arc = TopoArc::createArc(arc->getLineString()->clone(), true);
        reach->ownsArc = true;
        reach->arc->setLayerID(arc->getLayerID());
        reach->arc->setID(arc->getID());
        // The link is entered on both sides at once, so the depth sum can go up and the outlet
        // search down. The first reach has nothing below it when down is null.
        if (below != nullptr) {
            reach->downReaches.push_back(below);
            below->upReaches.push_back(reach.get());
        }
        m_reachStore.push_back(std::move(reach));
        Reach* made = m_reachStore.back().get();
        m_reaches.push_back(made);
        river->reaches.push_back(made);
        if (first == nullptr)
            first = made;
        below = made;
        at = arc->getStartNode();
    }
    return first;
}

// Builds each named branch and ties its mouth reach to the river's reach ending at the same node.
// With river reaches A to B and B to C and a branch mouth D to B, the junction is B, the first
// reach becomes an end brother of the mouth, and the second gains the mouth as an up reach.
void RiverSystemSimplifier::buildBranch(River* river, const std::vector<int>& riverNames, int sideFlag)
{
    for (int name : riverNames) {
        River* branch = inStructure(name);
        // A river whose reaches give no chain has nothing to join: skipped.
        if (branch == nullptr || branch->reaches.empty())
            continue;
        std::vector<River*>& list = sideFlag == kLeftBranch    ? river->relation.leftBranches
                                    : sideFlag == kRightBranch ? river->relation.rightBranches
                                                               : river->relation.parallelBranches;
        // The branch enters the tree before the junction is looked for, so one that touches no
        // reach end of the river still belongs to it and is pruned or kept with it.
        list.push_back(branch);
        branch->relation.parent = river;
        Reach* mouth = branch->reaches.front();
        // Nodes can be compared by pointer because the arcs of both rivers were added to the same
        // m_reachTopology.
        const TopoNode* junction = mouth->arc->getEndNode();
        Reach* joined = nullptr;
        for (Reach* reach : river->reaches)
            if (reach->arc->getEndNode() == junction) {
                joined = reach;
                break;
            }
        if (joined == nullptr)
            continue;
        // Sharing both ends makes the mouth a parallel strand of the joined reach, so it takes
        // over that reach's neighbours, without repeating any it already has.
        if (joined->arc->getStartNode() == mouth->arc->getStartNode()) {
            mouth->startBrothers.push_back(joined);
            joined->startBrothers.push_back(mouth);
            appendMissing(mouth->endBrothers, joined->endBrothers);
            appendMissing(mouth->downReaches, joined->downReaches);
            appendMissing(mouth->upReaches, joined->upReaches);
        } else {
            joined->endBrothers.push_back(mouth);
            mouth->endBrothers.push_back(joined);
        }
        for (Reach* down : joined->downReaches)
            down->upReaches.push_back(mouth);
    }
}

// Sources get 1 and the others the sum of their up reaches: two sources meeting give 2, and a
// third joining further down gives 3. Zero means not yet calculated, so a reach settled during an
// earlier walk is skipped.
void RiverSystemSimplifier::calculateStructuredDeepth()
{
    for (Reach* reach : m_reaches)
        if (reach->upReaches.empty())
            reach->depthDegree = 1;
    for (Reach* reach : m_reaches)
        if (reach->depthDegree == 0)
            calculateDepthDegree(reach);
}

void RiverSystemSimplifier::simplifyRiver(River*& river, double length)
{
    if (river == nullptr)
        return;
    // A river exactly as long as the limit goes too: with a limit of 500, a river of 500 is pruned
    // and one of 501 stays.
    if (length >= river->length) {
        // The river and everything below it leave the tree; the simplifier
        // releases them with itself.
        River* pruned = river;
        River* parent = pruned->relation.parent;
        // The slot is cleared before the lists are touched. river refers to an entry of the
        // parent's list, and after the erase below that place may hold another branch. A main
        // river has no parent, so its null stays until simplifyStructuredRiver removes it.
        river = nullptr;
        if (parent != nullptr) {
            auto gone = [pruned](const River* r) { return r == nullptr || r == pruned; };
            std::vector<River*>& left = parent->relation.leftBranches;
            std::vector<River*>& right = parent->relation.rightBranches;
            left.erase(std::remove_if(left.begin(), left.end(), gone), left.end());
            right.erase(std::remove_if(right.begin(), right.end(), gone), right.end());
        }
        return;
    }
    // From the last entry to the first: a pruned entry leaves the list and
    // the entries before it keep their places.
    std::vector<River*>& left = river->relation.leftBranches;
    for (std::size_t i = left.size(); i-- > 0;)
        if (i < left.size())
            simplifyRiver(left[i], length);
    std::vector<River*>& right = river->relation.rightBranches;
    for (std::size_t i = right.size(); i-- > 0;)
        if (i < right.size())
            simplifyRiver(right[i], length);
}

// Lists a branch before the branches of its own; the river passed in is not included, so the
// caller adds it first.
void RiverSystemSimplifier::collectBranches(const River* river, std::vector<River*>& output)
{
    for (River* branch : river->relation.leftBranches) {
        output.push_back(branch);
        collectBranches(branch, output);
    }
    for (River* branch : river->relation.rightBranches) {
        output.push_back(branch);
        collectBranches(branch, output);
    }
}

// Prunes the trees in place and then lists in m_remain the indexes of the records whose reaches
// are left. Since pruned rivers do not return to the tree, a later call with a smaller length
// works on what the earlier one kept.
void RiverSystemSimplifier::simplifyStructuredRiver(double length)
{
    m_remain.clear();
    for (River*& river : m_rivers)
        simplifyRiver(river, length);
    m_rivers.erase(std::remove(m_rivers.begin(), m_rivers.end(), nullptr), m_rivers.end());

    std::unordered_map<int, std::size_t> byFirstId;
    for (std::size_t i = 0; i < m_structuredReaches.size(); ++i)
        byFirstId.emplace(firstId(m_structuredReaches[i]), i); // the first record of an id wins
    for (River* main : m_rivers) {
        std::vector<River*> kept(1, main);
        collectBranches(main, kept);
        for (const River* river : kept)
            for (const Reach* reach : river->reaches) {
                // The arc carries the first reach id of its record, which leads from the rebuilt
                // reach back to the index the caller knows.
                const auto found = byFirstId.find(reach->arc->getID());
                if (found != byFirstId.end())
                    m_remain.push_back(found->second);
            }
    }
}

} // namespace CartoKernel
} // namespace Vel
