/*
 * Splits the polygons of each origin layer into wide and thin parts and writes them to the layers
 * at the same position. The layer lists live in m_layers and the geometry work in m_kernel, to
 * which the setters pass their values directly. For every polygon, process hands it to the kernel,
 * splits it, writes both parts and resets the kernel, and the first failure ends the run.
 */
#include <RefineOps/PolygonSplit/PolygonWidthSpliter.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <CartoKernel/split/PolygonWidthSplit.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

PolygonWidthSpliter* PolygonWidthSpliter::create()
{
    auto* op = new (std::nothrow) PolygonWidthSpliter();
    // An object without its kernel is never handed out, because reset, the setters and process use
    // m_kernel without a null check.
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void PolygonWidthSpliter::destroy(PolygonWidthSpliter*& op)
{
    delete op;
    // Nulling the caller's pointer makes a second destroy harmless, since deleting null does
    // nothing.
    op = nullptr;
}

PolygonWidthSpliter::PolygonWidthSpliter() : m_kernel(CartoKernel::PolygonWidthSplit::create()) {}

PolygonWidthSpliter::~PolygonWidthSpliter() = default;

void PolygonWidthSpliter::reset()
{
    m_layers.clear();
    m_kernel->reset();
}

void PolygonWidthSpliter::setWidthEpsilon(double value) { m_kernel->setWidthEpsilon(value); }
void PolygonWidthSpliter::setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
void PolygonWidthSpliter::setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
void PolygonWidthSpliter::setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }
void PolygonWidthSpliter::setFilterLengthScale(double value) { m_kernel->setFilterLengthScale(value); }
void PolygonWidthSpliter::setFilterAreaScale(double value) { m_kernel->setFilterAreaScale(value); }
void PolygonWidthSpliter::setSharpAngleEpsilon(double value) { m_kernel->setSharpAngleEpsilon(value); }
void PolygonWidthSpliter::setSharpAngleDistanceScale(double value) { m_kernel->setSharpAngleDistanceScale(value); }
void PolygonWidthSpliter::setTesselationMode(bool value) { m_kernel->setTesselationMode(value); }

bool PolygonWidthSpliter::process()
{
    LastError::clear();
    const int n = m_layers.processCount();
    if (n < 0)
        return false;
    for (int i = 0; i < n; ++i) {
        DataStore* origin = m_layers.origins()[static_cast<std::size_t>(i)];
        DataStore* wide = m_layers.wideAt(static_cast<std::size_t>(i));
        DataStore* thin = m_layers.thinAt(static_cast<std::size_t>(i));
        // The frame lives for one position: it ends before the next origin starts, and also on the
        // early return below.
        DataOperatorFrame writes;
        writes.beginWrite(wide);
        writes.beginWrite(thin);
        const bool ok = PolygonSplitLayers::forEachPolygon(
            origin, m_layers.selectionOf(origin), static_cast<std::size_t>(i),
            [&](int, const Feature& feature, const Geometries::Polygon& polygon) {
                m_kernel->setSourcePolygon(&polygon);
                m_kernel->split();
                // A null part or a null layer counts as written. When writing the wide part fails,
                // the thin part is not tried.
                const bool written = PolygonSplitLayers::writeParts(feature, m_kernel->getWidePart(), wide)
                                     && PolygonSplitLayers::writeParts(feature, m_kernel->getThinPart(), thin);
                // The reset has to follow both writes, which read the parts from the kernel's
                // results. It also runs after a failed write, so the polygon is not left set in
                // the kernel.
                m_kernel->reset();
                return written;
            });
        if (!ok)
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
