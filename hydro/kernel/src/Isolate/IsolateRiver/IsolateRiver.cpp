// The object, the river trees and the selection of isolated trees.

#include <HydroKernel/Isolate/IsolateRiver.h>

#include <HydroKernel/Level/RiverLevel.h>

#include "../../Common/RiverArcs.h"
#include "ExtensionIndexes.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// The river level made here belongs to the object: the destructor resets and destroys it, and
// copies make one of their own.
IsolateRiver::IsolateRiver() : m_riverLevel(RiverLevel::create()) {}

// The river level is copied into a new one, as each object destroys its own. The topology is
// shared, and the copied result list holds pointers to the same arcs. The source must hold a river
// level, since it is dereferenced here.
IsolateRiver::IsolateRiver(const IsolateRiver& other)
    : m_topology(other.m_topology), m_riverLevel(new RiverLevel(*other.m_riverLevel)),
      m_isolateRiver(other.m_isolateRiver), m_restrictLayerIDs(other.m_restrictLayerIDs),
      m_polygonLayerIDs(other.m_polygonLayerIDs), m_lengthEpsilon(other.m_lengthEpsilon),
      m_modeStyle(other.m_modeStyle), m_extendLengthEpsilon(other.m_extendLengthEpsilon),
      m_distanceEpsilon(other.m_distanceEpsilon), m_extendStyle(other.m_extendStyle),
      m_angleEpsilon(other.m_angleEpsilon), m_extendScaleEpsilon(other.m_extendScaleEpsilon),
      m_maxStrokeLength(other.m_maxStrokeLength), m_maxStrokeRatio(other.m_maxStrokeRatio)
{
}

IsolateRiver& IsolateRiver::operator=(const IsolateRiver& other)
{
    if (this == &other)
        return *this;
    // The new level is made before the old one is destroyed, so if the copy throws, this object
    // still holds what it had.
    RiverLevel* level = new RiverLevel(*other.m_riverLevel);
    RiverLevel::destroy(m_riverLevel);
    m_riverLevel = level;
    m_topology = other.m_topology;
    m_isolateRiver = other.m_isolateRiver;
    m_restrictLayerIDs = other.m_restrictLayerIDs;
    m_polygonLayerIDs = other.m_polygonLayerIDs;
    m_lengthEpsilon = other.m_lengthEpsilon;
    m_modeStyle = other.m_modeStyle;
    m_extendLengthEpsilon = other.m_extendLengthEpsilon;
    m_distanceEpsilon = other.m_distanceEpsilon;
    m_extendStyle = other.m_extendStyle;
    m_angleEpsilon = other.m_angleEpsilon;
    m_extendScaleEpsilon = other.m_extendScaleEpsilon;
    m_maxStrokeLength = other.m_maxStrokeLength;
    m_maxStrokeRatio = other.m_maxStrokeRatio;
    return *this;
}

IsolateRiver::~IsolateRiver()
{
    if (m_riverLevel != nullptr)
        m_riverLevel->reset();
    RiverLevel::destroy(m_riverLevel);
}

IsolateRiver* IsolateRiver::create() { return new IsolateRiver(); }

// Takes the pointer by reference and sets it to null, so a second call through the same variable
// does nothing. Other copies of the pointer are left dangling.
void IsolateRiver::destroy(IsolateRiver*& object)
{
    if (object == nullptr)
        return;
    object->dispose();
    object = nullptr;
}

IsolateRiver* IsolateRiver::clone() const { return new IsolateRiver(); }

// Deletes the object itself, so it fits only an object made with new, such as one from create(),
// and the object must not be used afterwards.
void IsolateRiver::dispose() { delete this; }

// Clears the layer choices, the result list and the river level's state. The topology, the
// thresholds and the mode bits stay as they were set, so a caller who reuses the object has to
// name the layers again.
void IsolateRiver::reset()
{
    m_restrictLayerIDs.clear();
    m_polygonLayerIDs.clear();
    m_isolateRiver.clear();
    m_riverLevel->reset();
}

// An arc counts as lying on a layer by its own layer or by a layer it shares a line with. A null
// arc or an empty layer set gives false.
bool IsolateRiver::isArcOnLayers(const TopoArc* arc, const std::set<int>& layers)
{
    if (arc == nullptr || layers.empty())
        return false;
    if (layers.count(arc->getLayerID()) != 0)
        return true;
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    // The list is read in pairs with the layer first; the second value of a pair is not looked at.
    // For 5, 101, 7, 33 the layers tested are 5 and 7. An odd value left at the end is ignored.
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        if (layers.count(common[i]) != 0)
            return true;
    return false;
}

