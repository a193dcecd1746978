/*
 * Cuts long lines of one layer into straight two-point pieces where they cross widened rectangles
 * built around the polygons of another layer, and writes the outcome to a result layer. process
 * checks the settings and reads the lines in blocks; splitFeature queries the polygons a line
 * meets, has calcRelatePolygons turn them into rectangles along the line's chord, and collects the
 * crossings. SplitPieces then completes, orders and merges the pieces. The first piece replaces
 * the geometry of the feature read and the others go into copies of it, while a line that does not
 * qualify is written with its geometry unchanged.
 */
#include <CartoOps/settlement/ResLSplit.h>

#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataStoreExtract.h>
#include <SpatialCalc/ConstValue.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Serves as a marker and as an infinity: an unknown crossing has it in both coordinates, and an
// unknown position, an absent neighbour or a piece already merged away has it as distance or
// length, so a search for the smallest value passes over it.
constexpr double kSplitMissing = SpatialCalc::ConstValue::MAXVALUE;
// How far each box is widened on both sides across the line (ground units);
// the mission offers no setting for it.
constexpr double kSplitWidening = 10.0;

struct SplitGeometryDeleter {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, SplitGeometryDeleter> SplitGeometryPtr;

// Destroys the listed features when the scope ends, on early returns as well. It holds a
// reference, so the list has to be declared before the guard: destruction in reverse order then
// runs the guard while the list still exists.
struct SplitFeatureListGuard {
    StoreCoreVectorT<Feature*>& features;
    ~SplitFeatureListGuard()
    {
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        features.clear();
    }
};

// Owns the rectangles that calcRelatePolygons hands out as raw pointers, so splitFeature can
// return early without freeing them itself.
struct SplitBoxesGuard {
    Geometries::GeoVectorT<Polygon*>& boxes;
    ~SplitBoxesGuard()
    {
        for (Polygon* box : boxes)
            GeometryFactory::destoryGeometry(box);
        boxes.clear();
    }
};

bool splitIsMissing(const Point& point)
{
    // Exact comparison works because the marker is stored as it is and not computed.
    return point.getX() == kSplitMissing && point.getY() == kSplitMissing;
}

Point splitMidpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0);
}

// The angle between the chord and a box side, folded into [0, pi/2].
double splitSideAngle(const Point& start, const Point& end, const Point& from, const Point& to)
{
    // A side counts the same whichever way it is walked: 170 degrees off the chord folds to 180 -
    // 170 = 10.
    const double angle = GeometryAlgorithm::cacAngle(end, start, to, from, GeometryAlgorithm::GeoALG_ZERO);
    return angle > M_PI / 2.0 ? M_PI - angle : angle;
}

std::string splitLayerName(DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

std::string splitPointText(const Point& point)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%f,%f)", point.getX(), point.getY());
    return text;
}

// The pieces of one line, one for each box, cut where the line crosses the
// boxes, ordered along the line, with the short ones merged into a
// neighbour. Positions along the line are squared distances from its start.
class SplitPieces {
public:
    // The line is held by reference and has to outlive this object. A piece is known by its index,
    // the number of its box, in all the vectors and link maps below.
    SplitPieces(const LineString& line, std::vector<LineSegment> pieces) : m_line(line), m_pieces(std::move(pieces)) {}

    // The pieces still linked after merging, in box order; empty when fewer
    // than two are left.
    std::vector<LineSegment> build(double minLength)
    {
        // The order is fixed: orient fills the positions that closeOpenPieces compares,
        // closeOpenPieces replaces the missing ends that order would otherwise sort and measure,
        // and merge works on the lengths and links that order leaves.
        orient();
        closeOpenPieces();
        order();
        merge(minLength);
        std::vector<LineSegment> kept;
        for (std::size_t k = 0; k < m_pieces.size(); ++k) {
            // A piece is kept when it has a predecessor or is one. Merging the last two pieces
            // removes the last link, so the survivor fails both tests and splitFeature gets an
            // empty list and leaves the line alone.
            bool linked = m_predecessor.count(k) != 0;
            for (const auto& entry : m_predecessor)
                linked = linked || entry.second == k;
            if (linked)
                kept.push_back(m_pieces[k]);
        }
        return kept;
    }

private:
    double position(const Point& point) const
    {
        // The distance runs straight from the start point, not along the line's bends. Leaving it
        // squared keeps the order, since 3 < 5 gives 9 < 25.
        return GeometryAlgorithm::cacPtDist(m_line.getStart(), point, false);
    }

