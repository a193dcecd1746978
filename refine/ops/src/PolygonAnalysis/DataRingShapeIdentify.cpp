/*
 * Sorts the polygons of the source layers by the shape class a kernel finds for their exterior
 * ring. process() walks the sources by index and pairs source i with output i, other-output i and,
 * where there is one, skeleton layer i. A polygon whose class is in m_outputTypes is copied to the
 * output layer, and the rest go to the other-output layer. Copies wait in lists between the two
 * callbacks given to the block reader: one fills the lists, the other writes them. The kernel is a
 * single shared object, reset before every ring.
 */
#include <RefineOps/PolygonAnalysis/DataRingShapeIdentify.h>

#include "PolygonAnalysisShared.h"

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Geometry.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

DataRingShapeIdentify* DataRingShapeIdentify::create()
{
    // The constructor cannot report a kernel that came back null, so the check is made here and
    // the half-built object is dropped. The setters, reset() and process() use m_kernel unchecked
    // and rely on this.
    auto* op = new (std::nothrow) DataRingShapeIdentify();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataRingShapeIdentify::destroy(DataRingShapeIdentify*& op)
{
    delete op;
    // Nulling the caller's pointer makes a second destroy() on it harmless, since deleting null
    // does nothing.
    op = nullptr;
}

DataRingShapeIdentify::DataRingShapeIdentify() : m_kernel(RefineKernel::RingShapeIdentify::create()) {}

DataRingShapeIdentify::~DataRingShapeIdentify() = default;

// The setters pass their value straight to the kernel. No copy is kept and no range is checked
// here.
void DataRingShapeIdentify::setDensityScale(double value) { m_kernel->setDensityScale(value); }
void DataRingShapeIdentify::setDensityThreshold(double value) { m_kernel->setDensityThreshold(value); }
void DataRingShapeIdentify::setCollinearAngleEpsilon(double value) { m_kernel->setCollinearAngleEpsilon(value); }
void DataRingShapeIdentify::setRedundancyVertexEpsilon(double value) { m_kernel->setRedundancyVertexEpsilon(value); }
void DataRingShapeIdentify::setCrossLength(double value) { m_kernel->setCrossLength(value); }
void DataRingShapeIdentify::setTShapeLength(double value) { m_kernel->setTShapeLength(value); }
void DataRingShapeIdentify::setEndTShapeScale(double value) { m_kernel->setEndTShapeScale(value); }
void DataRingShapeIdentify::setTipAngle(double value) { m_kernel->setTipAngle(value); }
void DataRingShapeIdentify::setLinkDoubleTShapeScale(double value) { m_kernel->setLinkDoubleTShapeScale(value); }
void DataRingShapeIdentify::setLinkTCrossShapeScale(double value) { m_kernel->setLinkTCrossShapeScale(value); }
void DataRingShapeIdentify::setSmallCrossLength(double value) { m_kernel->setSmallCrossLength(value); }
void DataRingShapeIdentify::setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
void DataRingShapeIdentify::setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
void DataRingShapeIdentify::setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }
void DataRingShapeIdentify::setRadiusRatioEpsilon(double value) { m_kernel->setRadiusRatioEpsilon(value); }
void DataRingShapeIdentify::setRectangleRatio(double value) { m_kernel->setRectangleRatio(value); }
void DataRingShapeIdentify::setAngleEpsilon(double value) { m_kernel->setAngleEpsilon(value); }

// The lists hold plain pointers, so the layers themselves are not destroyed. m_modeStyle is not
// touched and stays in force for the next run.
void DataRingShapeIdentify::reset()
{
    m_outputTypes.clear();
    m_sources.clear();
    m_outputs.clear();
    m_others.clear();
    m_skeletons.clear();
    m_kernel->reset();
}

