/*
 * Gives points a direction taken from the heights of nearby contours and writes copies of them
 * with that angle. process() sends each point layer to processLayer(), which asks processByPoint()
 * for every single point. That method collects the contours near the point, triangulates them
 * together with it and lets dealOneContour() or twoContourAngle() read the angle from a triangle
 * at the point. A contour's index in Contours is also its number on the triangle nodes, and the
 * point takes the next number after the last contour. An angle of -1 means that no direction was
 * found. processByLine() uses the same search to decide whether to reverse a line.
 */
#include <RefineOps/Contour/DataOrientedRefContour.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/Point.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <set>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr double kOrientPi = 3.14159265358979323846;
constexpr double kOrientTwoPi = 2 * kOrientPi;

// Node attributes are whole numbers carried as doubles.
int orientNodeNumber(const Algorithm::TriTopoNode* node)
{
    // The cast cuts off decimals, so the small addition keeps a value stored slightly low, such as
    // 2.9999, from becoming 2.
    return static_cast<int>(node->getAttribute() + 0.1);
}

// Distance from p to the segment, not to the endless line: t is the place of the foot point along
// a to b, held within 0 and 1. With a (0,0), b (10,0) and p (13,4), t is 1.3, is cut to 1, and the
// result is 5. A segment of zero length is measured from a.
double orientSegmentDistance(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - (a.getX() + t * dx), p.getY() - (a.getY() + t * dy));
}

// The size of the set tells the cases apart: at the point, two numbers mean one contour beside it
// and three mean that it lies between two contours.
std::set<int> orientNumbersOf(const TriTopoPolygon* triangle)
{
    std::set<int> numbers;
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
        numbers.insert(orientNodeNumber(triangle->getNode(k)));
    return numbers;
}

} // namespace

// The contours found around one point: owned clones, their heights (NaN
// for none), in collection order.
struct DataOrientedRefContour::Contours {
    // Both lists must grow together, since one index serves for the geometry, its height and its
    // number in the triangulation.
    std::vector<Geometry*> geometries;
    std::vector<double> heights;
    Contours() = default;
    // A copy would hold the same pointers, and the geometries would be destroyed twice.
    Contours(const Contours&) = delete;
    Contours& operator=(const Contours&) = delete;
    ~Contours()
    {
        for (Geometry* g : geometries)
            GeometryFactory::destoryGeometry(g);
    }
};

DataOrientedRefContour* DataOrientedRefContour::create()
{
    return new (std::nothrow) DataOrientedRefContour();
}

void DataOrientedRefContour::destroy(DataOrientedRefContour*& op)
{
    delete op;
    op = nullptr;
}

DataOrientedRefContour::DataOrientedRefContour() : m_triangulator(CartoKernel::TriangleGenerate::create()) {}

DataOrientedRefContour::~DataOrientedRefContour() = default;

// Empties the layer lists without deleting the stores. Field names, distance and direction
// settings stay.
void DataOrientedRefContour::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_contourLayers.clear();
    if (m_triangulator != nullptr)
        m_triangulator->reset();
}

void DataOrientedRefContour::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataOrientedRefContour::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataOrientedRefContour::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_contourLayers.push_back(store);
}

bool DataOrientedRefContour::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("point orientation", "no source layer was given");
    if (m_contourLayers.empty())
        return LastError::fail("point orientation", "no contour layer was given");
    if (m_outputs.empty())
        return LastError::fail("point orientation", "no output layer was given");
    if (m_triangulator == nullptr)
        return LastError::fail("point orientation", "the triangulator could not be made");
    // Made anew for each run from the first source layer and then shared by all points of that
    // run.
    m_buffer = makeStandardBuffer(m_sources[0]);
    bool anyPointLayer = false;
    bool ok = true;
    for (std::size_t i = 0; i < m_sources.size() && ok; ++i) {
        DataStore* source = m_sources[i];
        // Layers without a schema or with other geometry than points are skipped. It is an error
        // only if no layer is left.
        if (source->GetFeatureSchema() == nullptr)
            continue;
        const Geometries::GeometryType type = source->GetFeatureSchema()->GetGeomType();
        if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
            continue;
        anyPointLayer = true;
        ok = processLayer(source, i);
    }
    // Also runs when a layer failed, so writing is ended either way.
    m_writes.endWrites();
    if (ok && !anyPointLayer)
        return LastError::fail("point orientation", "no source layer holds points");
    return ok;
}