    void orient()
    {
        m_near.resize(m_pieces.size());
        m_far.resize(m_pieces.size());
        for (std::size_t k = 0; k < m_pieces.size(); ++k) {
            LineSegment& piece = m_pieces[k];
            double ds = kSplitMissing;
            double de = kSplitMissing;
            if (splitIsMissing(piece.getStart())) {
                m_open.insert(k);
            } else {
                ds = position(piece.getStart());
                m_positions.push_back(ds);
            }
            if (splitIsMissing(piece.getEnd())) {
                m_open.insert(k);
            } else {
                de = position(piece.getEnd());
                m_positions.push_back(de);
            }
            // From here on the start is the nearer crossing. A piece with one crossing has the
            // marker as de, so it is not turned, and closeOpenPieces finds the known crossing at
            // its start.
            if (ds > de) {
                piece = LineSegment(piece.getEnd(), piece.getStart());
                std::swap(ds, de);
            }
            m_near[k] = ds;
            m_far[k] = de;
        }
    }

    // A box the line crosses once holds one of the line's ends: the end
    // beyond every crossing when its crossing is the farthest, else the
    // start.
    void closeOpenPieces()
    {
        // Lies below any squared distance, so that even a crossing at the line's start, position
        // 0, replaces it.
        double farthest = -1.0;
        for (double value : m_positions)
            farthest = std::max(farthest, value);
        for (std::size_t k : m_open) {
            LineSegment& piece = m_pieces[k];
            // With two open boxes crossed at 9 and 64, the farthest is 64: that piece runs from
            // its crossing to the line's end, and the other from the line's start to its crossing,
            // at positions 0 to 9.
            if (m_near[k] >= farthest) {
                piece.setEnd(m_line.getEnd());
                m_far[k] = m_line.getLength();
            } else {
                piece = LineSegment(m_line.getStart(), piece.getStart());
                m_far[k] = m_near[k];
                m_near[k] = 0.0;
            }
        }
    }

