/*
 * Finds the mouths and the upstream ends of a river network, lets the kernel derive widths and
 * levels from them and writes these to the result layers. The calls belong in the order
 * buildTopology(), processLevely(), exportResultData(). Grades read from the features help to
 * choose between mouths whose upstream trees overlap. The tables of widths and levels are keyed by
 * arcs of the current topology, so a new build empties them, and the export looks its values up
 * there.
 */
#include <HydroOps/Level/DataRiverLevely.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>
#include <HydroKernel/Level/RiverLevel.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreRead.h>

#include <memory>
#include <new>

namespace Vel {
namespace HydroOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using HydroKernel::RiverLevel;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

typedef Algorithm::TopoSerialSet<TopoNode> LevelyNodeSet;

// The flow length up from the node and the arcs of that path.
double levelyFlowLength(RiverLevel& kernel, TopoNode* node, RiverLevel::TopoArcVector& arcs)
{
    // Callers use one vector for several nodes in turn; clearing it here keeps the path of the
    // node before out of the next one.
    arcs.clear();
    return kernel.cacRiverFlowLength(node, arcs);
}

} // namespace

DataRiverLevely::DataRiverLevely()
    : m_builder(RiverTopologyBuilder::Made::atConstruction), m_kernel(RiverLevel::create())
{
}

DataRiverLevely::~DataRiverLevely() = default;

DataRiverLevely* DataRiverLevely::create() { return new (std::nothrow) DataRiverLevely(); }

void DataRiverLevely::destroy(DataRiverLevely*& object)
{
    delete object;
    object = nullptr;
}

DataRiverLevely* DataRiverLevely::clone() const { return create(); }
void DataRiverLevely::dispose() { delete this; }

// Leaves m_kernelSettings, the estuary layer and the field names as they are, so a later run
// replays the same kernel settings on new sources.
void DataRiverLevely::reset()
{
    m_sources.clear();
    m_results.clear();
    m_removes.clear();
    m_lengthToWidth.clear();
    m_grades.clear();
    m_arcWidths.clear();
    m_arcLevels.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
    m_builder.reset();
}

void DataRiverLevely::addSourceLayer(DataStore* store)
{
    // The builder and m_sources have to number the stores alike: cacGradeInfo() files grades under
    // the position in m_sources, and keptMember() looks them up by the layer ID of an arc.
    m_builder.addSource(store);
    m_sources.push_back(store);
}

void DataRiverLevely::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataRiverLevely::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultLayer(store);
}

// processLevely() works with a new kernel, so a setting has to be recorded as well as applied. The
// record is replayed in the order of the calls.
void DataRiverLevely::applyKernelSetting(std::function<void(RiverLevel&)> setting)
{
    if (m_kernel != nullptr)
        setting(*m_kernel);
    m_kernelSettings.push_back(std::move(setting));
}

void DataRiverLevely::setSearchInPolygonByAngle(bool value)
{
    // The flag is kept here as well because buildTopology() chooses the process type by it.
    // Changed after the build, it reaches the kernel but not the topology already built.
    m_searchInPolygonByAngle = value;
    applyKernelSetting([value](RiverLevel& k) { k.setSearchInPolygonByAngle(value); });
}