bool DataOrientedRefContour::processLayer(DataStore* source, std::size_t index)
{
    const int resultIndex = pairedResultIndex(LayerPairing::clamped, index, m_sources.size(), m_outputs.size());
    // A reference to the list entry, not a copy of the pointer: if the store is replaced while the
    // angle field is added, later source layers paired with the same output must find the new
    // store.
    DataStore*& output = m_outputs[static_cast<std::size_t>(resultIndex)];
    int angleField = -1;
    StoreCore::DataType angleType = StoreCore::DataType_String;
    // Without a field name the points are still written, just without an angle. An existing field
    // keeps its type, while a missing one is added as text.
    if (!m_angleField.empty()) {
        angleField = findFieldIndex(output, m_angleField.c_str());
        if (angleField >= 0) {
            angleType = output->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(angleField))->Datatype();
        } else {
            DataStore* before = output;
            angleField = ensureOutputField(output, m_angleField.c_str(), StoreCore::DataType_String, &m_outputs);
            // The write bookkeeping is told of the exchange, as it may know the output by its old
            // pointer.
            m_writes.replaced(before, output);
            if (angleField < 0) {
                LastError::addContext("point orientation, angle field of output", std::to_string(resultIndex));
                return false;
            }
        }
    }
    // Comes after the field step because that step can put another store in the output's place.
    m_writes.beginWrite(output);
    // Filled by the first callback and handed on for insertion by the second. Copies still in it
    // once reading ends are destroyed below.
    StoreCoreVectorT<Feature*> written;
    const bool ok = OverlayOps::readBlocks(
        source, nullptr,
        [&](int, Feature& feature) {
            Geometries::GeoVectorT<const Geometry*> parts;
            // A multipoint is split, and each part with a direction becomes an output feature of
            // its own with the attributes of the whole.
            Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), parts);
            for (const Geometry* part : parts) {
                if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Point)
                    continue;
                const double e = processByPoint(*static_cast<const Point*>(part));
                // The exact comparison works because -1 is a literal result, not a computed one.
                // Such points are left out of the output.
                if (e == -1)
                    continue;
                // A direction along +x comes out as 0, never as a full turn.
                double f = kOrientTwoPi - e;
                // Subtracting from a full turn flips the sense of rotation, so an e of a quarter
                // turn ends up as 270 degrees, or three quarters of a turn in radians. The
                // branches then bring the result into the range from 0 up to, but not including, a
                // full turn.
                if (m_degrees) {
                    f *= 180.0 / kOrientPi;
                    if (f >= 360)
                        f -= 360;
                    else if (f < 0)
                        f += 360;
                } else if (f >= kOrientTwoPi) {
                    f -= kOrientTwoPi;
                } else if (f < 0) {
                    f += kOrientTwoPi;
                }
                Feature* copy = outputCopyOf(feature, output);
                copy->SetGeometry(part->clone(), true);
                if (angleField >= 0) {
                    // Going through text lets one path serve whatever type the angle field has.
                    const StoreCore::Variant value =
                        StoreTools::DataStoreStream::getVariantValue(angleType, numberText(f).c_str());
                    if (copy->Attributemap().find(angleField))
                        copy->ChangeAttribute(angleField, value);
                    else
                        copy->AddAttribute(angleField, value);
                }
                written.push_back(copy);
            }
            return true;
        },
        [&]() { return insertAndRelease(output, written); });
    for (Feature* feature : written)
        Feature::DestroyFeature(feature);
    written.clear();
    if (!ok)
        LastError::addContext("point orientation of source layer", std::to_string(index));
    return ok;
}

