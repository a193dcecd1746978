/*
 * Adds intermediate contours between neighbouring constraint lines along the sides of the frame,
 * and separately splits constraint lines that touch the frame. insertBoundaryLine first copies the
 * source layer to the output, then collects the line ends inside each side buffer, sorts them
 * along the side and interpolates between two constraint ends with no source end between them.
 * connectBoundaryLine passes the lines touching the frame to connectBoundaryLine2 and copies the
 * other lines as they are. The side buffers and their prepared forms have to be set before
 * insertBoundaryLine runs, since a side without them is passed over.
 */
#include <RefineOps/Contour/ContourLineResiver.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Variant.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineOps {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// At most this many intermediate contours go between one pair.
constexpr int kContourMaxInserted = 4;

// Owns the features in its list and destroys them when it goes out of scope, which covers the
// early returns below. Copying is deleted because two lists with the same pointers would destroy
// each feature twice.
struct ContourFeatureList {
    StoreCoreVectorT<Feature*> features;
    ContourFeatureList() = default;
    ContourFeatureList(const ContourFeatureList&) = delete;
    ContourFeatureList& operator=(const ContourFeatureList&) = delete;
    ~ContourFeatureList()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
};

const LineString* contourLineOf(const Feature* feature)
{
    const Geometries::Geometry* g = feature != nullptr ? feature->GetGeometry() : nullptr;
    return g != nullptr && g->getGeometryType() == Geometries::GeometryType_LineString
               ? static_cast<const LineString*>(g)
               : nullptr;
}

double contourDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// The height of a constraint feature: a text read as a decimal number,
// other values converted; false when there is none.
bool contourHeightOf(const Feature& feature, int field, double& height)
{
    return fieldNumber(feature, field, height);
}

// One end point collected on a side.
struct ContourSideEnd {
    Point point;
    bool constraint = false;
    // Set only for constraint ends and null for source ends. It is borrowed from the list of
    // fetched constraints, so the ends must not outlive that list.
    const Feature* feature = nullptr;
};

// The nearest point of the line to p (p itself when the search fails).
Point contourNearestOn(const LineString* line, const Point& p)
{
    Point nearest = p;
    // With p itself as the answer, the interpolation in insertBoundaryLine adds fraction * 0 and
    // the vertex stays where it was.
    if (!CartoKernel::LineStringDistance::cacNearestPoint(p, line, nearest, false))
        return p;
    return nearest;
}

} // namespace