void DataRiverLevely::setRiverStandardLength(double v) { applyKernelSetting([v](RiverLevel& k) { k.setRiverStandardLength(v); }); }
void DataRiverLevely::setFromWidth(double v) { applyKernelSetting([v](RiverLevel& k) { k.setFromWidth(v); }); }
void DataRiverLevely::setToWidth(double v) { applyKernelSetting([v](RiverLevel& k) { k.setToWidth(v); }); }
void DataRiverLevely::setStandardLengthType(int v) { applyKernelSetting([v](RiverLevel& k) { k.setStandardLengthType(v); }); }
void DataRiverLevely::setProcessMode(bool v) { applyKernelSetting([v](RiverLevel& k) { k.setProcessMode(v); }); }
void DataRiverLevely::setIsNonLinearofMainRiverGradient(bool v)
{
    applyKernelSetting([v](RiverLevel& k) { k.setIsNonLinearofMainRiverGradient(v); });
}
void DataRiverLevely::setLengthRate(double v) { applyKernelSetting([v](RiverLevel& k) { k.setLengthRate(v); }); }
// Going through a signed 64-bit value extends the sign: -1 arrives with all 64 bits set, not as
// 4294967295.
void DataRiverLevely::setSearchType(int v)
{
    // The kernel reads the type as an unsigned 64-bit number.
    const std::uint64_t type = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    applyKernelSetting([type](RiverLevel& k) { k.setSearchType(type); });
}
void DataRiverLevely::setOptimizeLengthRatio(double v) { applyKernelSetting([v](RiverLevel& k) { k.setOptimizeLengthRatio(v); }); }
void DataRiverLevely::setRecordRemoveArc(bool v) { applyKernelSetting([v](RiverLevel& k) { k.setRecordRemoveArc(v); }); }
void DataRiverLevely::setIsSelect(bool v) { applyKernelSetting([v](RiverLevel& k) { k.setIsSelect(v); }); }
void DataRiverLevely::setSelectRate(double v) { applyKernelSetting([v](RiverLevel& k) { k.setSelectRate(v); }); }
void DataRiverLevely::setLengthEpsilon(double v) { applyKernelSetting([v](RiverLevel& k) { k.setLengthEpsilon(v); }); }
void DataRiverLevely::addControlLevel(int v) { applyKernelSetting([v](RiverLevel& k) { k.addControlLevel(v); }); }
void DataRiverLevely::setNonLinearMode(std::uint64_t v) { applyKernelSetting([v](RiverLevel& k) { k.setNonLinearMode(v); }); }
void DataRiverLevely::setSegmentValue1(double v) { applyKernelSetting([v](RiverLevel& k) { k.setSegmentValue1(v); }); }
void DataRiverLevely::setSegmentValue2(double v) { applyKernelSetting([v](RiverLevel& k) { k.setSegmentValue2(v); }); }

Algorithm::Topology* DataRiverLevely::getResultTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

void DataRiverLevely::buildTopology()
{
    // The tables and the kernel name arcs and nodes of the topology the
    // build replaces.
    m_arcWidths.clear();
    m_arcLevels.clear();
    m_grades.clear();
    if (m_kernel != nullptr) {
        m_kernel->reset();
        m_kernel->setTopology(nullptr);
    }
    OverlayOps::DataSpatialCheck* check = m_builder.get();
    if (check == nullptr)
        return;
    check->setMemeoryLinkFIDs(m_memoryLinkFIDs);
    check->setLinkArcStyle(m_linkArcStyle);
    check->setTopoProcessType(m_searchInPolygonByAngle ? 511u : 63u);
    m_builder.build();
}

// Stores one grade for each source feature that has a geometry. A feature without a readable grade
// is entered too, with kNoGrade, so m_grades is empty only if no such feature was read.
void DataRiverLevely::cacGradeInfo()
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* store = m_sources[i];
        if (store == nullptr)
            continue;
        StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        std::unique_ptr<StoreCore::FeatureSchema> marks;
        int gradeIndex = -1;
        if (schema != nullptr) {
            // The copy keeps the ignore flags as they were before the next line changes them. Then
            // the grade field alone is switched back on, which spares reading the other
            // attributes. The flags are put back from this copy after the loop; without that,
            // later readers of the store would miss its fields.
            marks.reset(new StoreCore::FeatureSchema(*schema));
            schema->SetAttributeIgnored(true);
            const std::string name = fieldNameIn(store, m_gradeField);
            gradeIndex = name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
            if (gradeIndex >= 0)
                schema->GetField(static_cast<std::uint64_t>(gradeIndex))->SetIgnored(false);
        }
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.reset();
        reader.setDataStore(store);
        reader.resetReading(false);
        while (reader.getNextBlock(fids, features)) {
            for (const Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                double grade = kNoGrade;
                if (gradeIndex >= 0 && feature->Attributemap().find(gradeIndex)) {
                    const StoreCore::Variant& value = feature->Attributemap().at(gradeIndex);
                    // The text is allocated for the caller and has to be given back through
                    // freeString(), so the comparison is finished before that. The null test comes
                    // first because a std::string cannot be made from a null pointer.
                    char* text = StoreTools::DataStoreStream::getVariantString(value);
                    const bool dash = text != nullptr && std::string(text) == "-";
                    StoreTools::DataStoreStream::freeString(text);
                    double read = kNoGrade;
                    // "-" and a text without a number give no grade.
                    if (!dash && numberFromValue(value, read))
                        grade = read;
                }
                m_grades[LayerFid(static_cast<int>(i), feature->FID())] = grade;
            }
        }
        if (schema != nullptr)
            schema->RestoreFieldIgnoreFlagWithClone(marks.get());
        store->ResetReading();
    }
}