// Appends clones of the contours that meet the area, layer by layer. A contour without a usable
// height is kept: it still shapes the triangles, but both angle methods refuse to compare it.
void DataOrientedRefContour::collectContours(const Geometry* area, Contours& contours) const
{
    for (DataStore* layer : m_contourLayers) {
        const int heightField = findFieldIndex(layer, m_heightField.c_str());
        StoreCoreVectorT<int> fids =
            StoreTools::DataStoreFilter::spatialFilterQuery(layer, area, StoreCore::SpatialOperations_Intersects, false);
        if (fids.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        layer->GetFeature(fids, features);
        for (Feature* feature : features) {
            if (feature != nullptr && feature->GetGeometry() != nullptr) {
                double height = std::nan("");
                // Set again on failure, so the height is NaN whatever the call left in it.
                if (!fieldNumber(*feature, heightField, height))
                    height = std::nan("");
                // Cloned because the fetched feature is destroyed right after.
                contours.geometries.push_back(feature->GetGeometry()->clone());
                contours.heights.push_back(height);
            }
            Feature::DestroyFeature(feature);
        }
    }
}

// Returns the direction in radians, or -1 if no contour is near or no triangle at the point yields
// two different heights. Triangles with one contour beside the point are tried before those
// between two contours.
double DataOrientedRefContour::processByPoint(const Point& point)
{
    if (m_triangulator == nullptr)
        return -1;
    std::unique_ptr<Geometry, void (*)(const Geometry*)> area(nullptr, GeometryFactory::destoryGeometry);
    if (m_bufferDistance > 0) {
        // Needed when the method is entered without process(), which otherwise makes the buffer.
        if (m_buffer == nullptr)
            m_buffer = makeStandardBuffer(m_sources.empty() ? nullptr : m_sources[0]);
        if (m_buffer != nullptr)
            area.reset(m_buffer->getBuffer(&point, m_bufferDistance));
    }
    // With no distance, or no buffer to be had, the point itself is the search area, so just the
    // contours that touch it are found.
    if (area == nullptr)
        area.reset(point.clone());
    Contours contours;
    collectContours(area.get(), contours);
    // Contours are numbered 0 to n - 1, which leaves n free as the number of the point.
    const int n = static_cast<int>(contours.geometries.size());
    if (n == 0)
        return -1;

    // Only the contours' stretches around the point shape the triangles at
    // it: they are triangulated within a box twice the search reach, while
    // nearest points are taken on the whole contours.
    Geometries::Envelope reach = area->getEnvelope();
    // With a distance of 50 the area reaches about 50 from the point and the box about 100. The
    // minimum of 1 keeps the box from shrinking to a single spot when the distance is 0.
    reach.expandBy(std::max(m_bufferDistance, 1.0));
    Geometries::GeoVectorT<Point> corners;
    // The first corner is repeated at the end to close the ring.
    for (const Point& corner : {Point(reach.getMinX(), reach.getMinY()), Point(reach.getMaxX(), reach.getMinY()),
                                Point(reach.getMaxX(), reach.getMaxY()), Point(reach.getMinX(), reach.getMaxY()),
                                Point(reach.getMinX(), reach.getMinY())})
        corners.push_back(corner);
    std::unique_ptr<Geometry, void (*)(const Geometry*)> box(
        GeometryFactory::createPolygon(GeometryFactory::createLinearRing(corners), true),
        GeometryFactory::destoryGeometry);
    // Removes the geometry of the previous point, whose numbers would clash with those used now.
    m_triangulator->reset();
    for (int k = 0; k < n; ++k) {
        const Geometry* contour = contours.geometries[static_cast<std::size_t>(k)];
        // A contour whose envelope lies inside the box would come back whole, so the costly
        // intersection is skipped.
        if (contour->getEnvelope().getMinX() >= reach.getMinX() && contour->getEnvelope().getMaxX() <= reach.getMaxX()
            && contour->getEnvelope().getMinY() >= reach.getMinY() && contour->getEnvelope().getMaxY() <= reach.getMaxY()) {
            m_triangulator->addSourceGeometry(contour, k);
            continue;
        }
        std::unique_ptr<Geometry, void (*)(const Geometry*)> near(GeosBridge::GeometryAlgo::intersection(contour, box.get()),
                                                                  GeometryFactory::destoryGeometry);
        // If the intersection yields nothing, the whole contour goes in, so that its number is not
        // lost.
        m_triangulator->addSourceGeometry(near != nullptr ? near.get() : contour, k);
    }
    m_triangulator->addSourceGeometry(&point, n);
    m_triangulator->buildDelaunayTopo(false, false, false, 2, false, false);
    Algorithm::DelaunayTopology* topology = m_triangulator->getDelaunayTopology();
    if (topology == nullptr)
        return -1;

    // The triangles at the point: those with one contour beside it, nearest
    // opposite arc first, and those between two contours.
    struct Candidate {
        const TriTopoPolygon* triangle;
        double distance;
    };
    std::vector<Candidate> single;
    std::vector<std::pair<const TriTopoPolygon*, std::pair<int, int>>> between;
    for (const TriTopoPolygon* triangle : topology->getTriTopoPolygons(point.getEnvelope())) {
        const std::set<int> numbers = orientNumbersOf(triangle);
        // The query goes by envelope and can return triangles near the point that do not have it
        // as a corner.
        if (numbers.count(n) == 0)
            continue;
        if (numbers.size() == 2) {
            const Algorithm::TriTopoNode* own = nullptr;
            for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
                if (orientNodeNumber(triangle->getNode(k)) == n)
                    own = triangle->getNode(k);
            const Algorithm::TriTopoArc* opposite = triangle->getArcNotOnNode(own);
            // A triangle without an opposite arc gets the largest distance and is therefore tried
            // last.
            const double distance =
                opposite == nullptr ? HUGE_VAL
                                    : orientSegmentDistance(point, opposite->getStartNode()->getPoint(),
                                                            opposite->getEndNode()->getPoint());
            single.push_back({triangle, distance});
        } else if (numbers.size() == 3) {
            // The set is in ascending order, so the pair always holds the lower contour number
            // first.
            std::vector<int> others;
            for (int number : numbers)
                if (number != n)
                    others.push_back(number);
            between.push_back({triangle, {others[0], others[1]}});
        }
    }
    // The stable sort leaves triangles at equal distance in the order the topology gave them.
    std::stable_sort(single.begin(), single.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    double angle = -1;
    // At most the two nearest are tried. If neither gives an angle, the triangles between two
    // contours get their turn.
    for (std::size_t k = 0; k < single.size() && k < 2; ++k)
        if (dealOneContour(single[k].triangle, n, point, contours, angle))
            return angle;
    // Of several triangles between two contours the first whose contours
    // differ in height decides.
    for (const auto& entry : between)
        if (twoContourAngle(entry.first, entry.second.first, entry.second.second, contours, angle))
            return angle;
    return -1;
}

// Handles a triangle whose other corners all lie on one contour a. A single height gives no slope,
// so the method steps over the arc opposite the point and looks for a second contour b in the
// neighbouring triangle. The angle is set only when true is returned.
bool DataOrientedRefContour::dealOneContour(const TriTopoPolygon* triangle, int pointAttribute, const Point& point,
                                            const Contours& contours, double& angle) const
{
    const Algorithm::TriTopoNode* own = nullptr;
    int a = -1;
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k) {
        const int number = orientNodeNumber(triangle->getNode(k));
        if (number == pointAttribute)
            own = triangle->getNode(k);
        else
            a = number;
    }
    const Algorithm::TriTopoArc* opposite = triangle->getArcNotOnNode(own);
    if (opposite == nullptr || a < 0)
        return false;
    // The arc knows a polygon on each side. The one that is not this triangle is the neighbour.
    const TriTopoPolygon* across =
        opposite->getLeftPolygon() == triangle ? opposite->getRightPolygon() : opposite->getLeftPolygon();
    if (across == nullptr)
        return false;
    // Stays -1 if the neighbour touches nothing but a. If it touches two further contours, the
    // higher number is used, as the set is walked upwards.
    int b = -1;
    for (int number : orientNumbersOf(across))
        if (number != a && number != pointAttribute)
            b = number;
    if (b < 0)
        return false;
    const double ha = contours.heights[static_cast<std::size_t>(a)];
    const double hb = contours.heights[static_cast<std::size_t>(b)];
    // Equal heights show no slope. NaN needs its own tests because it counts as different from
    // every number.
    if (!(ha != hb) || std::isnan(ha) || std::isnan(hb))
        return false;
    Point nearest;
    // Measured on the complete contour, not on the stretch cut out for the triangulation.
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(point, contours.geometries[static_cast<std::size_t>(a)],
                                                             nearest, false))
        return false;
    double e = GeometryAlgorithm::cacOrientationAngle(point, nearest, GeometryAlgorithm::GeoALG_ZERO);
    // The way from the point to a leads on towards b. With a at 100 and b at 110 it runs uphill,
    // so it is turned by half a circle when the direction should go from high to low.
    if ((m_highToLow && hb > ha) || (!m_highToLow && ha > hb))
        e += kOrientPi;
    // Half a turn added to three quarters gives one and a quarter, which is brought back to a
    // quarter.
    if (e >= kOrientTwoPi)
        e -= kOrientTwoPi;
    angle = e;
    return true;
}

