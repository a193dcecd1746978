// The land-use merge operator's configuration and run order.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/LandUse/LandUseProcessor.h>
#include <RefineKernel/LandUse/LevelTreeProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <new>
#include <vector>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Shared by failRun and setTreeFilePath, so that both report under the same subject.
const char* const kLandUseSubject = "land-use merge";

} // namespace

// Deleter for the owning pointer: the tree comes from its class's own create and has to go back
// through the matching destroy, not through delete.
void DataLandUseProcessor::TreeRelease::operator()(RefineKernel::LevelTreeProcessor* tree) const
{
    RefineKernel::LevelTreeProcessor::destroy(tree);
}

void DataLandUseProcessor::KernelRelease::operator()(RefineKernel::LandUseProcessor* kernel) const
{
    RefineKernel::LandUseProcessor::destroy(kernel);
}

// A constructor cannot return a failure, so the two helpers are checked here after construction.
// The caller gets null when the allocation or either helper failed, and otherwise an object whose
// setters may use both helpers without a test.
DataLandUseProcessor* DataLandUseProcessor::create()
{
    auto* op = new (std::nothrow) DataLandUseProcessor();
    if (op != nullptr && (op->m_landUseKernel == nullptr || op->m_levelTree == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void DataLandUseProcessor::destroy(DataLandUseProcessor*& op)
{
    delete op;
    op = nullptr;
}

DataLandUseProcessor::DataLandUseProcessor()
    : m_landUseKernel(RefineKernel::LandUseProcessor::create()),
      m_levelTree(RefineKernel::LevelTreeProcessor::create())
{
}

DataLandUseProcessor::~DataLandUseProcessor()
{
    // Has to run while the kernel still exists, since it calls the kernel's clear and reset.
    reset();
    // The tree goes before the kernel twin.
    m_levelTree.reset();
    m_landUseKernel.reset();
}

void DataLandUseProcessor::reset()
{
    m_srsLayer = nullptr;
    m_resLayer = nullptr;
    m_unMergeAttributes.clear();
    m_naturalAttributes.clear();
    m_firstLevelMergeAttributes.clear();
    m_firstMergeNeighborAttributes.clear();
    m_noProcessFIDs.clear();
    m_onlyMergedFIDs.clear();
    m_filterRefusal.clear();
    m_diagnostics.clear();
    // Comes before the kernel's own reset, so that the kernel first lets go of the geometries it
    // has handed to features.
    clear();
    if (m_landUseKernel != nullptr)
        m_landUseKernel->reset();
}

// The list owns its features. Emptying it after they are destroyed keeps a later clear from
// destroying them twice.
void DataLandUseProcessor::releaseFeatures(StoreCoreVectorT<Feature*>& features)
{
    for (Feature* feature : features)
        Feature::DestroyFeature(feature);
    features.clear();
}

// Drops what one run has built up, namely the per-FID maps and the three feature lists, and leaves
// the layers, filters and settings as they are.
void DataLandUseProcessor::clear()
{
    // The kernel's geometries that a kernel run handed out belong to the
    // features now.
    if (m_landUseKernel != nullptr)
        m_landUseKernel->clear(false);
    m_featureByFID.clear();
    m_codeByFID.clear();
    m_areaByFID.clear();
    m_neighborsByFID.clear();
    m_mergedIDsByFID.clear();
    releaseFeatures(m_processFeatures);
    releaseFeatures(m_noProcessFeatures);
    releaseFeatures(m_extraFeatures);
}

// The name is resolved to an index at once, so the source layer has to be set before this call. A
// null or empty name gives -1, which runReady turns down.
void DataLandUseProcessor::setPropertyFieldName(const char* name)
{
    m_propertyFieldIndex = name == nullptr || *name == '\0' ? -1 : findFieldIndex(m_srsLayer, name);
}

// Looked up in the result layer, unlike the property field, so that layer has to be set first.
void DataLandUseProcessor::setMergeIDInfoFieldName(const char* name)
{
    m_mergeIDInfoFieldIndex = name == nullptr || *name == '\0' ? -1 : findFieldIndex(m_resLayer, name);
}

void DataLandUseProcessor::setSrsIDInfoFieldName(const char* name)
{
    m_srsIDInfoFieldIndex = name == nullptr || *name == '\0' ? -1 : findFieldIndex(m_resLayer, name);
}

// An empty list is no request to clear: the filter set before stays until reset.
void DataLandUseProcessor::setNoProcessFilter(const StoreCoreVectorT<int>& fids)
{
    if (!fids.empty())
        m_noProcessFIDs = fids;
}

void DataLandUseProcessor::setOnlyMergedFilter(const StoreCoreVectorT<int>& fids)
{
    if (!fids.empty())
        m_onlyMergedFIDs = fids;
}

// Turns a condition into FIDs at the time of the call, so the source layer must be known by then;
// without a layer or a condition it does nothing. The role text only names the filter in the
// refusal.
void DataLandUseProcessor::setWhereFilter(const char* where, StoreCoreVectorT<int>& fids, const char* role)
{
    if (m_srsLayer == nullptr || where == nullptr || *where == '\0')
        return;
    OverlayOps::SelectionMap selection;
    selection.add(m_srsLayer, where);
    if (selection.refused()) {
        // The setter returns nothing, so the refusal is kept and makes runReady fail the run
        // later.
        m_filterRefusal = std::string("the ") + role + " filter: " + selection.refusal();
        return;
    }
    if (const StoreCoreVectorT<int>* found = selection.find(m_srsLayer))
        if (!found->empty())
            fids = *found;
}

void DataLandUseProcessor::setNoProcessFilter(const char* where)
{
    setWhereFilter(where, m_noProcessFIDs, "no-process");
}

void DataLandUseProcessor::setOnlyMergedFilter(const char* where)
{
    setWhereFilter(where, m_onlyMergedFIDs, "only-merged");
}

// The value goes to the kernel and into a member here, as with the style and the tolerances below.
// Both sides work from their own copy, so a setter that updated only one would let them drift
// apart.
void DataLandUseProcessor::setMergeAreaEpsilon(double value)
{
    m_landUseKernel->setMergeAreaEpsilon(value);
    m_mergeAreaEpsilon = value;
}

// The level is checked against the depth of the tree, so the tree has to be read first: at depth 0
// every level becomes 0. With a depth of 4, levels 0 to 3 are kept, while 4 or -1 turn into 0. The
// kernel gets the number as it was given.
void DataLandUseProcessor::setCompressLevel(int level)
{
    m_landUseKernel->setCompressLevel(level);
    // The sign is tested before the cast, since a negative level would turn into a huge unsigned
    // number.
    m_compressLevel = level >= 0 && static_cast<std::uint64_t>(level) < m_levelTree->getTreeDepth() ? level : 0;
}

// Reads the tree for this class as well as passing the path to the kernel. A failed read is
// reported at once and also remembered, so that a run started in spite of it fails with the same
// reason.
bool DataLandUseProcessor::setTreeFilePath(const char* path, bool withProximity)
{
    m_landUseKernel->setTreeFilePath(path, withProximity);
    if (m_levelTree == nullptr)
        m_levelTree.reset(RefineKernel::LevelTreeProcessor::create());
    m_levelTree->setTreeFilePath(path);
    const bool read = m_levelTree->readFromXMLFile(withProximity);
    if (!read) {
        m_treeRefusal = "the tree file \"" + std::string(path != nullptr ? path : "") + "\" could not be read: "
                        + m_levelTree->getErrorMessage();
        LastError::set(kLandUseSubject, m_treeRefusal);
        return false;
    }
    // A good read lifts the refusal that an earlier bad path has left.
    m_treeRefusal.clear();
    if (!withProximity)
        return true;
    for (std::uint64_t i = 0; i < m_levelTree->getProximityValueMapSize(); ++i) {
        const char* first = nullptr;
        const char* second = nullptr;
        double value = 0;
        if (!m_levelTree->getProximityValue(i, first, second, value))
            continue;
        // The key is an ordered pair, so (a, b) and (b, a) are two entries, and emplace keeps the
        // value stored first for a pair.
        m_semanticProximities.emplace(std::make_pair(std::string(first), std::string(second)), value);
        // Only the first code of the pair is tested and collected, not the second.
        if (m_levelTree->getLevel(first) == 2)
            m_proximityLevel2Codes.insert(first);
    }
    return true;
}

// Walks the subtree with an explicit stack and returns the start code along with all codes below
// it. A code without a node gives an empty list, which addLevelAreaEpsilons reports as failure.
std::vector<std::string> DataLandUseProcessor::codeWithDescendants(const char* code) const
{
    std::vector<std::string> codes;
    const RefineKernel::LevelTreeProcessor::LevelNode* start = m_levelTree->getNodeByDataID(code);
    if (start == nullptr)
        return codes;
    std::vector<const RefineKernel::LevelTreeProcessor::LevelNode*> stack{start};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        // A node without a data ID adds no code, but its children are still visited.
        if (const char* id = m_levelTree->getDataIDByNode(node))
            codes.emplace_back(id);
        for (const auto* child : node->children)
            stack.push_back(child);
    }
    return codes;
}

// A code already in the set ends the call without a second walk through its subtree. A code that
// the tree does not hold adds nothing, so the tree has to be read before codes are added.
void DataLandUseProcessor::addWithDescendants(CodeSet& codes, const char* code)
{
    if (code == nullptr || *code == '\0' || codes.count(code) != 0)
        return;
    for (std::string& taken : codeWithDescendants(code))
        codes.insert(std::move(taken));
}

void DataLandUseProcessor::addUnMergeAttribute(const char* code)
{
    m_landUseKernel->addUnMergeAttribute(code);
    addWithDescendants(m_unMergeAttributes, code);
}

void DataLandUseProcessor::addNaturalAttribute(const char* code)
{
    m_landUseKernel->addNaturalAttribute(code);
    addWithDescendants(m_naturalAttributes, code);
}

void DataLandUseProcessor::addFirstLevelMergeAttribute(const char* code)
{
    m_landUseKernel->addFirstLevelMergeAttribute(code);
    // Stored alone, without its descendants, because mergeSameFirstClass compares it with codes
    // already cut to the first level.
    if (code != nullptr && *code != '\0')
        m_firstLevelMergeAttributes.insert(code);
}

// Gives the epsilon to the code and to everything below it, and returns false for an empty code or
// one the tree does not hold.
bool DataLandUseProcessor::addLevelAreaEpsilons(const char* code, double epsilon)
{
    m_landUseKernel->addLevelAreaEpsilons(code, epsilon);
    if (code == nullptr || *code == '\0')
        return false;
    const std::vector<std::string> codes = codeWithDescendants(code);
    if (codes.empty())
        return false;
    // An epsilon already stored for a code stays, so the order of calls counts: 200 for a child
    // and then 400 for its parent leaves the child at 200, while the reverse order leaves it at
    // 400.
    for (const std::string& taken : codes)
        m_levelAreaEpsilons.emplace(taken, epsilon);
    return true;
}

void DataLandUseProcessor::addSemanticProximity(const char* first, const char* second, double value)
{
    m_landUseKernel->addSemanticProximity(first, second, value);
    if (first != nullptr && *first != '\0' && second != nullptr && *second != '\0')
        m_semanticProximities.emplace(std::make_pair(std::string(first), std::string(second)), value);
}

// Here code is the class that swallows and neighbours are the codes it may take.
// mergeFirstNeighborLand looks the class up by first-level code, so any other kind of code would
// never be found.
void DataLandUseProcessor::addFirstMergeNeighborAttribute(const StoreCoreVectorT<const char*>& neighbours,
                                                          const char* code)
{
    // The kernel expects its own vector type, hence the copy. It receives the list unfiltered,
    // whereas null and empty entries are left out of the set kept here.
    Algorithm::AlgorithmVectorT<const char*> forKernel;
    for (const char* neighbour : neighbours)
        forKernel.push_back(neighbour);
    m_landUseKernel->addFirstMergeNeighborAttribute(forKernel, code);
    CodeSet codes;
    for (const char* neighbour : neighbours)
        if (neighbour != nullptr && *neighbour != '\0')
            codes.insert(neighbour);
    // A second call with the same class leaves the first set in place, since emplace does not
    // overwrite.
    if (code != nullptr && *code != '\0' && !codes.empty())
        m_firstMergeNeighborAttributes.emplace(code, std::move(codes));
}

void DataLandUseProcessor::addAreaRatioRange(const char* code, double value)
{
    m_landUseKernel->addAreaRatioRange(code, value);
}

void DataLandUseProcessor::setAreaRatioRange(double value) { m_landUseKernel->setAreaRatioRange(value); }
void DataLandUseProcessor::setBufferDistance(double value) { m_landUseKernel->setBufferDistance(value); }

// The style is a set of bits; mergeBySameCompressLevelFeature tests one of them to choose its
// route.
void DataLandUseProcessor::setMergeStyle(std::uint64_t style)
{
    m_landUseKernel->setMergeStyle(style);
    m_mergeStyle = style;
}

void DataLandUseProcessor::setFuzzyTolerance(double value)
{
    m_landUseKernel->setFuzzyTolerance(value);
    m_fuzzyTolerance = value;
}

void DataLandUseProcessor::setIntersectionEpsilon(double value)
{
    m_landUseKernel->setIntersectionEpsilon(value);
    m_intersectionEpsilon = value;
}

void DataLandUseProcessor::setRedundancyVertexTolerance(double value)
{
    m_landUseKernel->setRedundancyVertexTolerance(value);
    m_redundancyVertexTolerance = value;
}

bool DataLandUseProcessor::failRun(const std::string& reason) { return LastError::fail(kLandUseSubject, reason); }

// Gathers the failures that the setters could not report and names the first one found. The layers
// are tested first because the field index depends on them: a missing source layer would otherwise
// show up as a missing field.
bool DataLandUseProcessor::runReady()
{
    LastError::clear();
    if (m_srsLayer == nullptr)
        return failRun("no source layer was given");
    if (m_resLayer == nullptr)
        return failRun("no result layer was given");
    if (m_propertyFieldIndex < 0)
        return failRun("the property field was not found in the source layer");
    // Tested before the depth, so that a file that failed to read is reported with its own reason
    // and not as if none had been given.
    if (!m_treeRefusal.empty())
        return failRun(m_treeRefusal);
    if (m_levelTree->getTreeDepth() == 0)
        return failRun("no tree file was read");
    if (!m_filterRefusal.empty())
        return failRun(m_filterRefusal);
    return true;
}

bool DataLandUseProcessor::exportResultSingle(unsigned char mode)
{
    // Has to come first, as the steps below use the source layer and the tree without testing them
    // again.
    if (!runReady())
        return false;
    note("mode = " + std::to_string(mode) + ".");
    initialUnMergeAttributes();
    StoreCoreVectorT<int> fids = m_srsLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    note("--------------------exportResultSingle start--------------------------");
    return exportResultSingle(fids, mode);
}

// Loads the given features, runs the phases that the mode asks for and writes one kind of result.
// An empty list counts as success and writes nothing.
bool DataLandUseProcessor::exportResultSingle(StoreCoreVectorT<int>& fids, unsigned char mode)
{
    if (fids.empty())
        return true;
    note("--------------------initialize start--------------------------");
    initialize(fids, mode);
    // Neighbours serve only the merges, so the two modes that write features as loaded do without
    // them.
    if ((mode & (kModeWriteAll | kModeWriteUnknownCodes)) == 0)
        initializeNeighborInfo();
    note("--------------------initialize end--------------------------");
    runPhases(mode);
    DataOperatorFrame writes;
    writes.beginWrite(m_resLayer);
    // Tested first, so it wins when both write bits are set.
    if ((mode & kModeWriteAll) != 0)
        return writeFeatures(m_processFeatures);
    if ((mode & kModeWriteUnknownCodes) != 0) {
        // Only borrows the features; writeFeatures inserts clones and leaves these with their
        // owner.
        StoreCoreVectorT<Feature*> unknown;
        for (const auto& entry : m_featureByFID) {
            const auto code = m_codeByFID.find(entry.first);
            // A feature without a stored code is judged by the text in its own property field.
            const std::string text = code != m_codeByFID.end() ? code->second : propertyText(*entry.second);
            if (m_levelTree->getLevel(text.c_str()) < 0)
                unknown.push_back(entry.second);
        }
        // Finding no unknown code is a success, not a failed write.
        return unknown.empty() || writeFeatures(unknown);
    }
    return outPut(false);
}

// The bits are independent and are tested in a fixed order, so several phases can run in one call,
// each starting from the areas, codes and neighbours that the one before it left.
void DataLandUseProcessor::runPhases(unsigned char mode)
{
    if ((mode & kModeFirstNeighbour) != 0) {
        note("------------555555555 start-------------");
        mergeFirstNeighborLand();
        note("------------555555555 over-------------");
    } else if ((mode & kModeWriteUnknownCodes) == 0) {
        changeFeatureAttribute();
    }
    if ((mode & kModeSameCompressLevel) != 0) {
        note("------------111111111 start-------------");
        mergeBySameCompressLevelFeature();
        note("------------111111111 over-------------");
    }
    if ((mode & kModeSmallLandSecond) != 0)
        mergeSmallLandSecond();
    if ((mode & kModeSmallLandToNeighbour) != 0) {
        note("------------33333333------111-------------");
        // One known proximity pair is enough to choose the semantic variant; the plain one runs
        // only when there are none.
        if (!m_semanticProximities.empty())
            mergeSmallLandToNeighborSemantic();
        else
            mergeSmallLandToNeighbor();
        note("------------33333333------222-------------");
        // Absorbing a neighbour gives a polygon new neighbours, some perhaps of its own class, so
        // the class merges run again here even if the bit above has already run them.
        mergeSmallLandSecond();
        note("------------33333333------333-------------");
    }
    if ((mode & kModeSmallLandSplit) != 0) {
        note("------------444444444----------44444444444-------------");
        mergeSmallLandToNeighborSplit();
        note("------------444444444-----------4444444444411111111-------------");
        // Needed for the same reason: the pieces handed out by the split can bring polygons with
        // matching codes into contact.
        mergeBySameCompressLevelFeature();
        note("-----------444444444444------------4444444422222222-------------");
    }
}

// Inserts clones, because the originals still belong to the run's feature lists and are destroyed
// by clear.
bool DataLandUseProcessor::writeFeatures(StoreCoreVectorT<Feature*>& features)
{
    // Written as they stand, bound to the result layer and given new FIDs
    // there: the source FIDs could collide with those the layer hands out.
    StoreCoreVectorT<Feature*> copies;
    for (Feature* feature : features) {
        Feature* copy = feature->Clone();
        copy->SetFeatureSchema(m_resLayer->GetFeatureSchema());
        copy->SetFID(-1);
        copies.push_back(copy);
    }
    return insertOwned(copies);
}

} // namespace RefineOps
} // namespace Vel
