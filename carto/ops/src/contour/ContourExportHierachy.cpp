/*
 * Finds extremum contours in the topology of the source layers and writes three groups of arcs to
 * three sets of result layers. Source layers come first, then buildTopology, process and
 * exportResultData in that order. The checker m_check owns the way from layers to topology, and
 * process hands its topology to m_extremum, whose lists the export reads. Tolerances and result
 * layers can be set at any time before the step that uses them.
 */
#include <CartoOps/contour/ContourExportHierachy.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <IsolineKernel/extremum/ContourExtremum.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr const char* kHierachyOperation = "extremum contour export";

} // namespace

void ContourExportHierachy::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void ContourExportHierachy::ExtremumRelease::operator()(IsolineKernel::ContourExtremum* extremum) const
{
    IsolineKernel::ContourExtremum::dispose(extremum);
}

ContourExportHierachy* ContourExportHierachy::create()
{
    return new (std::nothrow) ContourExportHierachy();
}

void ContourExportHierachy::destroy(ContourExportHierachy*& exporter)
{
    delete exporter;
    exporter = nullptr;
}

// The extremum finder exists from the start, but the checker is made only by the first source
// layer. A null m_check therefore means that no source was added.
ContourExportHierachy::ContourExportHierachy() : m_extremum(IsolineKernel::ContourExtremum::create()) {}

ContourExportHierachy::~ContourExportHierachy() = default;

ContourExportHierachy* ContourExportHierachy::clone() const
{
    // The new exporter starts empty: no layers, tolerances or topology are carried over.
    return create();
}

void ContourExportHierachy::dispose()
{
    // The object must have come from new and must not be touched afterwards. Unlike destroy, this
    // cannot clear the caller's pointer.
    delete this;
}

void ContourExportHierachy::addSourceLayer(StoreCore::DataStore* layer)
{
    if (m_check == nullptr) {
        m_check.reset(OverlayOps::DataSpatialCheck::create());
        // Tolerances set before the first layer had no checker to go to, so they are handed over
        // now.
        applyTolerances();
    }
    m_check->addOriginDataStore(layer);
}

// Layers for group 0, the arcs from getExtrStrokeResult. Null layers are dropped here, so the
// export need not test for them.
void ContourExportHierachy::addResultLayer0(StoreCore::DataStore* layer)
{
    if (layer != nullptr)
        m_results[0].push_back(layer);
}

// Layers for group 1, the arcs from getSimplStrokeResult.
void ContourExportHierachy::addResultLayer1(StoreCore::DataStore* layer)
{
    if (layer != nullptr)
        m_results[1].push_back(layer);
}

// Layers for group 2, the arcs from getboundaryStrokeResult.
void ContourExportHierachy::addResultLayer2(StoreCore::DataStore* layer)
{
    if (layer != nullptr)
        m_results[2].push_back(layer);
}

void ContourExportHierachy::setFuzzyTolerance(double value)
{
    m_fuzzyTolerance = value;
    // The flag records that a value was given, even 0; without it the checker keeps its own
    // default.
    m_hasFuzzyTolerance = true;
    applyTolerances();
}

void ContourExportHierachy::setIntersectionEpsilon(double value)
{
    m_intersectionEpsilon = value;
    m_hasIntersectionEpsilon = true;
    applyTolerances();
}

void ContourExportHierachy::setRedundancyVertexTolerance(double value)
{
    m_redundancyVertexTolerance = value;
    m_hasRedundancyVertexTolerance = true;
    applyTolerances();
}

// Called by every tolerance setter and on creation of the checker, so the order of those calls
// does not matter.
void ContourExportHierachy::applyTolerances()
{
    if (m_check == nullptr)
        return;
    if (m_hasFuzzyTolerance)
        m_check->setFuzzyTolerance(m_fuzzyTolerance);
    if (m_hasIntersectionEpsilon)
        m_check->setIntersectionEpsilon(m_intersectionEpsilon);
    if (m_hasRedundancyVertexTolerance)
        m_check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
}

bool ContourExportHierachy::buildTopology()
{
    if (m_check == nullptr)
        return StoreCore::LastError::fail(kHierachyOperation, "no source layer added");
    // These options reach the checker only here, so a later change takes effect with the next
    // buildTopology.
    m_check->setMemeoryLinkFIDs(m_memoryLinkFids);
    m_check->setLinkArcStyle(m_linkArcStyle);
    m_check->setTopoProcessType(m_topoProcessType);
    if (!m_check->buildTopology(nullptr, false)) {
        StoreCore::LastError::setIfNone(kHierachyOperation, "a source layer could not be read");
        return false;
    }
    return true;
}

void ContourExportHierachy::process()
{
    // Without a built topology nothing is searched and nothing is reported.
    if (m_check == nullptr || m_check->getTopology() == nullptr)
        return;
    m_extremum->setTopology(m_check->getTopology());
    m_extremum->getExtremumContour();
}

bool ContourExportHierachy::exportResultData()
{
    if (m_check == nullptr)
        return StoreCore::LastError::fail(kHierachyOperation, "no source layer added");
    using ArcList = IsolineKernel::ContourExtremum::ArcList;
    // The order must match the index of m_results. The lists are owned here and freed on return,
    // so the builder may use them only within this call.
    const std::unique_ptr<ArcList> groups[3] = {std::unique_ptr<ArcList>(m_extremum->getExtrStrokeResult()),
        std::unique_ptr<ArcList>(m_extremum->getSimplStrokeResult()),
        std::unique_ptr<ArcList>(m_extremum->getboundaryStrokeResult())};
    OverlayOps::TopologyArcBuilder builder;
    bool written = true;
    for (int group = 0; group < 3; ++group) {
        // One builder serves all groups and is reset so that the layers and arcs of the previous
        // group do not linger.
        builder.reset();
        builder.setSourceLayers(m_check->getOriginDataStores());
        builder.setResultLayers(m_results[group]);
        // Stands in for a missing list, because a null group cannot be dereferenced.
        const ArcList none;
        builder.setProcessedArcs(groups[group] != nullptr ? *groups[group] : none,
            Geometries::GeoVectorT<Geometries::Geometry*>(), true);
        builder.setRestuctEntity(true);
        // A group without arcs or without result layers writes nothing; the
        // builder answers false for it, which is no failure here.
        const bool wanted = groups[group] != nullptr && !groups[group]->empty() && !m_results[group].empty();
        // The builder runs first in the condition so that it is called for every group, wanted or
        // not.
        if (!builder.restructGeometry() && wanted) {
            StoreCore::LastError::setIfNone(kHierachyOperation,
                "group " + std::to_string(group) + " could not be written");
            // The remaining groups are still written; the failure shows only in the final answer.
            written = false;
        }
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
