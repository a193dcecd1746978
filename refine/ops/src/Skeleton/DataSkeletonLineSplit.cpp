/*
 * Splits lines into mostly east-west and mostly north-south pieces and writes them to two separate
 * layers. extract() optionally simplifies each line, lets splitLine() classify and cut it, and
 * sorts the pieces by their flag. splitLine() judges directions relative to the line's longest
 * segment and, given a length limit, has splitMergeShort() absorb short pieces into their
 * neighbours. The pieces carry raw line pointers whose ownership passes from splitLine() to the
 * output features. All three layers must be set before extract().
 */
#include <RefineOps/Skeleton/DataSkeletonLineSplit.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/Matrix3T.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr double kSplitPi = 3.14159265358979323846;
// The collinear-angle method of the general simplifier.
constexpr int kSplitCollinearMethod = 7;

using SplitGeometryPtr = std::unique_ptr<Geometry, void (*)(const Geometry*)>;

// The result is in radians, which is the unit splitIsHorizontal() and splitTurn() compare against.
double splitAngle(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacOrientationAngle(a, b, GeometryAlgorithm::GeoALG_ZERO);
}

// East-west below 45 degrees and from 135 to 225 (both ends of the west
// sector included); exactly 45 and 315 count as north-south.
bool splitIsHorizontal(double theta)
{
    return theta < kSplitPi / 4 || theta >= 7 * kSplitPi / 4 || (theta > 3 * kSplitPi / 4 && theta <= 5 * kSplitPi / 4);
}

// The turn that brings a segment of direction a onto the nearest axis.
double splitTurn(double a)
{
    // Both ends belong to this sector, so 45 and 135 degrees turn to 90, in line with
    // splitIsHorizontal(), which does not count them as east-west. As examples, 50 degrees gives a
    // turn of +40 and 100 degrees a turn of -10.
    if (a >= kSplitPi / 4 && a <= 3 * kSplitPi / 4)
        return kSplitPi / 2 - a;
    if (a >= 5 * kSplitPi / 4 && a <= 7 * kSplitPi / 4)
        return 3 * kSplitPi / 2 - a;
    if (a > 3 * kSplitPi / 4 && a < 5 * kSplitPi / 4)
        return kSplitPi - a;
    if (a < kSplitPi / 4)
        return -a;
    // What is left lies above 315 degrees and is turned up to the full circle, so 350 gives +10.
    return 2 * kSplitPi - a;
}

// Segment s joins vertices s and s + 1, so a run of segments needs one vertex more than it has
// segments. Neighbouring runs therefore share the vertex at which they meet.
LineString* splitRun(const LineString& line, std::size_t firstSegment, std::size_t lastSegment)
{
    Geometries::GeoVectorT<Point> points;
    for (std::size_t v = firstSegment; v <= lastSegment + 1; ++v)
        points.push_back(line.getPoint(v));
    return GeometryFactory::createLineString(std::move(points));
}