// Chooses the mouth that stays when several share part of their upstream network. The kernel must
// already have its topology, as the flow lengths are measured in it; cacTargetToNodes() sees to
// that. An empty list gives null.
TopoNode* DataRiverLevely::keptMember(const std::vector<TopoNode*>& members)
{
    RiverLevel& kernel = *m_kernel;
    RiverLevel::TopoArcVector path;
    TopoNode* kept = nullptr;
    double keptLength = 0.0;
    double keptGrade = 0.0;
    std::uint64_t keptCount = 0;
    for (TopoNode* member : members) {
        const double length = levelyFlowLength(kernel, member, path);
        // Without grades the longest flow length wins. The comparison is strict, so of two equal
        // lengths the earlier member stays.
        if (m_grades.empty()) {
            if (kept == nullptr || length > keptLength) {
                kept = member;
                keptLength = length;
            }
            continue;
        }
        // Becomes the lowest grade on the path. Arcs without an entry count as kNoGrade, and so
        // does a path without arcs.
        double grade = kNoGrade;
        std::vector<double> grades;
        for (const TopoArc* arc : path) {
            const auto found = m_grades.find(LayerFid(arc->getLayerID(), arc->getID()));
            grades.push_back(found != m_grades.end() ? found->second : kNoGrade);
            if (grades.back() < grade)
                grade = grades.back();
        }
        std::uint64_t count = 0;
        for (double value : grades)
            if (value == grade)
                ++count;
        // The lower grade wins, then the larger number of arcs with that grade, then the longer
        // path. With grades 3, 2, 2 over a length of 10 against 2, 4 over a length of 50, both
        // have a lowest grade of 2, but the first has two such arcs against one and is kept
        // although it is shorter.
        const bool better = kept == nullptr || grade < keptGrade ||
                            (grade == keptGrade && (count > keptCount || (count == keptCount && length > keptLength)));
        if (better) {
            kept = member;
            keptGrade = grade;
            keptCount = count;
            keptLength = length;
        }
    }
    return kept;
}

// Works in three steps: collect candidate mouths in found, group those whose upstream trees share
// an arc, then append the survivors to targets in the order they were found. Arcs are taken to
// point downstream, so a river ends at the end node of its last arc. The list sources may still
// contain mouths; processLevely() takes them out.
void DataRiverLevely::cacTargetToNodes(Algorithm::Topology* topology, TopoNodeVector& targets, TopoNodeVector& sources)
{
    if (topology == nullptr || m_kernel == nullptr)
        return;
    RiverLevel& kernel = *m_kernel;
    kernel.setTopology(topology);
    TopoNodeVector found;
    LevelyNodeSet marked;
    RiverLevel::TopoArcVector path;
    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr || marked.count(node) != 0)
            continue;
        const std::size_t degree = node->getArcSpokeSize();
        if (degree == 2) {
            // Two arcs that both end here meet without an outlet, which makes the node a mouth.
            // With one arc in and one out the river merely passes through, and the node is neither
            // mouth nor source.
            if (node->getSpoke(0)->getEndNode() == node && node->getSpoke(1)->getEndNode() == node) {
                marked.insert(node);
                found.push_back(node);
            }
            continue;
        }
        if (degree != 1)
            continue;
        // Entered before the direction of its arc is known. If the arc starts here, the node is an
        // upstream end and the next test leaves it at that.
        sources.push_back(node);
        TopoArc* arc = node->getSpoke(0);
        if (arc->getEndNode() != node)
            continue;
        // A river may fan out just before its mouths. Of the loose ends that hang on the same
        // split node, one is to remain: if the branches to A and B have flow lengths of 120 and
        // 90, found receives A.
        TopoNode* split = arc->getStartNode();
        // The loose ends of the branches leaving the split node, in the
        // order of its arcs.
        TopoNodeVector ends;
        bool other = false;
        if (split != nullptr) {
            for (std::size_t i = 0; i < split->getArcSpokeSize(); ++i) {
                TopoArc* spoke = split->getSpoke(i);
                // Passes over arcs that flow into the split node and loops that return to it;
                // neither leads to a loose end.
                if (spoke == nullptr || spoke->getStartNode() != split || spoke->getEndNode() == split)
                    continue;
                TopoNode* end = spoke->getEndNode();
                if (end == nullptr || end->getArcSpokeSize() != 1)
                    continue;
                ends.push_back(end);
                if (spoke != arc)
                    other = true;
            }
        }
        // No other branch ends loose, so there is nothing to compare and the node is a mouth by
        // itself. This is also the way taken when the arc has no start node.
        if (!other) {
            found.push_back(node);
            continue;
        }
        TopoNode* longest = nullptr;
        double longestLength = 0.0;
        for (TopoNode* end : ends) {
            // Marking the ends, the losers included, keeps the outer loop from handling the same
            // fan again when it comes to the next of them.
            marked.insert(end);
            const double length = levelyFlowLength(kernel, end, path);
            if (longest == nullptr || length > longestLength) {
                longest = end;
                longestLength = length;
            }
        }
        found.push_back(longest);
    }

    // Upstream trees that share an arc: the later mouth is paired with the
    // first one that claimed the arc.
    std::map<TopoArc*, TopoNode*, Algorithm::TopoSerialLess> claimed;
    std::map<TopoNode*, LevelyNodeSet, Algorithm::TopoSerialLess> groups;
    for (TopoNode* target : found) {
        RiverLevel::TopoArcVector tree;
        kernel.cacRiverTree(target, tree, 3);
        for (TopoArc* arc : tree) {
            // The emplace fails if an earlier mouth already holds the arc. Say T1 claimed a and b,
            // and the tree of T2 is c, b, d: T2 claims c, meets T1 at b and joins its group, and d
            // is not claimed. The first clash is enough to pair the two, hence the break.
            const auto at = claimed.emplace(arc, target);
            if (at.second || at.first->second == target)
                continue;
            groups[at.first->second].insert(target);
            break;
        }
    }
    LevelyNodeSet dropped;
    for (auto& group : groups) {
        // The first claimant is so far just the key of its group; it has to be put among the
        // members to compete with them.
        group.second.insert(group.first);
        const std::vector<TopoNode*> members(group.second.begin(), group.second.end());
        // Groups are judged one by one. A mouth that belongs to two of them is dropped as soon as
        // it loses in either.
        TopoNode* kept = keptMember(members);
        for (TopoNode* member : members)
            if (member != kept)
                dropped.insert(member);
    }
    LevelyNodeSet added;
    // A node found more than once is passed on once, as the insert into added succeeds the first
    // time only.
    for (TopoNode* target : found)
        if (dropped.count(target) == 0 && added.insert(target).second)
            targets.push_back(target);
}

