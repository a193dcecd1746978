/*
 * Turns a layer into key points of its lines, a densified copy, or a copy whose polygons have had
 * their long edges reworked. The key point and densify entry points hand DelaunayStoreFrame::run a
 * callback, which computes geometries from the feature it is given and passes them to the writer.
 * The long-edge entry point checks its layers first, then either takes that route with one
 * triangle generator shared by the features, or copies a layer that is not polygonal as it stands.
 * A callback that returns false reports a refused write.
 */
#include <OverlayOps/delaunay/DataDelaunayTopo.h>

#include "DelaunayStoreFrame.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// The densification the facade's layers are tuned to: the spacing given,
// segments shorter than 1.2 spacings left alone, a last piece of up to 2
// spacings kept whole, every kind of geometry densified.
const double kDensifyMinFactor = 1.2;
const double kDensifyMaxFactor = 2.0;
const char kDensifyMode = 127;

// The long-edge rework: triangles start unflagged, those inside the
// polygon are flagged, no tiny-triangle filter, segments split.
const bool kLongEdgeInitialFlag = false;
const bool kLongEdgeInsideFlag = true;
const bool kLongEdgeSetFlatType = false;
const unsigned char kLongEdgeFlatTypeBits = 2;
const bool kLongEdgeUnflagFlat = false;
const bool kLongEdgeSplitSegments = true;

const char* const kLongEdgeOperation = "densityLongEdgeGeometry";

// The key point of one line string, when the mode gives one.
void lineKeyPoint(const LineString* line, char mode, Geometries::GeoVectorT<Point>& points)
{
    // Points are appended, never cleared, so one list can collect from several lines. A line
    // without points adds nothing in modes 0 to 2, and a mode outside 0 to 3 adds nothing at all.
    const std::size_t count = line->getPointsCount();
    switch (mode) {
    case 0:
        if (count > 0)
            points.push_back(line->getPoint(0));
        break;
    case 1:
        if (count > 0)
            points.push_back(line->getPoint(count - 1));
        break;
    case 2:
        // Integer division picks the later of two middle vertices: 5 points give index 2, 4 points
        // also give index 2, and a single point gives index 0. This is the middle by vertex count,
        // not by length along the line.
        if (count > 0)
            points.push_back(line->getPoint(count / 2));
        break;
    case 3:
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(line, points);
        break;
    default:
        break;
    }
}

// Callbacks run under this rule test for a missing geometry themselves, while the key point
// callback, run under its own rule, uses the geometry without a test. Keep the tests when changing
// either side.
const DelaunayStoreFrame::LayerRule kSameTypeCopy = {Geometries::GeometryType_Unknow,
                                                     Geometries::GeometryType_Unknow, true};

// A copy of the layer, each geometry densified at the spacing spacingOf
// gives it; features without a geometry are copied as they are.
template <class SpacingOf>
bool densifyLayer(const char* operation, DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                  DataStore* output, SpacingOf spacingOf)
{
    // The callback holds spacingOf by reference, which is valid because the parameter lives until
    // run returns. The spacing is asked for only when there is a geometry, so spacingOf may rely
    // on a non-null argument.
    return DelaunayStoreFrame::run(
        operation, input, fids, output, kSameTypeCopy,
        [&spacingOf](Feature* feature, DelaunayStoreFrame::ResultWriter& writer) {
            const Geometry* geometry = feature->GetGeometry();
            // Null for a point: the copy goes without a geometry.
            Geometry* dense = geometry != nullptr
                ? Algorithm::GeometryAlgorithm::densityGeometry(geometry, spacingOf(geometry), kDensifyMinFactor,
                                                                kDensifyMaxFactor, kDensifyMode)
                : nullptr;
            return writer.write(feature, dense, true);
        });
}

// Every feature id of the layer, ascending.
std::vector<int> layerIds(DataStore* store)
{
    StoreCore::StoreCoreVectorT<int> ids =
        StoreTools::DataStoreFilter::filterQuery(store, nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    // The ids are sorted because copyUnchanged feeds two of these lists to std::set_difference,
    // which needs both ranges in ascending order.
    std::vector<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The unchanged copy of a layer the rework does not apply to. A copy that
// fails takes back what it wrote.
bool copyUnchanged(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids, DataStore* output)
{
    // Taken before the copy starts, since this snapshot is what later tells features that were
    // already in the output from those the copy added.
    const std::vector<int> before = layerIds(output);
    StoreCore::StoreCoreVectorT<int> selection = fids;
    // Cleared so that setIfNone below reacts to this copy alone; a message left from earlier work
    // would otherwise be reported as the cause.
    LastError::clear();
    // An empty list means every feature here as everywhere in the frame;
    // the list form of the copy would read none.
    const bool copied = selection.empty() ? DataStoreSetup::convertDataStore(input, output)
                                          : DataStoreSetup::convertDataStore(input, selection, output);
    if (copied)
        return true;
    LastError::setIfNone(std::string(kLongEdgeOperation) + ": "
                             + DelaunayStoreFrame::storeLabel("output layer", output),
                         "the copy of the layer failed");
    // The cause is saved before the cleanup, because the query and the deletion may put their own
    // message in its place. It is set again as the last step before returning.
    const std::string cause = LastError::text();
    const std::vector<int> after = layerIds(output);
    StoreCore::StoreCoreVectorT<int> added;
    // What is in the second list but not the first was added by the copy: with 1, 2, 5 before and
    // 1, 2, 5, 6, 7 after, 6 and 7 are deleted and the older three stay.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    if (!added.empty())
        output->DeleteFeature(added);
    output->ResetReading();
    LastError::set(cause);
    return false;
}

} // namespace

// A multi line gives one point feature per member that yields a point, so three members can become
// three output features made from the same input feature. An unknown mode leaves the output
// without points yet still counts as success.
bool DataDelaunayTopo::extractPolylineKeyPoint(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                               DataStore* output, char mode)
{
    const DelaunayStoreFrame::LayerRule rule = {Geometries::GeometryType_LineString,
                                                Geometries::GeometryType_Point, false};
    return DelaunayStoreFrame::run(
        "extractPolylineKeyPoint", input, fids, output, rule,
        [mode](Feature* feature, DelaunayStoreFrame::ResultWriter& writer) {
            const Geometry* geometry = feature->GetGeometry();
            Geometries::GeoVectorT<Point> points;
            if (geometry->getGeometryType() == Geometries::GeometryType_LineString) {
                lineKeyPoint(static_cast<const LineString*>(geometry), mode, points);
            } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiLineString) {
                const Geometries::MultiLineString* lines = static_cast<const Geometries::MultiLineString*>(geometry);
                for (std::size_t i = 0; i < lines->getCount(); ++i) {
                    if (const LineString* line = lines->getLineString(i))
                        lineKeyPoint(line, mode, points);
                }
            }
            // The points are collected before the first replaces the line.
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (!writer.write(feature, GeometryFactory::createPoint(points[i]), true))
                    return false;
            }
            return true;
        });
}