bool DataRingShapeIdentify::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("ring shapes", "no source layer was given");
    // Skeleton layers alone are not enough for a run; one of the two polygon outputs has to be
    // given.
    if (m_outputs.empty() && m_others.empty())
        return LastError::fail("ring shapes", "no output or other-output layer was given");
    // An empty list means that output is not wanted; a filled one must match the sources one to
    // one. With 3 sources, 3 outputs and no others pass, while 2 outputs fail.
    for (const StoreCoreVectorT<DataStore*>* list : {&m_outputs, &m_others})
        if (!list->empty() && list->size() != m_sources.size())
            return LastError::fail("ring shapes", std::to_string(m_sources.size()) + " source layers but "
                                                      + std::to_string(list->size()) + " layers of one output");
    const bool buildsSkeleton = (m_modeStyle & RefineKernel::RingShapeIdentify::kNoSkeleton) == 0;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        // A null source is passed over without moving the pairing: source 2 still writes to target
        // 2.
        if (source == nullptr)
            continue;
        // Set for each source, because layers of one run may differ in being geographic.
        m_kernel->setGeographic(StoreTools::DataStoreSetup::isDataStoreGeographic(source));
        DataStore* selectedTarget = m_outputs.empty() ? nullptr : m_outputs[i];
        DataStore* otherTarget = m_others.empty() ? nullptr : m_others[i];
        // Skeleton layers may be fewer than the sources; sources past the end of the list get
        // none.
        DataStore* skeletonTarget = i < m_skeletons.size() ? m_skeletons[i] : nullptr;
        DataOperatorFrame writes;
        writes.beginWrite(selectedTarget);
        writes.beginWrite(otherTarget);
        writes.beginWrite(skeletonTarget);
        StoreCoreVectorT<Feature*> selected;
        StoreCoreVectorT<Feature*> others;
        StoreCoreVectorT<Feature*> skeletons;
        // Features of a target that is not given are released unwritten.
        const auto flush = [](DataStore* target, StoreCoreVectorT<Feature*>& list) {
            if (target != nullptr)
                return insertAndRelease(target, list);
            for (Feature* feature : list)
                Feature::DestroyFeature(feature);
            // Emptied so that a later flush does not release the same features again.
            list.clear();
            return true;
        };
        const bool ok = OverlayOps::readBlocks(
            source, nullptr,
            [&](int, Feature& feature) {
                // Each part is classified by itself, so a feature with two polygons can end up
                // with one in each target, both carrying its fields.
                for (const Geometries::Polygon* polygon : PolygonAnalysisShared::polygonsOf(feature.GetGeometry())) {
                    if (polygon->getExteriorRing() == nullptr)
                        continue;
                    m_kernel->reset();
                    m_kernel->setLinearRing(polygon->getExteriorRing());
                    // Only the exterior ring decides the class. Holes are not looked at, but they
                    // stay in the polygon cloned below.
                    const char shapeClass = m_kernel->identify(m_modeStyle);
                    // The skeleton is taken whatever the class is, even if the polygon itself has
                    // no target. It has to be cloned now, because the next ring resets the kernel
                    // while this feature still waits in its list.
                    if (buildsSkeleton && skeletonTarget != nullptr && m_kernel->getSkeletonLines() != nullptr) {
                        Feature* lines = outputCopyOf(feature, skeletonTarget);
                        lines->SetGeometry(m_kernel->getSkeletonLines()->clone(), true);
                        skeletons.push_back(lines);
                    }
                    // If m_outputTypes holds only 'A', a ring identified as 'A' goes to
                    // selectedTarget and one identified as 'B' to otherTarget. An empty set sends
                    // everything to otherTarget.
                    const bool chosen = m_outputTypes.count(shapeClass) != 0;
                    DataStore* target = chosen ? selectedTarget : otherTarget;
                    if (target == nullptr)
                        continue;
                    Feature* copy = outputCopyOf(feature, target);
                    copy->SetGeometry(polygon->clone(), true);
                    (chosen ? selected : others).push_back(copy);
                }
                return true;
            },
            [&]() {
                // All three lists are flushed before the results are combined. Chaining the calls
                // with && would skip the later lists after a first failure.
                const bool a = flush(selectedTarget, selected);
                const bool b = flush(otherTarget, others);
                const bool c = flush(skeletonTarget, skeletons);
                return a && b && c;
            });
        // Done before the check of ok, so the kernel is reset on success and failure alike.
        m_kernel->reset();
        if (!ok) {
            LastError::addContext("ring shapes of source layer " + std::to_string(i));
            // Copies that were gathered but not yet written are destroyed here, since a null
            // target makes flush release them. Source layers finished earlier are not undone.
            for (StoreCoreVectorT<Feature*>* list : {&selected, &others, &skeletons})
                flush(nullptr, *list);
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