    void order()
    {
        // Sorting index and position pairs leaves m_pieces itself in box order, so the indices
        // used elsewhere stay valid.
        std::vector<std::pair<std::size_t, double>> sorted;
        for (std::size_t k = 0; k < m_pieces.size(); ++k)
            sorted.emplace_back(k, m_near[k]);
        // Equal near positions keep box order, so runs repeat.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // Overlapping neighbours along the line meet halfway: each ends where
        // the other began.
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
            const std::size_t a = sorted[i].first;
            const std::size_t b = sorted[i + 1].first;
            if (m_far[a] > m_near[b]) {
                // Positions and end points are exchanged together so that they keep describing the
                // same piece. With a at 1 to 25 and b at 16 to 49, a becomes 1 to 16 and b becomes
                // 25 to 49.
                std::swap(m_far[a], m_near[b]);
                const Point startOfB = m_pieces[b].getStart();
                m_pieces[b].setStart(m_pieces[a].getEnd());
                m_pieces[a].setEnd(startOfB);
            }
        }
        // Measured after the overlaps are settled, because merge compares the lengths the pieces
        // end up with.
        m_lengths.resize(m_pieces.size());
        for (std::size_t k = 0; k < m_pieces.size(); ++k)
            m_lengths[k] = m_pieces[k].getLength();
        // The first piece along the line gets no predecessor and the last no successor; a single
        // piece gets no link at all.
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
            m_successor[sorted[i].first] = sorted[i + 1].first;
            m_predecessor[sorted[i + 1].first] = sorted[i].first;
        }
    }

    void merge(double minLength)
    {
        // Each round takes one piece out of the links, so the pieces bound
        // the rounds.
        for (std::size_t round = 0; round < m_pieces.size(); ++round) {
            const std::size_t s = static_cast<std::size_t>(
                std::min_element(m_lengths.begin(), m_lengths.end()) - m_lengths.begin());
            // When the shortest piece exceeds the minimum, so do the rest. A piece of exactly the
            // minimum length is still merged.
            if (m_lengths[s] > minLength)
                return;
            const auto before = m_predecessor.find(s);
            const auto after = m_successor.find(s);
            const bool hasP = before != m_predecessor.end();
            const bool hasQ = after != m_successor.end();
            if (!hasP && !hasQ)
                return;
            // Copied out because the erase calls below invalidate before and after.
            const std::size_t p = hasP ? before->second : 0;
            const std::size_t q = hasQ ? after->second : 0;
            // The shorter neighbour takes the piece, and an absent one counts as the longest. With
            // lengths 30, 5 and 12 and a minimum of 10, the 5 goes to the 12, whose start moves
            // back to the start of the 5.
            const double lp = hasP ? m_lengths[p] : kSplitMissing;
            const double lq = hasQ ? m_lengths[q] : kSplitMissing;
            // A tie goes to the successor.
            const bool intoP = lq > lp;
            if (intoP) {
                m_pieces[p].setEnd(m_pieces[s].getEnd());
                m_lengths[p] = m_pieces[p].getLength();
            } else {
                m_pieces[q].setStart(m_pieces[s].getStart());
                m_lengths[q] = m_pieces[q].getLength();
            }
            m_lengths[s] = kSplitMissing;
            const LineSegment merged = m_pieces[s];
            m_predecessor.erase(s);
            m_successor.erase(s);
            // Closes the chain over s in both maps. For 0-1-2 with s = 1, the predecessor of 2
            // becomes 0 and the successor of 0 becomes 2; when s was an end of the chain, its
            // neighbour loses the link instead.
            if (hasQ) {
                const auto entry = m_predecessor.find(q);
                if (entry == m_predecessor.end())
                    StoreCore::Notes::add("residential line split: possible error1!");
                else if (hasP)
                    entry->second = p;
                else
                    m_predecessor.erase(entry);
            }
            if (hasP) {
                const auto entry = m_successor.find(p);
                if (entry == m_successor.end())
                    StoreCore::Notes::add(std::string("residential line split: ") + (intoP ? "111" : "222") +
                                          "-possible error2!" + splitPointText(merged.getStart()) +
                                          splitPointText(merged.getEnd()));
                else if (hasQ)
                    entry->second = q;
                else
                    m_successor.erase(entry);
            }
        }
    }

    const LineString& m_line;
    std::vector<LineSegment> m_pieces;
    std::vector<double> m_near;
    std::vector<double> m_far;
    std::vector<double> m_positions;
    std::set<std::size_t> m_open;
    std::vector<double> m_lengths;
    // Maps a piece to its neighbour nearer the line's start. m_successor holds the same links the
    // other way round, so a change to one map needs its counterpart in the other.
    std::map<std::size_t, std::size_t> m_predecessor;
    std::map<std::size_t, std::size_t> m_successor;
};

} // namespace

ResLSplit* ResLSplit::create()
{
    return new ResLSplit();
}

void ResLSplit::destroy(ResLSplit*& op)
{
    if (op == nullptr)
        return;
    op->reset();
    delete op;
    op = nullptr;
}

// Forgets the layers without releasing them, so they stay the caller's, and leaves the length
// settings as they are. process fails until the layers are set again.
void ResLSplit::reset()
{
    m_lines = nullptr;
    m_polygons = nullptr;
    m_result = nullptr;
}