// Arcs on the polygon layers add nothing, so a tree made up of such arcs alone has length 0, and
// process() then passes over it.
double IsolateRiver::cacTreeLength(const TopoArcSet& tree) const
{
    double length = 0;
    for (const TopoArc* arc : tree)
        if (!isArcOnLayers(arc, m_polygonLayerIDs))
            length += arc->getLineString()->getLength();
    return length;
}

// Appends one entry per tree to trees, layerSets and lengths, so the same index means the same
// tree in all three. An arc already in assigned does not start a tree, and the arcs of each tree
// found are added to it. A null topology gives no trees and still returns true.
bool IsolateRiver::proArcTrees(Algorithm::Topology* topology, RiverLevel* riverLevel, std::vector<TopoArcSet>& trees,
                               std::vector<std::set<int> >& layerSets, std::vector<double>& lengths,
                               TopoArcSet& assigned)
{
    if (riverLevel != nullptr)
        riverLevel->setTopology(topology);
    if (topology == nullptr)
        return true;
    // A river tree searched from both ends of an arc (RiverLevel's tree of
    // search type 3) holds every arc reached through the spokes of the
    // nodes, an arc counted only when it leads to a node: the tree is the
    // connected part of the arc's nodes, gathered here once for all trees
    // by one walk over the nodes instead of a walk from each end of a seed.
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = topology->getTopoArcs();
    std::unordered_set<const TopoArc*> reached(arcs.size());
    // A node enters this set when it is queued, not when it is taken out, so it is walked at most
    // once for all trees together and rings in the network cannot keep the walk going.
    std::unordered_set<const TopoNode*> expanded(arcs.size());
    std::vector<TopoNode*> waiting;
    std::vector<TopoArc*> collected;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || reached.count(arc) != 0 || assigned.count(arc) != 0)
            continue;
        collected.clear();
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr && expanded.insert(end).second)
                waiting.push_back(end);
        while (!waiting.empty()) {
            TopoNode* node = waiting.back();
            waiting.pop_back();
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                TopoNode* far = RiverArcs::farNode(spoke, node);
                if (far == nullptr)
                    continue;
                // An arc between two nodes is met once from each end; the insert lets only the
                // first meeting collect it.
                if (reached.insert(spoke).second)
                    collected.push_back(spoke);
                if (expanded.insert(far).second)
                    waiting.push_back(far);
            }
        }
        // Nothing is collected when no spoke of the seed's ends leads to a further node, for
        // example for an arc that lacks an end node. Such an arc belongs to no tree.
        if (collected.empty())
            continue;
        // Sorted by serial, so the order of the arcs does not depend on the order in which the
        // walk met them.
        std::sort(collected.begin(), collected.end(), Algorithm::TopoSerialLess());
        TopoArcSet tree(collected.begin(), collected.end());
        std::set<int> layers;
        for (const TopoArc* member : tree) {
            layers.insert(member->getLayerID());
            const Algorithm::AlgorithmVectorT<int>& common = member->getCommonFIDs();
            for (std::size_t i = 0; i + 1 < common.size(); i += 2)
                layers.insert(common[i]);
        }
        // The length, the layers and the assigned arcs are all taken from the tree before it is
        // moved into the list, since the move leaves it without its arcs.
        lengths.push_back(cacTreeLength(tree));
        layerSets.push_back(layers);
        assigned.insert(tree.begin(), tree.end());
        trees.push_back(std::move(tree));
    }
    return true;
}

// Runs the search on a fresh object, which has no polygon layers, so every arc of a tree counts
// towards its length whatever layers the calling object has set. Results are appended to the two
// lists, tree and length at matching positions.
bool IsolateRiver::proArcTrees(Algorithm::Topology* topology, Algorithm::AlgorithmVectorT<TopoArcVector>& trees,
                               Algorithm::AlgorithmVectorT<double>& lengths)
{
    IsolateRiver plain;
    RiverLevel level;
    std::vector<TopoArcSet> sets;
    std::vector<std::set<int> > layerSets;
    std::vector<double> treeLengths;
    TopoArcSet assigned;
    plain.proArcTrees(topology, &level, sets, layerSets, treeLengths, assigned);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        TopoArcVector list;
        for (TopoArc* arc : sets[i])
            list.push_back(arc);
        trees.push_back(list);
        lengths.push_back(treeLengths[i]);
    }
    return true;
}

