/*
 * Collects the layers, name fields and settings of a river direction job, builds the shared arc
 * topology and writes the turned arcs back to the result layers. process picks one of three runs
 * from the mode bits. The runs that work on arcs call buildTopology first, then buildEntities,
 * then rebuildFromArcs, because the last two read m_topology without testing it. That pointer is
 * borrowed from m_check, which is why reset clears it together with the check.
 */
#include <CartoOps/river/DataDirectionNormalize.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr const char* kDirectionNormalize = "river direction normalisation";
// Self-intersections, arc intersections, redundant vertices, node fitting,
// duplicate arcs and pseudo nodes.
constexpr std::uint64_t kDirectionProcessType = 63;
// Pseudo nodes join only arcs of equal layer id, name id and id.
constexpr unsigned char kDirectionLinkArcStyle = 7;

struct DirectionFilterRelease {
    void operator()(RefineKernel::TopologyArcFilter* filter) const { RefineKernel::TopologyArcFilter::destroy(filter); }
};

} // namespace

void DataDirectionNormalize::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

DataDirectionNormalize::DataDirectionNormalize() : m_check(OverlayOps::DataSpatialCheck::create()) {}

DataDirectionNormalize::~DataDirectionNormalize() = default;

DataDirectionNormalize* DataDirectionNormalize::create()
{
    DataDirectionNormalize* op = new (std::nothrow) DataDirectionNormalize();
    // The other members use m_check without a test, so an object whose check could not be created
    // is not handed out; the caller gets null, as when the allocation itself fails.
    if (op != nullptr && !op->m_check) {
        delete op;
        return nullptr;
    }
    return op;
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void DataDirectionNormalize::destroy(DataDirectionNormalize*& op)
{
    if (op != nullptr)
        op->reset();
    delete op;
    op = nullptr;
}

void DataDirectionNormalize::addSrcLineDataStore(DataStore* store)
{
    // The lists hold plain pointers that are not deleted here, so the stores must outlive the
    // runs. The order of the calls matters, because sources and results are matched by their
    // position. Null stores are dropped and take up no position.
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataDirectionNormalize::addResLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataDirectionNormalize::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_restricts.push_back(store);
}

void DataDirectionNormalize::addNameFields(const char* name)
{
    if (name == nullptr || *name == '\0')
        return;
    m_nameFields.push_back(name);
    m_check->addNameFields(name);
}

void DataDirectionNormalize::setImportTopoConnectionString(const char* text)
{
    m_check->setImportTopoConnectionString(text);
}

void DataDirectionNormalize::setExportTopoConnectionString(const char* text)
{
    m_check->setExportTopoConnectionString(text);
}

void DataDirectionNormalize::reset()
{
    // Only layers, name fields and topology state are dropped. Process mode, tolerances, buffer
    // width and flag field keep their values for the next job.
    m_sources.clear();
    m_results.clear();
    m_restricts.clear();
    m_nameFields.clear();
    m_check->reset(true);
    m_topology = nullptr;
}

bool DataDirectionNormalize::buildTopology(bool withRestrict)
{
    // A topology that the check already holds is taken over as it stands; the layers, the
    // tolerances and withRestrict are then not passed on by this call.
    if (m_check->getTopology() != nullptr) {
        m_topology = m_check->getTopology();
        return true;
    }
    // Sources go in before restrict layers, and restrictNormalizeRiver relies on it: it takes each
    // arc whose layer id is at least the number of sources as a restriction arc.
    for (DataStore* store : m_sources)
        m_check->addOriginDataStore(store);
    if (withRestrict)
        for (DataStore* store : m_restricts)
            m_check->addOriginDataStore(store);
    m_check->setFuzzyTolerance(m_fuzzyTolerance);
    m_check->setIntersectionEpsilon(m_intersectionEpsilon);
    m_check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_check->setTopoProcessType(kDirectionProcessType);
    m_check->setMemeoryLinkFIDs(true);
    m_check->setLinkArcStyle(kDirectionLinkArcStyle);
    m_check->setDistinguishLayerIDOfNameID(false);
    m_check->setVoidNameIDNegativeOne(true);
    // The topology is built from the layers only when no import succeeds. Success is judged
    // afterwards by the topology pointer, not by a return value of the build.
    if (!m_check->importTopology())
        m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    m_topology = m_check->getTopology();
    if (m_topology == nullptr)
        return LastError::fail(kDirectionNormalize, "the topology of the river layers cannot be built");
    return true;
}

bool DataDirectionNormalize::process()
{
    // The bits are tested in this order, so the feature run wins when several are set, and the
    // axis run is what remains when none of the three is.
    if ((m_processMode & kModeByFeatures) != 0)
        return dirLineNormalizeRiver();
    if ((m_processMode & (kModeByArcs | kModeByArcsKeepAgreeing)) != 0)
        return dirLineNormalizeRiver2();
    return restrictNormalizeRiver();
}

DataDirectionNormalize::Entities DataDirectionNormalize::buildEntities() const
{
    Entities entities;
    std::unique_ptr<RefineKernel::TopologyArcFilter, DirectionFilterRelease> filter(
        RefineKernel::TopologyArcFilter::create());
    filter->setIdentityWithNameID(true);
    filter->setIdentityWithNameIDRefLayerID(true);
    filter->addTopoArc(m_topology->getTopoArcs());
    filter->buildEntityArcInfo();
    for (std::uint64_t i = 0; i < filter->getEntityCount(); ++i) {
        int nameId = -1;
        int layerId = -1;
        RefineKernel::TopologyArcFilter::TopoArcVector arcs;
        filter->getEntityInfo(i, nameId, layerId, arcs);
        // The first entity reported for a name id is kept, and later ones with the same id are
        // passed over, so the map gives one arc list per river name.
        if (entities.count(nameId) != 0)
            continue;
        std::vector<Algorithm::TopoArc*>& kept = entities[nameId];
        for (Algorithm::TopoArc* arc : arcs)
            if (arc != nullptr)
                kept.push_back(arc);
    }
    return entities;
}

bool DataDirectionNormalize::rebuildFromArcs(bool withFlags,
    const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& flagged)
{
    if (*m_check->getExportTopoConnectionString() != '\0')
        m_check->exportTopology(false, false);
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(m_check->getOriginDataStores());
    builder.setResultLayers(m_results);
    builder.setRestuctEntity(true);
    if (withFlags && !m_flagField.empty()) {
        builder.setFlagField(m_flagField.c_str());
        builder.setFlagValue("1");
        builder.setFlagArcs(flagged);
    }
    builder.setTopology(m_topology);
    // The old error is cleared so that the text read after a failed write comes from this write
    // and not from an earlier step.
    LastError::clear();
    const bool written = builder.restructGeometry();
    // The list is taken back from the builder before the outcome is tested, so m_results follows
    // the builder after a failure too.
    m_results = builder.getResultLayers();
    if (!written)
        return LastError::fail(kDirectionNormalize,
            LastError::has() ? LastError::text() : std::string("the oriented layers were not written"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
