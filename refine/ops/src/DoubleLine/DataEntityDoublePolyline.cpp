/*
 * Splits the polygons of the source layers into polylines through one kernel object that is reused
 * for each polygon in turn. process() pairs sources with destinations, and processPair() streams
 * one source in blocks: visit collects the kernel's results for a feature and queues them, and
 * blockDone flushes the writers. A feature the kernel could not split completely is also queued
 * for the error layer when there is one. The setters forward straight to the kernel, so they have
 * to be called before process().
 */
#include <RefineOps/DoubleLine/DataEntityDoublePolyline.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <OverlayOps/operator/OperatorFrame.h>

#include <Geometries/Geometry.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <RefineKernel/DoubleLine/EntityDoublePolyline.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using RefineKernel::EntityDoublePolyline;
using StoreCore::DataStore;
using StoreCore::LastError;

DataEntityDoublePolyline* DataEntityDoublePolyline::create()
{
    return new DataEntityDoublePolyline();
}

// Takes the pointer by reference so that the caller's variable is null afterwards. A second call
// with the same variable then deletes null, which does nothing.
void DataEntityDoublePolyline::destroy(DataEntityDoublePolyline*& operation)
{
    delete operation;
    operation = nullptr;
}

DataEntityDoublePolyline::DataEntityDoublePolyline() : m_kernel(EntityDoublePolyline::create()) {}

DataEntityDoublePolyline::~DataEntityDoublePolyline()
{
    reset();
}

// The setters keep no copy in this class and check no range; the value goes to the kernel as
// given.
void DataEntityDoublePolyline::setTrustDistanceEpsilon(double value) { m_kernel->setTrustDistanceEpsilon(value); }
void DataEntityDoublePolyline::setDensityScale(double value) { m_kernel->setDensityScale(value); }
void DataEntityDoublePolyline::setDensityThreshold(double value) { m_kernel->setDensityThreshold(value); }
void DataEntityDoublePolyline::setCollinearAngleEpsilon(double value) { m_kernel->setCollinearAngleEpsilon(value); }
void DataEntityDoublePolyline::setRedundancyVertexEpsilon(double value) { m_kernel->setRedundancyVertexEpsilon(value); }
void DataEntityDoublePolyline::setConsiderDirectNeighbor(bool value) { m_kernel->setConsiderDirectNeighbor(value); }
void DataEntityDoublePolyline::setTinyAreaScale(double value) { m_kernel->setTinyAreaScale(value); }
void DataEntityDoublePolyline::addPairAngleEpsilon(double low, double high) { m_kernel->addPairAngleEpsilon(low, high); }
void DataEntityDoublePolyline::setClockwiseType(std::size_t value) { m_kernel->setClockwiseType(value); }
void DataEntityDoublePolyline::setIsSkeletonByFirstPoint(bool value) { m_kernel->setIsSkeletonByFirstPoint(value); }
void DataEntityDoublePolyline::setIsResultByFirstPoint(bool value) { m_kernel->setIsResultByFirstPoint(value); }
void DataEntityDoublePolyline::setModeStyle(unsigned char value) { m_kernel->setModeStyle(value); }
void DataEntityDoublePolyline::setMaxWidth(double value) { m_kernel->setMaxWidth(value); }
void DataEntityDoublePolyline::setSkeletonLineLengthRate(double value) { m_kernel->setSkeletonLineLengthRate(value); }

// Touches the kernel alone. The source, destination and error lists keep their layers.
void DataEntityDoublePolyline::reset()
{
    m_kernel->reset();
}

bool DataEntityDoublePolyline::process()
{
    if (m_sources.empty())
        return LastError::fail("double polylines from polygons", "no source layer");
    if (m_destinations.empty())
        return LastError::fail("double polylines from polygons", "no destination layer");
    bool ok = true;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // A negative index means that this source has no destination; the source is then skipped
        // and the result stays as it was.
        const int paired =
            pairedResultIndex(LayerPairing::limited, i, m_sources.size(), m_destinations.size());
        if (paired < 0)
            continue;
        // The error layer goes by the destination's index, not the source's. With one error layer,
        // a source paired with destination 1 gets none, because 1 < 1 is false.
        DataStore* error = static_cast<std::size_t>(paired) < m_errors.size() ? m_errors[paired] : nullptr;
        if (m_sources[i] == nullptr || m_destinations[paired] == nullptr)
            continue;
        // The call stands left of && so that it still runs once ok is false. The other order would
        // skip every pair after the first failure.
        ok = processPair(m_sources[i], m_destinations[paired], error) && ok;
    }
    return ok;
}

bool DataEntityDoublePolyline::processPair(DataStore* source, DataStore* destination, DataStore* error)
{
    OverlayOps::ResultWriter written(destination);
    std::unique_ptr<OverlayOps::ResultWriter> failed(error != nullptr ? new OverlayOps::ResultWriter(error) : nullptr);
    // Splits one polygon into the collected results; false when the kernel
    // could not.
    const auto split = [this](const Geometries::Polygon* polygon, EntityDoublePolyline::GeometryList& out) {
        // The kernel is shared by all polygons, so it is cleared before each one and again
        // afterwards. The second reset matters because the polygon belongs to the feature being
        // visited and must not stay behind in the kernel.
        m_kernel->reset();
        m_kernel->setPolygon(polygon);
        const bool done = m_kernel->process();
        if (done) {
            EntityDoublePolyline::GeometryList results;
            m_kernel->getResultDoublePolyline(results);
            // Copies are taken before the reset below, so out holds geometries of its own that do
            // not depend on the kernel's state.
            for (const Geometry* result : results)
                if (result != nullptr)
                    out.push_back(result->clone());
        }
        m_kernel->reset();
        return done;
    };
    const auto visit = [&](int, StoreCore::Feature& feature) {
        const Geometry* geometry = feature.GetGeometry();
        EntityDoublePolyline::GeometryList results;
        // Turns false when any part fails. For a multipolygon of three members whose second one
        // fails, the polylines of the first and third are written and the feature goes to the
        // error layer once.
        bool whole = true;
        if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
            whole = split(static_cast<const Geometries::Polygon*>(geometry), results);
        } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* members = static_cast<const Geometries::MultiPolygon*>(geometry);
            for (std::uint64_t m = 0; m < members->getCount(); ++m) {
                const auto* member = dynamic_cast<const Geometries::Polygon*>(members->getGeometry(m));
                if (member == nullptr || !split(member, results))
                    whole = false;
            }
        } else {
            // Other geometry types are passed over: nothing is written, and the feature does not
            // count as failed.
            return true;
        }
        // The members that did split are written even when another failed.
        for (Geometry* result : results)
            written.add(feature, result);
        if (!whole && failed != nullptr)
            failed->add(feature);
        return true;
    };
    const auto blockDone = [&]() {
        // The destination's result is kept first, so the error layer is flushed even when the
        // destination failed, and either failure makes the block fail.
        const bool ok = written.flush();
        return (failed == nullptr || failed->flush()) && ok;
    };
    return OverlayOps::readBlocks(source, nullptr, visit, blockDone);
}

} // namespace RefineOps
} // namespace Vel