bool DataDelaunayTopo::densityGeometry(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                       DataStore* output, double spacing)
{
    return densifyLayer("densityGeometry", input, fids, output, [spacing](const Geometry*) { return spacing; });
}

bool DataDelaunayTopo::densityGeometry(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                       DataStore* output, char statistic)
{
    // The spacing is measured anew for each geometry, so two features of one layer can be
    // densified at different spacings. A geometry with several parts gets a single spacing for all
    // of them.
    return densifyLayer("densityGeometry", input, fids, output, [statistic](const Geometry* geometry) {
        return Algorithm::GeometryAlgorithm::cacMinLengthInGeometry(geometry, statistic);
    });
}

bool DataDelaunayTopo::densityLongEdgeGeometry(DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids,
                                               DataStore* output, double tolerance, double ratio, double angle,
                                               unsigned char mode)
{
    // Both layers are tested here, ahead of the frame, because their types are read and the plain
    // copy may be chosen before run is ever called.
    if (input == nullptr)
        return LastError::fail(kLongEdgeOperation, "no input layer");
    if (output == nullptr)
        return LastError::fail(kLongEdgeOperation, "no output layer");
    const Geometries::GeometryType type = DelaunayStoreFrame::layerType(input);
    // Compared before the branch on the type, so the plain copy is held to the same rule as the
    // rework.
    if (DelaunayStoreFrame::layerType(output) != type)
        return LastError::fail(std::string(kLongEdgeOperation) + ": "
                                   + DelaunayStoreFrame::storeLabel("output layer", output),
                               "its geometry type differs from the input layer's");
    if (type != Geometries::GeometryType_Polygon && type != Geometries::GeometryType_MultiPolygon)
        return copyUnchanged(input, fids, output);

    // One generator serves the whole run, so each callback must leave it empty for the next
    // feature.
    CartoKernel::TriangleGenerate generate;
    generate.setFlagInGeosSeedMethod(true);
    return DelaunayStoreFrame::run(
        kLongEdgeOperation, input, fids, output, kSameTypeCopy,
        [&](Feature* feature, DelaunayStoreFrame::ResultWriter& writer) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry == nullptr)
                return writer.write(feature, nullptr, true);
            generate.addSourceGeometry(geometry, CartoKernel::TriangleGenerate::kNoAttribute);
            generate.buildDelaunayTopo(kLongEdgeInitialFlag, kLongEdgeInsideFlag, kLongEdgeSetFlatType,
                                       kLongEdgeFlatTypeBits, kLongEdgeUnflagFlat, kLongEdgeSplitSegments);
            // The rework acts on the triangulation just built, so the build has to come first.
            // Both calls take the same six settings; change them through the constants to keep the
            // two in step.
            generate.processLongEdge(tolerance, ratio, angle, mode, kLongEdgeInitialFlag, kLongEdgeInsideFlag,
                                     kLongEdgeSetFlatType, kLongEdgeFlatTypeBits, kLongEdgeUnflagFlat,
                                     kLongEdgeSplitSegments);
            // Copies: the reworked geometries stay the generator's until
            // its reset.
            bool written = true;
            const CartoKernel::TriangleGenerate::GeometryList& reworked = generate.getSourceGeometries();
            // Each non-null entry becomes its own output feature, and the first refused write ends
            // the loop through the written flag, not by a return, so that the reset below is still
            // reached.
            for (std::size_t i = 0; i < reworked.size() && written; ++i) {
                if (reworked[i] != nullptr)
                    written = writer.write(feature, reworked[i], false);
            }
            // Without the reset the next feature's polygon would join this one in the generator
            // and be written again with it. The reworked reference must not be used past this
            // point.
            generate.reset();
            return written;
        });
}

} // namespace OverlayOps
} // namespace Vel