// Handles a triangle that joins the point with two contours. The direction runs across the gap
// from one contour to the other and starts at the triangle's centre rather than at the point. The
// angle is set only when true is returned.
bool DataOrientedRefContour::twoContourAngle(const TriTopoPolygon* triangle, int a, int b, const Contours& contours,
                                             double& angle) const
{
    const double ha = contours.heights[static_cast<std::size_t>(a)];
    const double hb = contours.heights[static_cast<std::size_t>(b)];
    if (!(ha != hb) || std::isnan(ha) || std::isnan(hb))
        return false;
    const bool aLower = ha < hb;
    // The target is the contour the direction leads to: the lower one for high to low, otherwise
    // the higher one. With a at 100, b at 110 and high to low set, that is a.
    const int target = m_highToLow == aLower ? a : b;
    const int other = target == a ? b : a;
    const Point centre = triangle->getCenter();
    Point n1;
    if (!CartoKernel::LineStringDistance::cacGeoNearestPoint(centre, contours.geometries[static_cast<std::size_t>(target)],
                                                             n1, false))
        return false;
    Point n2;
    // Searched from n1 rather than from the centre, so the two points span the gap at the target.
    // If nothing is found, the direction starts at the centre instead.
    const bool found = CartoKernel::LineStringDistance::cacGeoNearestPoint(
        n1, contours.geometries[static_cast<std::size_t>(other)], n2, false);
    angle = GeometryAlgorithm::cacOrientationAngle(found ? n2 : centre, n1, GeometryAlgorithm::GeoALG_ZERO);
    return true;
}