// Writes a point for each mouth into the estuary layer, which must not be null; processLevely()
// tests that before the call. The set passes over repeated nodes.
bool DataRiverLevely::writeEstuaryPoints(const TopoNodeVector& targets)
{
    DataStore* store = m_estuary;
    const LevelyNodeSet ordered(targets.begin(), targets.end());
    // One feature serves for all the points and merely changes its geometry. The deleter gives it
    // back through DestroyFeature() on the failing path too.
    std::unique_ptr<Feature, void (*)(Feature*)> feature(Feature::CreateFeature(-1, ""), Feature::DestroyFeature);
    feature->SetFeatureSchema(store->GetFeatureSchema());
    // Index updates are off while the points go in. They have to be switched on again after a
    // failure as well, which is why the loop breaks with a flag instead of returning. Points
    // written before the failure stay in the layer.
    store->SetUpdateSpatialIndex(false);
    bool written = true;
    for (TopoNode* node : ordered) {
        feature->SetGeometry(node->getPoint().clone(), true);
        if (store->InsertFeature(feature.get()) < 0) {
            written = false;
            break;
        }
    }
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    if (!written) {
        const char* name = store->GetLayerName();
        return LastError::fail(std::string("river levels estuary layer ") + (name != nullptr ? name : ""),
                               "the layer refused a mouth point");
    }
    return true;
}