// Removes pieces shorter than the limit, shortest first. Neighbouring pieces always differ in
// class, so flipping a short one makes it match both sides and the three join into one. With a
// limit of 2, an east-west 10, a north-south 1 and an east-west 8 become one east-west piece of
// 19. The joined piece again differs from its new neighbours, which keeps the rule true for the
// next round.
void splitMergeShort(std::vector<DataSkeletonLineSplit::Piece>& pieces, double lengthEpsilon)
{
    // Each round removes one or two entries, so the loop ends. A single remaining piece is kept
    // however short it is, as there is nothing to join it to.
    while (pieces.size() > 1) {
        std::size_t shortest = 0;
        for (std::size_t k = 1; k < pieces.size(); ++k)
            if (pieces[k].line->getLength() < pieces[shortest].line->getLength())
                shortest = k;
        if (!(pieces[shortest].line->getLength() < lengthEpsilon))
            return;
        DataSkeletonLineSplit::Piece& piece = pieces[shortest];
        piece.horizontal = !piece.horizontal;
        Geometries::GeoVectorT<Point> points;
        if (shortest > 0) {
            const LineString* previous = pieces[shortest - 1].line;
            for (std::size_t v = 0; v < previous->getPointsCount(); ++v)
                points.push_back(previous->getPoint(v));
        } else {
            points.push_back(piece.line->getPoint(0));
        }
        // Starts at vertex 1 because vertex 0 is already in the list, either as the end of the
        // previous piece or from the branch above. The next piece is added in the same way.
        for (std::size_t v = 1; v < piece.line->getPointsCount(); ++v)
            points.push_back(piece.line->getPoint(v));
        if (shortest + 1 < pieces.size()) {
            const LineString* next = pieces[shortest + 1].line;
            for (std::size_t v = 1; v < next->getPointsCount(); ++v)
                points.push_back(next->getPoint(v));
        }
        // The old lines are freed by hand because Piece does not do it in this code. That is
        // possible only now, after their points have been copied.
        GeometryFactory::destoryGeometry(piece.line);
        piece.line = GeometryFactory::createLineString(std::move(points));
        // The later neighbour is erased first, so the indices of the current and the previous
        // piece stay valid for the second erase. The reference piece must not be used after that
        // one, because the elements move down.
        if (shortest + 1 < pieces.size()) {
            GeometryFactory::destoryGeometry(pieces[shortest + 1].line);
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(shortest + 1));
        }
        if (shortest > 0) {
            GeometryFactory::destoryGeometry(pieces[shortest - 1].line);
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(shortest - 1));
        }
    }
}

} // namespace

DataSkeletonLineSplit* DataSkeletonLineSplit::create()
{
    return new (std::nothrow) DataSkeletonLineSplit();
}

void DataSkeletonLineSplit::destroy(DataSkeletonLineSplit*& op)
{
    delete op;
    op = nullptr;
}

// A null store is ignored and the earlier layer stays, so reset() is the way to clear it. The two
// output setters behave alike.
void DataSkeletonLineSplit::setSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_source = store;
}

void DataSkeletonLineSplit::setHorizontalDataStore(DataStore* store)
{
    if (store != nullptr)
        m_horizontal = store;
}

void DataSkeletonLineSplit::setVerticalDataStore(DataStore* store)
{
    if (store != nullptr)
        m_vertical = store;
}

// Only the layers are forgotten. The epsilon settings keep their values for the next use.
void DataSkeletonLineSplit::reset()
{
    m_source = nullptr;
    m_horizontal = nullptr;
    m_vertical = nullptr;
}

// Returns the pieces in line order, each with a line of its own that the caller must hand over or
// free. Fewer than two vertices give no pieces.
std::vector<DataSkeletonLineSplit::Piece> DataSkeletonLineSplit::splitLine(const LineString& line, double lengthEpsilon)
{
    const std::size_t count = line.getPointsCount();
    if (count < 2)
        return {};
    // A single segment is classed by its own direction without turning, because turned to its own
    // nearest axis it would say nothing about how it really lies.
    if (count == 2)
        return {Piece{splitIsHorizontal(splitAngle(line.getPoint(0), line.getPoint(1))), line.clone()}};
    std::size_t longest = 0;
    // Starting below 0 lets even a segment without length be chosen, so longest always names a
    // valid segment. Among equal lengths the first wins.
    double longestLength = -1;
    for (std::size_t s = 0; s + 1 < count; ++s) {
        const double length = Point::Distance(line.getPoint(s), line.getPoint(s + 1), true);
        if (length > longestLength) {
            longestLength = length;
            longest = s;
        }
    }
    const Point& p = line.getPoint(longest);
    // The whole line is judged as if its longest segment lay on an axis. With a long segment at 50
    // degrees and a short one at 20, the turn of +40 gives 90 and 60, so both count as north-south
    // and the line is not cut.
    const double turn = splitTurn(splitAngle(p, line.getPoint(longest + 1)));
    // Rotation(-c) turns points by +c in the row-vector convention.
    const Mathematics::Matrix3T<double> about = Mathematics::Matrix3T<double>::Translation(-p.getX(), -p.getY())
        * Mathematics::Matrix3T<double>::Rotation(-turn) * Mathematics::Matrix3T<double>::Translation(p.getX(), p.getY());
    // Only this copy is turned, and it serves just to classify the segments. The pieces are cut
    // from the untouched line and keep their true coordinates.
    SplitGeometryPtr turned(line.clone(), GeometryFactory::destoryGeometry);
    GeometryAlgorithm::transformGeometry(about, turned.get());
    const auto* turnedLine = static_cast<const LineString*>(turned.get());
    std::vector<bool> classes;
    for (std::size_t s = 0; s + 1 < count; ++s)
        classes.push_back(splitIsHorizontal(splitAngle(turnedLine->getPoint(s), turnedLine->getPoint(s + 1))));

    std::vector<Piece> pieces;
    std::size_t runStart = 0;
    // Runs one step past the last class so that the final run is closed as well. Two east-west
    // segments and one north-south segment give the runs 0 to 1 and 2 to 2.
    for (std::size_t s = 1; s <= classes.size(); ++s)
        if (s == classes.size() || classes[s] != classes[runStart]) {
            pieces.push_back(Piece{classes[runStart], runStart == 0 && s == classes.size() ? line.clone()
                                                                                             : splitRun(line, runStart, s - 1)});
            runStart = s;
        }
    if (lengthEpsilon > 0)
        splitMergeShort(pieces, lengthEpsilon);
    return pieces;
}