bool ResLSplit::process()
{
    static const char* const kWhat = "residential line split";
    if (m_lines == nullptr || m_polygons == nullptr || m_result == nullptr)
        return LastError::fail(kWhat, "needs a line layer, a polygon layer and a result layer");
    // The negated comparisons also refuse NaN, which fails every ordered comparison.
    if (!(m_maxLength > 0.0) || !(m_minLength > 0.0) || m_minLength > m_maxLength)
        return LastError::fail(kWhat, "needs 0 < min length <= max length");

    // The block lists outlive the reader, which releases a block it still
    // holds when it ends.
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(m_lines);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, block)) {
        StoreCoreVectorT<Feature*> extra;
        SplitFeatureListGuard extraGuard{extra};
        for (Feature* feature : block) {
            if (feature != nullptr)
                splitFeature(*feature, extra);
        }
        // The result layer numbers what it receives: the copies share their
        // source's id, and a second run writes the layer again.
        StoreCoreVectorT<Feature*> written;
        // Lines that were not split are written too, so the result holds the whole block and not
        // just the pieces.
        for (Feature* feature : block) {
            if (feature != nullptr) {
                feature->SetFID(-1);
                written.push_back(feature);
            }
        }
        // Empty lists are not inserted. A refused insert ends the run, and nothing here takes back
        // what earlier blocks wrote.
        if ((!written.empty() && !m_result->InsertFeature(written)) ||
            (!extra.empty() && !m_result->InsertFeature(extra))) {
            m_result->ResetReading();
            return LastError::fail(kWhat, "result layer " + splitLayerName(m_result) +
                                              " refused the lines of layer " + splitLayerName(m_lines));
        }
    }
    m_result->ResetReading();
    return true;
}

void ResLSplit::splitFeature(Feature& feature, StoreCoreVectorT<Feature*>& extra)
{
    const Geometry* geometry = feature.GetGeometry();
    if (geometry == nullptr || geometry->getGeometryType() != Geometries::GeometryType_LineString)
        return;
    const LineString& line = static_cast<const LineString&>(*geometry);
    // A line exactly as long as m_maxLength goes on to be split.
    if (line.getPointsCount() < 2 || line.getLength() < m_maxLength)
        return;
    StoreCoreVectorT<int> related =
        OverlayOps::DataStoreExtract::filterQuery(m_polygons, nullptr, &line, StoreCore::SpatialOperations_Intersects);
    // Counts features, not parts: a multi-part polygon counts once here but can give several boxes
    // below.
    if (related.size() < 2)
        return;

    Geometries::GeoVectorT<Polygon*> boxes;
    SplitBoxesGuard boxesGuard{boxes};
    calcRelatePolygons(related, line.getStart(), line.getEnd(), boxes);
    if (boxes.empty())
        return;

    std::vector<LineSegment> pieces;
    const Point missing(kSplitMissing, kSplitMissing);
    for (Polygon* box : boxes) {
        // Intersecting with the ring and not the filled polygon gives the points on the border
        // instead of the stretch inside.
        SplitGeometryPtr crossing(GeosBridge::GeometryAlgo::intersection(box->getExteriorRing(), &line));
        Geometries::GeoVectorT<const Geometry*> points;
        if (crossing != nullptr)
            Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometry*>(crossing.get()),
                                                     Geometries::GeometryType_Point, points);
        // Two points mean the line passes through the box. With none, as for a line wholly inside,
        // or with more than two, the whole line stays unsplit, not just the part at this box.
        if (points.size() == 1)
            pieces.emplace_back(*static_cast<const Point*>(points[0]), missing);
        else if (points.size() == 2)
            pieces.emplace_back(*static_cast<const Point*>(points[0]), *static_cast<const Point*>(points[1]));
        else
            return;
    }

    SplitPieces split(line, std::move(pieces));
    const std::vector<LineSegment> kept = split.build(m_minLength);
    if (kept.empty())
        return;
    std::vector<LineString*> lines;
    for (const LineSegment& piece : kept) {
        // A piece is written as its two end points, so bends of the source line between them are
        // not carried over.
        LineString* part = GeometryFactory::createLineString();
        part->appendPoint(piece.getStart());
        part->appendPoint(piece.getEnd());
        lines.push_back(part);
    }
    // The copies are made before the feature lets its line go: the line
    // read above is the feature's own.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        Feature* copy = feature.CloneWithoutGeometry();
        copy->SetGeometry(lines[i], true);
        copy->SetFID(-1);
        extra.push_back(copy);
    }
    feature.SetGeometry(lines[0], true);
}