// Compares the line's course from start to end with the direction found at a representative point
// of it, and may reverse the caller's line in place. The line stays as it is when it has fewer
// than two points or no direction is found.
bool DataOrientedRefContour::processByLine(LineString* line)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    std::unique_ptr<Geometry, void (*)(const Geometry*)> delegate(
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(line, true),
        GeometryFactory::destoryGeometry);
    if (delegate == nullptr || delegate->getGeometryType() != Geometries::GeometryType_Point)
        return false;
    const double a = processByPoint(*static_cast<const Point*>(delegate.get()));
    if (a == -1)
        return false;
    const double theta =
        GeometryAlgorithm::cacOrientationAngle(line->getStart(), line->getEnd(), GeometryAlgorithm::GeoALG_ZERO);
    const double aHalf = a > kOrientPi ? a - kOrientPi : 0;
    const double thetaHalf = theta > kOrientPi ? theta - kOrientPi : 0;
    const double quarter = kOrientPi / 4;
    if (std::fabs(aHalf - thetaHalf) >= quarter) {
        if (theta > a)
            line->reverse();
    } else if (std::fabs(a - theta) >= quarter && std::fabs(kOrientTwoPi - std::fabs(a - theta)) >= quarter) {
        line->reverse();
    }
    return false;
}

} // namespace RefineOps
} // namespace Vel