// Reads the source once and inserts the pieces feature by feature, stopping after the first
// feature whose insertion fails.
bool DataSkeletonLineSplit::extract()
{
    LastError::clear();
    if (m_source == nullptr)
        return LastError::fail("skeleton split", "no source layer was given");
    if (m_horizontal == nullptr || m_vertical == nullptr)
        return LastError::fail("skeleton split", "both the horizontal and the vertical layer are needed");
    DataOperatorFrame writes;
    writes.beginWrite(m_horizontal);
    writes.beginWrite(m_vertical);
    bool ok = true;
    m_source->ResetReading();
    while (ok) {
        std::unique_ptr<Feature, void (*)(Feature*)> feature(m_source->GetNextFeature(), Feature::DestroyFeature);
        if (feature == nullptr)
            break;
        if (feature->GetGeometry() == nullptr)
            continue;
        Geometries::GeoVectorT<const LineString*> parts;
        Algorithm::GeometryUtil::getLineString(feature->GetGeometry(), parts);
        StoreCoreVectorT<Feature*> horizontal;
        StoreCoreVectorT<Feature*> vertical;
        for (const LineString* part : parts) {
            SplitGeometryPtr simplified(nullptr, GeometryFactory::destoryGeometry);
            const LineString* line = part;
            // Simplifying beforehand keeps small bends from cutting a line into many pieces.
            // m_distanceEpsilon takes effect only within this step, so it does nothing while the
            // angle epsilon is 0.
            if (m_collinearAngleEpsilon > 0) {
                simplified.reset(CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
                    part, m_collinearAngleEpsilon, kSplitCollinearMethod, true, false, false, 1e-9, 1e-10));
                if (simplified == nullptr || simplified->getGeometryType() != Geometries::GeometryType_LineString)
                    continue;
                if (m_distanceEpsilon > 0) {
                    LineString* further = CartoKernel::LineStringSimplifier::simplifyDouglasPeucker(
                        static_cast<const LineString*>(simplified.get()), m_distanceEpsilon);
                    // If this second simplification yields nothing, the result of the first one is
                    // used.
                    if (further != nullptr)
                        simplified.reset(further);
                }
                line = static_cast<const LineString*>(simplified.get());
            }
            for (const Piece& piece : splitLine(*line, m_lengthEpsilon)) {
                DataStore* layer = piece.horizontal ? m_horizontal : m_vertical;
                Feature* copy = outputCopyOf(*feature, layer);
                // The feature takes over the piece's line here, which is why the loop frees
                // nothing.
                copy->SetGeometry(piece.line, true);
                (piece.horizontal ? horizontal : vertical).push_back(copy);
            }
        }
        ok = insertAndRelease(m_vertical, vertical);
        // The call stands before the test of ok so that it runs even when the vertical insert
        // failed. With the operands swapped, the horizontal copies would then be neither inserted
        // nor released.
        ok = insertAndRelease(m_horizontal, horizontal) && ok;
    }
    m_source->ResetReading();
    if (!ok)
        LastError::addContext("source layer");
    return ok;
}

} // namespace RefineOps
} // namespace Vel