// Groups the tree's arcs by name over all layers of the filter and returns the length of the
// longest group. The filter must already be built, and lengths must hold the arcs' lengths: an arc
// not found there adds nothing.
double IsolateRiver::cacMaxStrokeLength(const TopoArcSet& tree, RefineKernel::TopologyArcFilter& filter,
                                        ArcLengthMap& lengths) const
{
    if (tree.empty())
        return 0;
    std::set<int> names;
    for (const TopoArc* arc : tree)
        names.insert(arc->getNameID());
    double best = -1;
    int bestName = -1;
    for (int name : names) {
        TopoArcSet stroke;
        for (std::size_t p = 0; p < filter.getLayerCount(); ++p) {
            TopoArcVector arcs;
            filter.searchTopoArcs(name, filter.getLayerID(p), arcs);
            // The filter covers the whole topology, so arcs of the same name in other trees are
            // dropped here. Being a set, the stroke counts an arc once even if several layers
            // return it.
            for (TopoArc* arc : arcs)
                if (tree.count(arc) != 0)
                    stroke.insert(arc);
        }
        double sum = 0;
        for (TopoArc* arc : stroke) {
            ArcLengthMap::const_iterator found = lengths.find(arc);
            if (found != lengths.end())
                sum += found->second;
        }
        // Names come in ascending order and an equal sum replaces the earlier one, so the highest
        // name wins a tie.
        if (sum >= best) {
            best = sum;
            bestName = name;
        }
    }
    // Name -1 stands for no result. If the arcs named -1 sum to 500 and those named 7 to 300, the
    // group of -1 is the longest and the method returns 0, not 300.
    return bestName == -1 ? 0 : best;
}

namespace {

// The serials of a set of arcs.
std::unordered_set<std::uint64_t> isolateSerialsOf(const IsolateRiver::TopoArcSet& arcs)
{
    std::unordered_set<std::uint64_t> serials;
    for (const TopoArc* arc : arcs)
        serials.insert(arc->getSerial());
    return serials;
}

} // namespace

// Grows the tree afresh from both ends of the arc on the topology as it now stands, so joins made
// by earlier extensions are seen. One arc can speak for its whole tree because the tree is
// connected.
bool IsolateRiver::isJoinedToRestrict(TopoArc* arc)
{
    m_riverLevel->setTopology(m_topology);
    RiverLevel::TopoArcVector grown;
    m_riverLevel->cacRiverTree(arc->getStartNode(), grown, 3);
    m_riverLevel->cacRiverTree(arc->getEndNode(), grown, 3);
    for (const TopoArc* member : grown)
        if (isArcOnLayers(member, m_restrictLayerIDs))
            return true;
    return false;
}

