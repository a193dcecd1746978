/*
 * Handles one line feature in the buffer method by comparing mean reference heights, without a
 * triangulation. A two-part line has its parts put in height order; a single line gets the mean
 * written to the output field. The features that referencesAround returns are owned here until
 * lineOrientRelease. The returned copy goes to pointLayer, which queues it for insertion.
 */
#include "PointRun.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/Feature.h>

#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::LineString;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

// The mean height of the references; false when there are none.
bool lineOrientBufferMean(const StoreCoreVectorT<Feature*>& references, int field, double& mean)
{
    if (references.empty())
        return false;
    double sum = 0;
    // A reference without a height contributes NaN, which makes the whole mean NaN.
    for (const Feature* reference : references)
        sum += lineOrientHeightOf(*reference, field);
    mean = sum / static_cast<double>(references.size());
    return true;
}

} // namespace

// The double-line bit wins when both mode bits are set.
Feature* DataLineOrientedRefPoint::bufferFeature(PointRun& run, const Feature& feature)
{
    const Geometry* geometry = feature.GetGeometry();
    Geometries::GeoVectorT<const LineString*> parts;
    Algorithm::GeometryUtil::getLineString(geometry, parts);
    if ((m_modeStyle & kOrderDoubleLines) != 0) {
        std::vector<double> means;
        if (parts.size() == 2) {
            for (const LineString* part : parts) {
                StoreCoreVectorT<Feature*> references = referencesAround(run, part);
                double mean = 0;
                if (lineOrientBufferMean(references, run.heightField, mean))
                    means.push_back(mean);
                lineOrientRelease(references);
            }
        }
        // Both parts need a mean, so a part without references leaves the order alone. With
        // m_outputOrder false and means of 120 and 80 the parts change places, giving 80 and then
        // 120. A NaN mean fails either comparison and also keeps the order.
        const bool swap =
            means.size() == 2 && (m_outputOrder ? means[1] > means[0] : means[0] > means[1]);
        if (!swap)
            return lineOrientCopy(run, feature, geometry->clone());
        Geometries::GeoVectorT<LineString*> members;
        members.push_back(static_cast<LineString*>(parts[1]->clone()));
        members.push_back(static_cast<LineString*>(parts[0]->clone()));
        return lineOrientCopy(run, feature, Geometries::GeometryFactory::createMultiLineString(members, true));
    }
    if ((m_modeStyle & kSingleLineDifference) == 0)
        return nullptr;
    Feature* copy = lineOrientCopy(run, feature, geometry->clone());
    if (run.outputField < 0)
        return copy;
    if (parts.size() != 1) {
        lineOrientSetValue(run, *copy, 0.0);
        return copy;
    }
    // The mean height itself, not a difference; without references the
    // field keeps what the copy brought.
    StoreCoreVectorT<Feature*> references = referencesAround(run, parts[0]);
    double mean = 0;
    if (lineOrientBufferMean(references, run.heightField, mean))
        lineOrientSetValue(run, *copy, mean);
    lineOrientRelease(references);
    return copy;
}

} // namespace RefineOps
} // namespace Vel