bool DataRiverLevely::processLevely()
{
    // Without a topology there is nothing to grade and this counts as success; exportResultData()
    // reports the missing topology if the kernel has none.
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr)
        return true;
    // A fresh kernel: the one of a run before keeps its estuary nodes and
    // levels, which name the nodes and arcs of that run's topology.
    m_kernel.reset(RiverLevel::create());
    if (m_kernel == nullptr)
        return LastError::fail("river levels", "no memory for the level kernel");
    for (const auto& setting : m_kernelSettings)
        setting(*m_kernel);
    m_grades.clear();
    m_arcWidths.clear();
    m_arcLevels.clear();
    cacGradeInfo();

    TopoNodeVector targets;
    TopoNodeVector sources;
    cacTargetToNodes(topology, targets, sources);
    // The upstream ends are the nodes with a single arc that are not mouths. For one river from H
    // to M, sources holds H and M, targets holds M, and H remains as the from node.
    const LevelyNodeSet targetSet(targets.begin(), targets.end());
    LevelyNodeSet fromSet;
    for (TopoNode* node : sources)
        if (targetSet.count(node) == 0)
            fromSet.insert(node);
    TopoNodeVector fromNodes;
    for (TopoNode* node : fromSet)
        fromNodes.push_back(node);

    // Done before the grading, so an estuary layer that refuses a point ends the run without any
    // widths or levels.
    if (m_estuary != nullptr && !writeEstuaryPoints(targets))
        return false;

    RiverLevel& kernel = *m_kernel;
    // The same kernel has just measured flow lengths and trees for cacTargetToNodes(). It is reset
    // before topology, nodes and width table are handed over, so these must follow the reset and
    // precede processLevel().
    kernel.reset();
    kernel.setTopology(topology);
    kernel.setToNodes(targets);
    kernel.setFromNodes(fromNodes);
    RiverLevel::LengthToWidth table(m_lengthToWidth.begin(), m_lengthToWidth.end());
    kernel.setRiverLengthToWidth(table);
    kernel.processLevel();

    RiverLevel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> widths;
    kernel.getMapArcWidth(arcs, widths);
    // Each arc owns two neighbouring widths: arc 1 has its from width at index 2 and its to width
    // at index 3. The second condition ends the loop if the list of widths is too short for a
    // whole pair.
    for (std::size_t i = 0; i < arcs.size() && 2 * i + 1 < widths.size(); ++i)
        m_arcWidths.emplace(arcs[i], std::make_pair(widths[2 * i], widths[2 * i + 1]));
    // The vector is used again for the levels, which come one to an arc and may cover other arcs
    // than the widths did.
    arcs.clear();
    Algorithm::AlgorithmVectorT<int> levels;
    kernel.getMapArcLevel(arcs, levels);
    for (std::size_t i = 0; i < arcs.size() && i < levels.size(); ++i)
        m_arcLevels.emplace(arcs[i], levels[i]);
    return true;
}

bool DataRiverLevely::exportResultData()
{
    Algorithm::Topology* topology = getResultTopology();
    if (topology == nullptr)
        return LastError::fail("river levels", "no topology was graded to export");
    const TopoArcVector arcs(topology->getTopoArcs());
    if (!exportResultData(arcs, m_results))
        return false;
    // The kernel cannot be null here, since the topology tested above came from it. Removed arcs
    // are written when there are some and a layer was given for them; lacking either is no
    // failure.
    TopoArcVector& removed = m_kernel->getRemoveArcs();
    if (!removed.empty() && !m_removes.empty())
        return exportResultData(removed, m_removes);
    return true;
}

bool DataRiverLevely::exportResultData(const TopoArcVector& arcs, StoreList& layers)
{
    if (arcs.empty())
        return LastError::fail("river levels", "no arcs to export");
    if (layers.empty())
        return LastError::fail("river levels", "no layer to export into");
    ArcWiseExport job;
    job.subject = "river levels";
    // The arcs are named one by one instead of handing over the topology, so the same code can
    // write the graded arcs and the removed ones.
    job.arcs = &arcs;
    job.sources = &m_sources;
    job.results = &layers;
    job.overflowToLast = true;
    // fields, fieldMakes and the values filled in below correspond by position: from width, to
    // width, level. A further field needs an entry in all three.
    job.fields = {m_fromField, m_toField, m_levelField};
    job.fieldMakes = {{StoreCore::DataType_String, 64}, {StoreCore::DataType_String, 64}, {StoreCore::DataType_Int32, 10}};
    // Looks up the first arc of the list, which must therefore not be empty. An arc missing from
    // the tables gets kNoWidth for both widths and -1 as its level.
    job.values = [this](const TopoArcVector& one, std::vector<double>& values) {
        const auto width = m_arcWidths.find(one.front());
        values[0] = width != m_arcWidths.end() ? width->second.first : kNoWidth;
        values[1] = width != m_arcWidths.end() ? width->second.second : kNoWidth;
        const auto level = m_arcLevels.find(one.front());
        values[2] = level != m_arcLevels.end() ? static_cast<double>(level->second) : -1.0;
    };
    return exportArcWise(job);
}

} // namespace HydroOps
} // namespace Vel
