/*
 * Links pipe lines to one another over groups of nearby geometry and writes the link lines to the
 * result layers. process hands over to processRoad when the road bit is set; otherwise it loads
 * and groups the layers, builds sort keys from the name fields, runs the kernel group by group and
 * writes the collected links. The layers object owns the index and the groups, so loading and
 * grouping must come before the kernel is set up. The kernel is made on the first pipe run and
 * reused.
 */
#include <RefineOps/Building/DataPipeLinkBuilding/DataPipeLinkBuilding.h>

#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::LastError;

namespace {

const char* const kPipeLinkSubject = "pipe linking";

} // namespace

DataPipeLinkBuilding::DataPipeLinkBuilding() : m_semantics(OverlayOps::DataSemanticsContent::create()) {}

// Returns null if either the object or its semantics index cannot be made; destroy sets made to
// null. The other methods therefore use m_semantics without checking it.
DataPipeLinkBuilding* DataPipeLinkBuilding::create()
{
    DataPipeLinkBuilding* made = new (std::nothrow) DataPipeLinkBuilding();
    if (made != nullptr && made->m_semantics == nullptr)
        destroy(made);
    return made;
}

void DataPipeLinkBuilding::destroy(DataPipeLinkBuilding*& op)
{
    delete op;
    op = nullptr;
}

void DataPipeLinkBuilding::addNameFields(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    // The name is kept here too, because process resets the semantics index and has to give it the
    // names again.
    m_nameFields.emplace_back(name);
    m_semantics->addNameFields(name);
}

// Clears layers, names and working state, but leaves the distances, tolerances and link mode as
// they were set. The kernel may not exist yet, since it is first made during a run.
void DataPipeLinkBuilding::reset()
{
    m_layers.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
    if (m_topology != nullptr)
        m_topology->reset(false);
    m_semantics->reset();
    m_nameFields.clear();
}

bool DataPipeLinkBuilding::process()
{
    LastError::clear();
    // Tests one bit, so the road path is taken whatever other mode bits are set, and before the
    // pipe layers are checked.
    if ((m_linkMode & kLinkModeRoad) != 0)
        return processRoad();
    if (!m_layers.preProcess(kPipeLinkSubject, "pipe"))
        return false;
    // Searches the index that preProcess has just filled. Finding no group ends the run as a
    // failure, not as an empty result.
    if (!m_layers.group(m_bufferDistance))
        return LastError::fail(kPipeLinkSubject, "no parts overlap within the buffer distance");

    // The semantics index reads the pipe layers afresh each run.
    m_semantics->reset();
    for (const std::string& name : m_nameFields)
        m_semantics->addNameFields(name.c_str());
    for (StoreCore::DataStore* store : m_layers.lineLayers())
        m_semantics->addSrsDataStore(store);
    m_semantics->process();
    Algorithm::AlgorithmVectorT<int> layerIds;
    Algorithm::AlgorithmVectorT<int> featureIds;
    Algorithm::AlgorithmVectorT<unsigned long long> sortKeys;
    for (std::uint64_t k = 0; k < m_semantics->getFeatureCount(); ++k) {
        int layer = -1;
        int fid = -1;
        const char* content = nullptr;
        std::uint64_t sortIndex = 0;
        // The three lists run in parallel: entry n of each describes the same feature. A feature
        // that fails either call is left out of all three, so 5 features with one failure give
        // three lists of 4.
        if (m_semantics->getFeatureInfo(k, layer, fid, content)
            && m_semantics->cacFeatureSortContent(layer, fid, sortIndex)) {
            layerIds.push_back(layer);
            featureIds.push_back(fid);
            sortKeys.push_back(sortIndex);
        }
    }

    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::PipeLinkBuilding::create());
    if (m_kernel == nullptr)
        return LastError::fail(kPipeLinkSubject, "no memory for the pipe linker");
    // Set on every run because the kernel outlives a run and the values may have changed in
    // between.
    m_kernel->setBufferDistance(m_bufferDistance);
    m_kernel->setLinkAngleEpsilon(m_linkAngleEpsilon);
    m_kernel->setLinkLengthEpsilon(m_linkLengthEpsilon);
    m_kernel->setGeometryRTree(m_layers.index());
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_kernel->setArcInfoMap(layerIds, featureIds, sortKeys);
    m_kernel->setLinkMode(m_linkMode);

    std::vector<LinkBuildingLayers::LinkLine> links;
    // No state passes from one group to the next.
    m_layers.feedGroups(*m_kernel, [&links](RefineKernel::PipeLinkBuilding& kernel) {
        // The links have to be collected before clear empties the kernel for the next group.
        LinkBuildingLayers::keepLinks(kernel, links);
        kernel.clear();
    });
    // The collected links own their lines, so they can still be written after the kernel is reset.
    m_kernel->reset();
    return m_layers.write(links, kPipeLinkSubject);
}

} // namespace RefineOps
} // namespace Vel