// Finds the trees, picks the isolated ones into the result and, if the mode asks for it, tries to
// extend them. A tree that gets extended leaves the result. Returns false when there is nothing to
// work on, and true otherwise, even if no tree was picked.
bool IsolateRiver::process()
{
    // Without restrict layers a positive length threshold is needed, as nothing else could tell an
    // isolated tree from the others. Written as a negated comparison, the test also turns away a
    // NaN threshold.
    if (m_topology == nullptr || (m_restrictLayerIDs.empty() && !(m_lengthEpsilon > 0)) ||
        m_topology->getTopoArcsSize() == 0)
        return false;
    std::vector<TopoArcSet> trees;
    std::vector<std::set<int> > layerSets;
    std::vector<double> lengths;
    TopoArcSet assigned;
    proArcTrees(m_topology, m_riverLevel, trees, layerSets, lengths, assigned);
    if (trees.empty())
        return false;

    const bool strokeLengthTest = (m_modeStyle & 0x08) != 0 && m_maxStrokeLength > 0;
    const bool strokeShareTest = (m_modeStyle & 0x10) != 0 && m_maxStrokeRatio > 0;
    RefineKernel::TopologyArcFilter* filter = nullptr;
    ArcLengthMap arcLengths;
    // The filter and the length table cost a pass over all arcs, so they are made only when a
    // stroke test is switched on and has a positive limit. A null filter later means that no
    // stroke test applies.
    if (strokeLengthTest || strokeShareTest) {
        filter = RefineKernel::TopologyArcFilter::create();
        filter->setIdentityWithNameID(true);
        filter->setIdentityWithNameIDRefLayerID(true);
        for (TopoArc* arc : m_topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            filter->addTopoArc(arc);
            arcLengths[arc] = arc->getLineString()->getLength();
        }
        filter->buildEntityArcInfo();
    }

    TopoArcSet selected;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        // The positive length also keeps the division by lengths[i] in the stroke share test
        // sound.
        if (trees[i].empty() || layerSets[i].empty() || !(lengths[i] > 0))
            continue;
        bool reaches = false;
        for (int layer : layerSets[i])
            if (m_restrictLayerIDs.count(layer) != 0)
                reaches = true;
        const bool isShort = m_lengthEpsilon > 0 && lengths[i] <= m_lengthEpsilon;
        bool isolated = false;
        if ((m_modeStyle & 0x02) != 0) {
            // With no restrict layers a tree cannot reach one, so it is treated as reaching and
            // shortness alone decides.
            if (m_restrictLayerIDs.empty())
                reaches = true;
            // Bit 0x04 narrows this mode to short trees only. Without it, a long tree that reaches
            // no restrict layer is picked as well, and so is a short tree that does reach one.
            isolated = (m_modeStyle & 0x04) != 0 ? isShort : (isShort || !reaches);
        } else if (!reaches) {
            // Outside the 0x02 mode a tree that reaches a restrict layer is never picked. One that
            // does not is picked if there is no length threshold or if it is short; a longer one
            // has to pass the stroke tests.
            if (!(m_lengthEpsilon > 0) || isShort) {
                isolated = true;
            } else if (filter != nullptr) {
                const double f = cacMaxStrokeLength(trees[i], *filter, arcLengths);
                // Take a tree of length 5000 whose longest stroke is 1500. A length limit of 2000
                // lets it through, but a share limit of 0.25 rejects it, since 1500 / 5000 is 0.3.
                // A stroke length of 0 never rejects.
                const bool rejected = f > 0 && ((strokeLengthTest && f > m_maxStrokeLength) ||
                                                (strokeShareTest && f / lengths[i] > m_maxStrokeRatio));
                isolated = !rejected;
            }
        }
        if (!isolated)
            continue;
        for (TopoArc* arc : trees[i]) {
            // In the 0x02 mode a picked tree may contain restrict arcs; they stay out of the
            // result.
            if (isArcOnLayers(arc, m_restrictLayerIDs))
                continue;
            m_isolateRiver.push_back(arc);
            selected.insert(arc);
        }
        candidates.push_back(i);
    }
    RefineKernel::TopologyArcFilter::destroy(filter);

    if ((m_modeStyle & 0x01) == 0 || m_restrictLayerIDs.empty() || candidates.empty())
        return true;

    // An extension replaces the extended arc and may split the arcs its new
    // piece meets, so every tree and the selection are held by serial and
    // read back from the arcs the topology still holds.
    std::unordered_set<std::uint64_t> selectedSerials = isolateSerialsOf(selected);
    // Indexed by position in candidates, while trees and lengths are indexed by tree number: c and
    // i in the loop below are not interchangeable.
    std::vector<std::unordered_set<std::uint64_t> > treeSerials;
    for (std::size_t i : candidates)
        treeSerials.push_back(isolateSerialsOf(trees[i]));
    bool changed = false;
    std::unique_ptr<ExtensionIndexes> indexes;
    {
        // One extension after another: the topology's lists close up once at
        // the end (their order kept) instead of after every extension.
        Algorithm::Topology::ListEditScope edits(m_topology);
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const std::size_t i = candidates[c];
            // The length measured before any extension decides here. A tree too short to be worth
            // extending stays in the result.
            if (lengths[i] < m_extendLengthEpsilon)
                continue;
            TopoArcSet tree;
            // Until the first extension the arc pointers gathered at the start still hold. After
            // it they may point to replaced arcs, so the tree is put together again by serial, and
            // serials no longer held are left out.
            if (!changed) {
                tree = trees[i];
            } else {
                // An extension has been made, so the indexes exist and follow
                // the topology's arcs.
                for (std::uint64_t serial : treeSerials[c]) {
                    const auto held = indexes->arcsBySerial.find(serial);
                    if (held != indexes->arcsBySerial.end())
                        tree.insert(held->second);
                }
                // An earlier extension may have met this tree and joined it to
                // a restrict arc: then it leaves the result like a tree of its own
                // extension.
                if (!tree.empty() && isJoinedToRestrict(*tree.begin())) {
                    for (std::uint64_t serial : treeSerials[c])
                        selectedSerials.erase(serial);
                    continue;
                }
            }
            TopoNodeVector nodes = getDangleNodes(tree);
            if (nodes.empty() || !(m_distanceEpsilon > 0))
                continue;
            // Built once; every extension keeps them in step with its edit.
            if (!indexes) {
                indexes.reset(new ExtensionIndexes());
                // The indexes are built before the first extension, so if building fails no tree
                // has been extended yet and the selection stays complete.
                if (!buildExtensionIndexes(*indexes))
                    break;
            }
            // A successful extension joins the tree to what it was meant to reach, so its serials
            // leave the selection. If none of the nodes can be extended, the tree remains
            // isolated.
            if (extendArcWith(nodes, m_distanceEpsilon, m_extendStyle, *indexes)) {
                changed = true;
                for (std::uint64_t serial : treeSerials[c])
                    selectedSerials.erase(serial);
            }
        }
    }
    // The edit scope has ended by now, so the arc list read below is closed up. The pointers
    // stored before the extensions may be stale, hence the result is rebuilt from the arcs whose
    // serials are still selected.
    m_isolateRiver.clear();
    TopoArcSet result;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && selectedSerials.count(arc->getSerial()) != 0)
            result.insert(arc);
    for (TopoArc* arc : result)
        m_isolateRiver.push_back(arc);
    return true;
}

} // namespace HydroKernel
} // namespace Vel
