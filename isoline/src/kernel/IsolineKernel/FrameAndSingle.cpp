// The frame step and the single-part step.

#include <IsolineKernel/kernel/IsolineKernel.h>

#include "LayerOutput.h"

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <StoreCore/Feature.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>

#include <memory>

namespace Vel {
namespace IsolineKernel {

using Geometries::GeometryFactory;
using Geometries::Point;

// Appends the four sides of the layer's extent as separate two-point lines, running bottom, right,
// top, left. The connection step takes the last four features read as the frame, so nothing may be
// added to the layer between the two steps.
bool IsolineKernel::insertFrame(StoreCore::DataStore* store)
{
    if (store == nullptr)
        return fail("", "no layer given to the frame step");
    m_lastError.clear();
    // Read before the first insert, so all sides come from the extent of the contours alone.
    const Geometries::Envelope extent = store->GetExtent(false);
    const Point c0(extent.getMinX(), extent.getMinY()), c1(extent.getMaxX(), extent.getMinY());
    const Point c2(extent.getMaxX(), extent.getMaxY()), c3(extent.getMinX(), extent.getMaxY());
    const Point sides[4][2] = {{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}};
    StoreCore::Feature feature(-1, "", store->GetFeatureSchema());
    bool written = true;
    for (const auto& side : sides) {
        Geometries::GeoVectorT<Point> points;
        points.push_back(side[0]);
        points.push_back(side[1]);
        feature.SetFID(-1);
        feature.SetGeometry(GeometryFactory::createLineString(points), true);
        // The insert stands left of the && so that it runs even after an earlier side failed; the
        // failure is reported once all four were tried.
        written = store->InsertFeature(&feature) >= 0 && written;
    }
    store->ResetReading();
    if (!written)
        return fail(store->GetLayerName() != nullptr ? store->GetLayerName() : "", "a frame side was not written");
    return true;
}

// Writes every line part of every feature as a feature of its own, so a geometry that splits into
// three parts gives three output features. The output is built at a staged path and committed only
// when all inserts succeeded.
bool IsolineKernel::singleContours(StoreCore::DataStore* store, const char* path)
{
    std::string output, reason;
    if (!normalizeLayerPath(path, output, reason))
        return fail(output, reason);
    if (store == nullptr)
        return fail(output, "no input layer given to the single-part step");
    m_lastError.clear();
    OutputLayer target;
    if (!target.stage(output, reason))
        return fail(output, reason);
    target.adopt(createLayerStoreLike(target.stagedPath(), store));
    if (target.get() == nullptr)
        return fail(output, "cannot be created");

    clearFilters(store);
    bool written = true;
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        Geometries::GeoVectorT<Geometries::LineString*> parts = Contour_Algorithm::singleTheContours(feature->GetGeometry());
        for (Geometries::LineString* part : parts) {
            // The part is copied into the output and still belongs to this loop, which therefore
            // destroys it right afterwards.
            written = insertFeatureCopy(target.get(), feature, part) >= 0 && written;
            GeometryFactory::destoryGeometry(part);
        }
        // The feature must outlive its parts' inserts, since each of them is given it as the
        // source.
        StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    if (!written)
        return fail(output, "a feature was not written");
    if (!target.commit(reason))
        return fail(output, reason);
    return true;
}

} // namespace IsolineKernel
} // namespace Vel
