#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include "DelaunayStoreFrame.h"
#include "InteriorPointMethods.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

namespace Vel {
namespace OverlayOps {

using Geometries::GeometryFactory;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

// Writes the polygon's point, if the method finds one, through the carrier
// (found first: the carrier may hold the polygon).
bool writeInteriorPoint(const Polygon* polygon, bool geographic, InteriorPointMethods::Method method,
                        Feature* carrier, DelaunayStoreFrame::ResultWriter& writer)
{
    Point point;
    if (!InteriorPointMethods::polygonPoint(polygon, geographic, method, point))
        return true;
    return writer.write(carrier, GeometryFactory::createPoint(point), true);
}

bool runInteriorPoints(const char* operation, DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                       DataStore* output, InteriorPointMethods::Method method)
{
    const bool geographic = input != nullptr && DataStoreSetup::isDataStoreGeographic(input);
    // Measuring the extent may save it, which opens a write on the input's
    // database; ResetReading ends it, so that an output in the same
    // database is not kept waiting for it.
    if (input != nullptr)
        input->ResetReading();
    const DelaunayStoreFrame::LayerRule rule = {Geometries::GeometryType_Polygon, Geometries::GeometryType_Point,
                                                false};
    return DelaunayStoreFrame::run(
        operation, input, fids, output, rule,
        [geographic, method](Feature* feature, DelaunayStoreFrame::ResultWriter& writer) {
            const Geometries::Geometry* geometry = feature->GetGeometry();
            switch (geometry->getGeometryType()) {
            case Geometries::GeometryType_Polygon:
                // The point is found before it replaces the polygon in the
                // feature.
                return writeInteriorPoint(static_cast<const Polygon*>(geometry), geographic, method, feature, writer);
            case Geometries::GeometryType_MultiPolygon: {
                // A copy carries the points, so that the members stay read.
                const Geometries::MultiPolygon* members = static_cast<const Geometries::MultiPolygon*>(geometry);
                DelaunayStoreFrame::FeaturePtr carrier(feature->Clone());
                for (std::size_t i = 0; i < members->getCount(); ++i) {
                    const Polygon* member = members->getPolygon(i);
                    if (member != nullptr && !writeInteriorPoint(member, geographic, method, carrier.get(), writer))
                        return false;
                }
                return true;
            }
            default:
                return true;
            }
        });
}

} // namespace

bool DataDelaunayTopo::extractPolyInteriorPoint(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                DataStore* output)
{
    return runInteriorPoints("extractPolyInteriorPoint", input, fids, output, InteriorPointMethods::Method_Extractor);
}

bool DataDelaunayTopo::extractPolyInteriorPoint2(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                 DataStore* output)
{
    return runInteriorPoints("extractPolyInteriorPoint2", input, fids, output,
                             InteriorPointMethods::Method_BranchNodes);
}

bool DataDelaunayTopo::extractPolyInteriorPoint3(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                 DataStore* output)
{
    return runInteriorPoints("extractPolyInteriorPoint3", input, fids, output,
                             InteriorPointMethods::Method_InnerNodes);
}

} // namespace OverlayOps
} // namespace Vel