bool ContourLineResiver::insertBoundaryLine(DataStore* source, DataStore* constraint, DataStore* output, int interval)
{
    if (source == nullptr || constraint == nullptr || output == nullptr)
        return LastError::fail("contour insertion", "a source, constraint or output layer is missing");
    // Every check before the copy, so that a refused run leaves the output
    // as it was.
    if (m_heightField.empty())
        return LastError::fail("contour insertion", "no height field was named");
    const int sourceHeight = findFieldIndex(source, m_heightField.c_str());
    if (sourceHeight < 0)
        return LastError::fail("contour insertion", "the source layer has no field \"" + m_heightField + "\"");
    if (interval <= 0)
        return LastError::fail("contour insertion", "the interval is not above 0");
    const StoreCore::DataType heightType = source->GetFeatureSchema()->GetField(sourceHeight)->Datatype();
    DataStore* before = output;
    // The call can leave another layer in output. The write bookkeeping and m_output1 have to
    // follow before the result is tested, otherwise they would still point at the replaced layer.
    const int outputHeight = ensureOutputField(output, m_heightField.c_str(), heightType);
    if (output != before) {
        m_writes.replaced(before, output);
        if (m_output1 == before)
            m_output1 = output;
    }
    if (outputHeight < 0)
        return false;
    // A constraint layer without the field gives no heights: every pair is
    // skipped.
    const int constraintHeight = findFieldIndex(constraint, m_heightField.c_str());

    m_writes.beginWrite(output);
    {
        ContourFeatureList copies;
        source->ResetReading();
        while (Feature* read = source->GetNextFeature()) {
            copies.features.push_back(outputCopyOf(*read, output));
            // The geometry moves to the copy instead of being cloned, so it has to be released
            // before the read feature is destroyed.
            copies.features.back()->SetGeometry(read->ReleaseGeometry(), true);
            Feature::DestroyFeature(read);
            // Writing in batches keeps a large layer from being held in memory as a whole.
            // insertAndRelease must take what it releases out of the list, because copies destroys
            // whatever is still in it.
            if (copies.features.size() >= 2048 && !insertAndRelease(output, copies.features))
                return false;
        }
        source->ResetReading();
        if (!insertAndRelease(output, copies.features))
            return false;
    }
    output->ResetReading();

    const StoreCore::Field* outField = output->GetFeatureSchema()->GetField(outputHeight);
    const bool textHeight = outField != nullptr && outField->Datatype() == StoreCore::DataType_String;
    for (std::size_t side = 0; side < m_sideBuffers.size(); ++side) {
        const Geometries::Geometry* buffer = m_sideBuffers[side];
        if (buffer == nullptr || m_prepared[side] == nullptr)
            continue;
        StoreCoreVectorT<int> constraintIds = StoreTools::DataStoreFilter::spatialFilterQuery(
            constraint, buffer, StoreCore::SpatialOperations_Intersects, true);
        if (constraintIds.empty())
            continue;
        StoreCoreVectorT<int> sourceIds = StoreTools::DataStoreFilter::spatialFilterQuery(
            source, buffer, StoreCore::SpatialOperations_Intersects, true);
        ContourFeatureList contours;
        ContourFeatureList constraints;
        source->GetFeature(sourceIds, contours.features);
        constraint->GetFeature(constraintIds, constraints.features);

        std::vector<ContourSideEnd> ends;
        std::unique_ptr<Geometries::Point, void (*)(const Geometries::Geometry*)> probe(
            GeometryFactory::createPoint(0, 0), GeometryFactory::destoryGeometry);
        for (bool fromConstraint : {false, true}) {
            for (const Feature* feature : fromConstraint ? constraints.features : contours.features) {
                const LineString* line = contourLineOf(feature);
                if (line == nullptr || line->isEmpty())
                    continue;
                for (const Point& end : {line->getStart(), line->getEnd()}) {
                    probe->setX(end.getX());
                    probe->setY(end.getY());
                    if (GeosBridge::GeometryPreparedAlgo::preparedcontains(m_prepared[side], probe.get()))
                        ends.push_back({end, fromConstraint, fromConstraint ? feature : nullptr});
                }
            }
        }
        // Sides beyond the fourth have no direction to walk along.
        if (side >= 4)
            continue;
        const bool alongX = side % 2 == 0;
        // Source ends were collected before constraint ends, and the stable sort keeps that order
        // for equal coordinates. A source end level with the later constraint end of a pair
        // therefore still comes between the two and breaks the pair.
        std::stable_sort(ends.begin(), ends.end(), [alongX](const ContourSideEnd& a, const ContourSideEnd& b) {
            return alongX ? a.point.getX() < b.point.getX() : a.point.getY() < b.point.getY();
        });

        ContourFeatureList inserted;
        bool flag = false;
        // flag means that the entry before this one is a constraint end. For the order constraint,
        // source, constraint, constraint, constraint the pairs are (3rd, 4th) and (4th, 5th), as
        // the source end resets the run. It also guarantees below that k is at least 1 and
        // prev.feature is not null.
        for (std::size_t k = 0; k < ends.size(); ++k) {
            if (!ends[k].constraint) {
                flag = false;
                continue;
            }
            if (!flag) {
                flag = true;
                continue;
            }
            const ContourSideEnd& prev = ends[k - 1];
            const ContourSideEnd& cur = ends[k];
            double h1 = 0;
            double h2 = 0;
            // A pair without both heights is skipped while flag stays set, so the current end can
            // still pair with the one after it.
            if (!contourHeightOf(*prev.feature, constraintHeight, h1) || !contourHeightOf(*cur.feature, constraintHeight, h2))
                continue;
            const double q = (h2 - h1) / interval;
            const LineString* g1 = contourLineOf(prev.feature);
            const LineString* g2 = contourLineOf(cur.feature);
            // q is 0 when both heights are equal, which includes the two ends of one constraint
            // line; no height lies between them.
            if (q == 0 || g1 == nullptr || g2 == nullptr)
                continue;
            const double d = contourDistance(prev.point, cur.point);
            // g1 walked from its end at prev.
            Geometries::GeoVectorT<Point> walk = g1->getPoints();
            // prev.point is a copy of one of the line's ends, so an exact comparison tells which.
            // walk[0] has to be the end near the frame for all steps below.
            if (!(walk.front() == prev.point))
                std::reverse(walk.begin(), walk.end());
            const std::size_t last = walk.size() - 1;
            // Takes about as much of g1 as the gap is wide. Starting at the fourth vertex, or the
            // last of a short line, it goes on until the vertex is at least d from walk[0] and its
            // nearest point on g2 is at least d from cur.
            std::size_t at = std::min<std::size_t>(3, last);
            while (at < last && d > contourDistance(walk[0], walk[at]))
                ++at;
            while (at < last && d > contourDistance(cur.point, contourNearestOn(g2, walk[at])))
                ++at;
            walk.resize(at + 1);

            const double steps = std::fabs(q);
            const double rise = std::fabs(h2 - h1);
            // The strict comparison keeps a contour from falling on the second height: 100 and 130
            // at an interval of 10 give 3 steps and contours only at 110 and 120.
            for (int n = 1; n <= kContourMaxInserted && n < steps; ++n) {
                Geometries::GeoVectorT<Point> points;
                // Heights 100 and 125 at an interval of 10 give 2.5 steps, so with d = 50 the
                // first contour starts 20 along the side from walk[0], and its other vertices move
                // 10 / 25 = 0.4 of the way to g2. The shift is added because the sort puts cur on
                // the positive side of prev.
                const double shift = n * d / steps;
                points.push_back(alongX ? Point(walk[0].getX() + shift, walk[0].getY())
                                        : Point(walk[0].getX(), walk[0].getY() + shift));
                const double fraction = n * interval / rise;
                if (n * interval < rise) {
                    for (const Point& p : walk) {
                        const Point near = contourNearestOn(g2, p);
                        points.push_back(Point(p.getX() + fraction * (near.getX() - p.getX()),
                                               p.getY() + fraction * (near.getY() - p.getY())));
                    }
                }
                // Heights count down from h1 when h2 is the lower one: 125 and 100 at an interval
                // of 10 give 115 and 105.
                const double height = h2 > h1 ? h1 + n * interval : h1 - n * interval;
                Feature* contour = outputCopyOf(*cur.feature, output);
                if (textHeight)
                    contour->ChangeAttribute(outputHeight, StoreCore::Variant(numberText(height).c_str()));
                else
                    contour->ChangeAttribute(outputHeight, StoreCore::Variant(height));
                contour->SetGeometry(GeometryFactory::createLineString(std::move(points)), true);
                inserted.features.push_back(contour);
            }
        }
        if (!insertAndRelease(output, inserted.features))
            return false;
    }
    source->ResetReading();
    constraint->ResetReading();
    output->ResetReading();
    return true;
}

