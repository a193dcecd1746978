/*
 * Derives line features from polygon features: the main skeleton, the border lines obtained by
 * splitting along it, or the full set of skeleton lines. In each case the lines are computed from
 * the feature's geometry first and written through the same feature afterwards, because writing
 * replaces that geometry. Multi lines are taken apart, so the output receives single lines. A
 * feature that gives no result is passed over without ending the run.
 */
#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include "DelaunayStoreFrame.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSplitter.h>
#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/Feature.h>

#include <memory>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using DelaunayStoreFrame::FeaturePtr;
using DelaunayStoreFrame::GeometryPtr;
using DelaunayStoreFrame::ResultWriter;

namespace {

// Copies of the member lines of a multi line, in order.
bool writeSkeletonMembers(Feature* feature, ResultWriter& writer, MultiLineString* lines)
{
    // The writer gets copies here, so the multi line keeps its members and the caller stays
    // responsible for freeing it.
    for (std::size_t i = 0; i < lines->getCount(); ++i) {
        LineString* line = lines->getLineString(i);
        if (line != nullptr && !writer.write(feature, line, false))
            return false;
    }
    return true;
}

} // namespace

bool DataDelaunayTopo::extractMainSkeletonLine(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                               DataStore* output)
{
    return DelaunayStoreFrame::run(
        "extractMainSkeletonLine", input, fids, output, [](Feature* feature, ResultWriter& writer) {
            // The smart pointer owns the result on all paths, which is why the writes below ask
            // for a copy and do not hand the line over.
            GeometryPtr skeleton(CartoKernel::SkeletonExtraction::extractMainSkeletonLine(feature->GetGeometry()));
            if (skeleton == nullptr)
                return true;
            switch (skeleton->getGeometryType()) {
            case Geometries::GeometryType_LineString:
                return writer.write(feature, skeleton.get(), false);
            case Geometries::GeometryType_MultiLineString:
                return writeSkeletonMembers(feature, writer, static_cast<MultiLineString*>(skeleton.get()));
            default:
                return true;
            }
        });
}

bool DataDelaunayTopo::extractPolyTwoBorderLines(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                 DataStore* output)
{
    return DelaunayStoreFrame::run(
        "extractPolyTwoBorderLines", input, fids, output, [](Feature* feature, ResultWriter& writer) {
            Algorithm::PolygonSplitter::LineStringList lines =
                Algorithm::PolygonSplitter::splitGeometryByMainSkeleton(feature->GetGeometry());
            // The index is shared by both loops because ownership passes line by line. It also
            // moves past a refused line, which the writer has already taken: if the first of three
            // is refused, next is 1 and the second loop destroys the lines at 1 and 2.
            std::size_t next = 0;
            bool written = true;
            for (; next < lines.size() && written; ++next) {
                if (lines[next] != nullptr)
                    written = writer.write(feature, lines[next], true);
            }
            // The lines a refused write left unhanded.
            for (; next < lines.size(); ++next)
                GeometryFactory::destoryGeometry(lines[next]);
            return written;
        });
}

bool DataDelaunayTopo::extractPolySkeletonLines(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                                DataStore* output, double tolerance)
{
    return DelaunayStoreFrame::run(
        "extractPolySkeletonLines", input, fids, output, [tolerance](Feature* feature, ResultWriter& writer) {
            const Geometry* source = feature->GetGeometry();
            GeometryPtr thinned;
            // A tolerance of 0 still runs the vertex removal; only a negative one uses the
            // feature's own geometry directly.
            if (tolerance >= 0) {
                thinned.reset(Algorithm::GeometryAlgorithm::removeRedundancyVertex(source, tolerance, true, true,
                                                                                   false));
                source = thinned.get();
            }
            // Also catches a vertex removal that returned nothing; the feature is then skipped and
            // the run goes on.
            if (source == nullptr)
                return true;
            GeometryPtr lines(CartoKernel::SkeletonExtraction::extractSkeletonLines(source));
            // After thinning, source points into the geometry released here, so it must not be
            // read any more.
            thinned.reset();
            return lines == nullptr || writeSkeletonMembers(feature, writer, static_cast<MultiLineString*>(lines.get()));
        });
}

} // namespace OverlayOps
} // namespace Vel