void ResLSplit::calcRelatePolygons(StoreCoreVectorT<int>& fids, const Point& start, const Point& end,
                                   Geometries::GeoVectorT<Polygon*>& boxes)
{
    StoreCoreVectorT<Feature*> features;
    m_polygons->GetFeature(fids, features);
    SplitFeatureListGuard featuresGuard{features};
    for (Feature* feature : features) {
        if (feature == nullptr || feature->GetGeometry() == nullptr)
            continue;
        Geometries::GeoVectorT<const Geometry*> members;
        Algorithm::GeometryUtil::getPureGeometry(static_cast<const Geometry*>(feature->GetGeometry()),
                                                 Geometries::GeometryType_Polygon, members);
        for (const Geometry* member : members) {
            const Geometries::Box box = Algorithm::MinBox(member);
            // A polygon without area has no box to cut at.
            if (!box.isValid())
                continue;
            Polygon* rectangle = box.toPolygon();
            if (rectangle == nullptr)
                continue;
            Geometries::LinearRing* ring = rectangle->getExteriorRing();
            if (ring == nullptr || ring->getPointsCount() < 4) {
                GeometryFactory::destoryGeometry(rectangle);
                continue;
            }
            // The corners are copied because the ring is cleared and refilled further down.
            const Point c0 = ring->getPoint(0);
            Point c1 = ring->getPoint(1);
            const Point c2 = ring->getPoint(2);
            Point c3 = ring->getPoint(3);
            // Makes c0-c1 the side closer in direction to the chord. Exchanging c1 and c3 just
            // reverses the walk round the rectangle; c2 stays opposite c0.
            if (splitSideAngle(start, end, c0, c1) > splitSideAngle(start, end, c0, c3))
                std::swap(c1, c3);
            // c0-c3 now lies across the line, and l and m are the middles of the two sides across
            // it, so l to m is the axis of the box.
            const double width = GeometryAlgorithm::cacPtDist(c0, c3, true);
            const Point l = splitMidpoint(c0, c3);
            const Point m = splitMidpoint(c2, c1);
            // A rectangle 30 wide gives 15 + 10 = 25 on each side of the axis, a box 50 across;
            // its extent along the axis does not change.
            const double h = width / 2.0 + kSplitWidening;
            Point o;
            Point r;
            Point t;
            Point u;
            GeometryAlgorithm::cacPPLDN(l, m, l, o, h, GeometryAlgorithm::GeoALG_ZERO);
            GeometryAlgorithm::cacPPLDN(l, m, l, r, -h, GeometryAlgorithm::GeoALG_ZERO);
            GeometryAlgorithm::cacPPLDN(m, m, l, t, h, GeometryAlgorithm::GeoALG_ZERO);
            GeometryAlgorithm::cacPPLDN(m, m, l, u, -h, GeometryAlgorithm::GeoALG_ZERO);
            // The rectangle is reused for the widened box. The corners go in as o, r, u, t because
            // t before u would make the ring cross itself; the second o closes it.
            ring->clear(false);
            ring->appendPoint(o);
            ring->appendPoint(r);
            ring->appendPoint(u);
            ring->appendPoint(t);
            ring->appendPoint(o);
            boxes.push_back(rectangle);
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