// Gathers the results of all blocks and writes them with one insert after the last read, so a read
// that breaks off inserts none of them; results then destroys the copies.
bool ContourLineResiver::connectBoundaryLine(DataStore* constraint, DataStore* output)
{
    if (constraint == nullptr || output == nullptr)
        return LastError::fail("constraint rings", "a constraint or output layer is missing");
    // The constraint layer is an input: a missing height field is not made
    // there.
    m_writes.beginWrite(output);
    ContourFeatureList results;
    StoreCoreVectorT<Feature*> frameLines;
    bool ok = OverlayOps::readBlocks(
        constraint, nullptr,
        [&](int, Feature& feature) {
            const LineString* line = contourLineOf(&feature);
            if (line == nullptr || line->isEmpty())
                return true;
            if (sideOf(line->getStart()) >= 0 || sideOf(line->getEnd()) >= 0) {
                // Stores the feature without cloning it. The second callback uses and clears this
                // list, so no pointer is kept beyond that point.
                frameLines.push_back(&feature);
            } else {
                Feature* copy = outputCopyOf(feature, output);
                copy->SetGeometry(line->clone(), true);
                results.features.push_back(copy);
            }
            return true;
        },
        [&]() {
            ContourFeatureList rings;
            // rings owns what connectBoundaryLine2 makes. Only the geometries move on to the
            // output copies, and the emptied features are destroyed with rings.
            connectBoundaryLine2(frameLines, rings.features);
            frameLines.clear();
            for (Feature* ring : rings.features) {
                Feature* copy = outputCopyOf(*ring, output);
                copy->SetGeometry(ring->ReleaseGeometry(), true);
                results.features.push_back(copy);
            }
            return true;
        });
    if (!ok)
        return false;
    ok = insertAndRelease(output, results.features);
    output->ResetReading();
    constraint->ResetReading();
    return ok;
}

// Handles the lines from longest to shortest, equal lengths in their given order, and out follows
// that order. The features in out are new and belong to the caller; those in frameLines are only
// read.
void ContourLineResiver::connectBoundaryLine2(const StoreCoreVectorT<Feature*>& frameLines,
                                              StoreCoreVectorT<Feature*>& out)
{
    std::vector<std::pair<double, Feature*>> byLength;
    for (Feature* feature : frameLines) {
        const LineString* line = contourLineOf(feature);
        if (line != nullptr && !line->isEmpty())
            byLength.emplace_back(line->getLength(), feature);
    }
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const std::pair<double, Feature*>& a, const std::pair<double, Feature*>& b) {
                         return a.first > b.first;
                     });
    for (const auto& entry : byLength) {
        const LineString* line = contourLineOf(entry.second);
        Geometries::GeoVectorT<LineString*> pieces;
        lineProcess2(line->getStart(), line->getEnd(), line, pieces);
        // Exactly two pieces count as a split, and SetGeometry then takes each of them over. With
        // any other number the pieces still belong to this method and are destroyed below.
        if (pieces.size() == 2) {
            for (LineString* piece : pieces) {
                Feature* copy = entry.second->CloneWithoutGeometry();
                copy->SetFID(-1);
                copy->SetGeometry(piece, true);
                out.push_back(copy);
            }
            continue;
        }
        for (LineString* piece : pieces)
            GeometryFactory::destoryGeometry(piece);
        // A line with one end on the frame closes nothing: it is kept as it
        // is rather than lost.
        Feature* copy = entry.second->CloneWithoutGeometry();
        copy->SetFID(-1);
        copy->SetGeometry(line->clone(), true);
        out.push_back(copy);
    }
}

} // namespace RefineOps
} // namespace Vel
