/*
 * Links points and lines into longer lines by walking from an element to the elements of
 * neighbouring polygons. processLink takes one group: its lines are seeds first, longest first,
 * then its remaining points from west to east. calcNeighborResElement finds a seed's candidates,
 * filterResEle scores them, and the line grows at its start and then at its end until a search
 * fails. usedElements records what is taken within a group, linkChain holds what the current line
 * has taken, and writtenElements lasts across groups. passUnwritten reads that last set, so it
 * belongs after the linking.
 */
#include "ResWork.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <StoreCore/Notes.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kResTolerance = GeometryAlgorithm::GeoALG_ZERO;

// The false flag asks for the squared distance. That is enough for comparing lengths, and
// isAngleDefiniteRight squares its ratio to match.
double resSquared(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDist(a, b, false);
}

// Seed and candidates by the x of their first end, the seed among them;
// equal x keep their serial order.
ResElementList resByX(ResB* seed, const ResElementList& candidates)
{
    ResElementList ordered(candidates);
    ordered.push_back(seed);
    std::stable_sort(ordered.begin(), ordered.end(), [](const ResB* a, const ResB* b) {
        const double ax = resFirstEnd(a).getX();
        const double bx = resFirstEnd(b).getX();
        if (ax != bx)
            return ax < bx;
        return a->serial < b->serial;
    });
    return ordered;
}

// The best candidates west and east of the seed: the smallest score, the
// first in x order on a tie.
void resBestSides(ResB* seed, const ResElementList& candidates, const ResScoreMap& scores, ResB*& west, ResB*& east)
{
    west = nullptr;
    east = nullptr;
    const ResElementList ordered = resByX(seed, candidates);
    // Sides follow the sorted order, not x alone: a candidate with the seed's x and a smaller
    // serial comes before the seed and counts as west. With the seed at x 5 and candidates at x 1,
    // 3 and 8 scored 2, 2 and 1, west is the one at x 1, because an equal score does not replace
    // it, and east is the one at x 8.
    bool afterSeed = false;
    double westScore = 0.0;
    double eastScore = 0.0;
    for (ResB* element : ordered) {
        if (element == seed) {
            afterSeed = true;
            continue;
        }
        const auto scored = scores.find(element);
        if (scored == scores.end())
            continue;
        if (!afterSeed && (west == nullptr || scored->second < westScore)) {
            west = element;
            westScore = scored->second;
        } else if (afterSeed && (east == nullptr || scored->second < eastScore)) {
            east = element;
            eastScore = scored->second;
        }
    }
}

} // namespace

// Passes when the direction from a to b lies strictly within epsilon of straight up or straight
// down. An epsilon of 0.1 accepts angles between about 1.471 and 1.671 and between about 4.612 and
// 4.812. An epsilon outside 0 to pi/2 turns the test off, and 0 lets nothing pass because the
// comparisons are strict.
bool RespAndReslMerge::Work::nearVertical(const Point& a, const Point& b) const
{
    const double epsilon = settings.verticalAngleEpsilon;
    if (epsilon < 0.0 || epsilon > M_PI / 2.0)
        return false;
    const double theta = GeometryAlgorithm::cacOrientationAngle(a, b, kResTolerance);
    return (theta > M_PI / 2.0 - epsilon && theta < M_PI / 2.0 + epsilon) ||
           (theta > 3.0 * M_PI / 2.0 - epsilon && theta < 3.0 * M_PI / 2.0 + epsilon);
}

void RespAndReslMerge::Work::markWritten(const ResElementList& elements)
{
    for (ResB* element : elements)
        writtenElements.insert(element);
}

// Copies out the elements that no link has written. A point with an ownerLine is neither copied
// nor marked, since it comes out as part of that line.
void RespAndReslMerge::Work::passUnwritten()
{
    for (ResB* element : resElements) {
        if (writtenElements.count(element) != 0)
            continue;
        if (element->isLine) {
            resLineFromLine.emplace_back(static_cast<ResL*>(element->copy(serialForCopy()).release()));
            ++passedLines;
        } else if (static_cast<const ResP*>(element)->ownerLine == nullptr) {
            resIsolatePoint.emplace_back(static_cast<ResP*>(element->copy(serialForCopy()).release()));
            ++passedPoints;
        } else {
            continue;
        }
        writtenElements.insert(element);
    }
}

// Taking a line also takes its two end elements, so processLink does not seed from them
// afterwards.
void RespAndReslMerge::Work::markUsed(ResB* element)
{
    usedElements.insert(element);
    if (element->isLine) {
        const ResL* line = static_cast<const ResL*>(element);
        if (line->startElement != nullptr)
            usedElements.insert(line->startElement);
        if (line->endElement != nullptr)
            usedElements.insert(line->endElement);
    }
}

// Returns false only for an empty group. Each pass of either loop marks its seed used and then
// filters the list again, so both loops end. Because lines go first, a point that a line has taken
// is gone from the list before the point phase begins.
bool RespAndReslMerge::Work::processLink(const ResElementList& group)
{
    if (group.empty())
        return false;
    const auto longestFirst = [](const ResB* a, const ResB* b) { return a->length > b->length; };
    const auto unused = [this](const ResElementList& items) {
        ResElementList left;
        for (ResB* item : items)
            if (usedElements.count(item) == 0)
                left.push_back(item);
        return left;
    };
    ResElementList items(group);
    std::stable_sort(items.begin(), items.end(), longestFirst);
    while (!items.empty() && items.front()->isLine) {
        ResL* seed = static_cast<ResL*>(items.front());
        bool extended = false;
        std::unique_ptr<ResL> grown = extendSingleLineEx(seed, extended);
        // The seed is taken whatever came of it, so the phase ends.
        markUsed(seed);
        grown->layerIndex = seed->layerIndex;
        grown->featureId = seed->featureId;
        if (extended)
            repairResLine(grown.get());
        resLineFromLine.push_back(std::move(grown));
        // An unextended seed never enters linkChain, so it is marked on its own.
        writtenElements.insert(seed);
        markWritten(linkChain);
        linkChain.clear();
        items = unused(items);
        std::stable_sort(items.begin(), items.end(), longestFirst);
    }

    ResElementList points;
    for (ResB* item : items)
        if (!item->isLine)
            points.push_back(item);
    std::stable_sort(points.begin(), points.end(), [](const ResB* a, const ResB* b) {
        return static_cast<const ResP*>(a)->point.getX() < static_cast<const ResP*>(b)->point.getX();
    });
    const double minLength = settings.minLinkLineLength;
    const double epsilon = settings.verticalAngleEpsilon;
    while (!points.empty()) {
        ResP* seed = static_cast<ResP*>(points.front());
        // extendSinglePointEx puts neighbours in front of and behind the seed, so the seed has to
        // be in the chain already. extendSingleLineEx, in contrast, adds its seed itself.
        linkChain.push_back(seed);
        strandedElements.clear();
        std::unique_ptr<ResB> result = extendSinglePointEx(seed);
        result->layerIndex = seed->layerIndex;
        result->featureId = seed->featureId;
        if (result->isLine) {
            ResL* line = static_cast<ResL*>(result.get());
            repairResLine(line);
            // A minimum of 0 or less switches the length test off.
            const bool tooShort = minLength > 0.0 && line->line->getLength() < minLength;
            const bool vertical = epsilon >= 0.0 && epsilon <= M_PI / 2.0 &&
                                  nearVertical(resFirstEnd(line->startElement), resFirstEnd(line->endElement));
            if (tooShort || vertical) {
                // The rejected line is discarded and the points of its chain come out singly. A
                // line in the chain stays unmarked here, so passUnwritten can still copy it whole.
                for (ResB* element : linkChain) {
                    if (element->isLine)
                        continue;
                    resIsolatePoint.emplace_back(static_cast<ResP*>(element->copy(serialForCopy()).release()));
                    writtenElements.insert(element);
                }
            } else {
                resLineFromPoint.emplace_back(static_cast<ResL*>(result.release()));
                markWritten(linkChain);
                // A stranded element is still in linkChain, so markWritten has just marked it and
                // passUnwritten will skip it. Without this copy it would be missing from the
                // results.
                for (ResB* element : strandedElements) {
                    if (element->isLine)
                        continue;
                    resIsolatePoint.emplace_back(static_cast<ResP*>(element->copy(serialForCopy()).release()));
                    writtenElements.insert(element);
                }
            }
        } else {
            resIsolatePoint.emplace_back(static_cast<ResP*>(result.release()));
            writtenElements.insert(seed);
        }
        linkChain.clear();
        usedElements.insert(seed);
        points = unused(points);
    }
    // Use counts per group, so the next group starts with nothing taken. writtenElements is kept
    // for passUnwritten.
    usedElements.clear();
    strandedElements.clear();
    return true;
}

// Turns the neighbours of the element's polygon into the elements they hold. The element is marked
// used even when it has no neighbours, but not when it belongs to no polygon.
bool RespAndReslMerge::Work::calcNeighborResElement(ResB* element, ResElementList& out)
{
    out.clear();
    const auto own = elementPolygonMap.find(element);
    if (own == elementPolygonMap.end())
        return false;
    markUsed(element);
    const auto neighbours = polygonNeighbors.find(own->second);
    if (neighbours == polygonNeighbors.end())
        return false;
    removeInvalidPolygons(neighbours->second, own->second);
    // at throws for a polygon that holds no element, and neighboursWithin records neighbours
    // without looking at that, so such keys must be gone from the set before this loop.
    for (const ResPolygonKey& key : neighbours->second)
        out.push_back(polygonElementMap.at(key));
    return !out.empty();
}

// Draws found at one end of the line and returns whether it did. A found line is always drawn. A
// point is refused when the angle at the line's end falls below extendAngle, and then neither the
// geometry nor usedElements changes.
bool RespAndReslMerge::Work::extendSearchLineGeo(ResB* found, ResL* line, bool atStart)
{
    LineString& geometry = *line->line;
    if (found->isLine) {
        const ResL* other = static_cast<const ResL*>(found);
        markUsed(found);
        const Point a = resFirstEnd(other->startElement);
        const Point b = resFirstEnd(other->endElement);
        const Point& reference = atStart ? geometry.getStart() : geometry.getEnd();
        // Only the two ends of the found line are drawn, the nearer one first, so the path enters
        // at the near end and leaves at the far one. At the start both go in at index 0 in turn:
        // with an old start S the line then begins farther, nearer, S.
        const bool aNearer = resSquared(a, reference) <= resSquared(b, reference);
        const Point& nearer = aNearer ? a : b;
        const Point& farther = aNearer ? b : a;
        if (atStart) {
            geometry.insert(std::uint64_t(0), nearer);
            geometry.insert(std::uint64_t(0), farther);
        } else {
            geometry.appendPoint(nearer);
            geometry.appendPoint(farther);
        }
    } else {
        const Point& point = static_cast<const ResP*>(found)->point;
        const std::uint64_t count = geometry.getPointsCount();
        // A line of one vertex, as extendSinglePointEx begins it, has no segment to measure an
        // angle against, so its first point is accepted unchecked.
        if (count > 1) {
            const Point& vertex = atStart ? geometry.getPoint(0) : geometry.getPoint(count - 1);
            const Point& inner = atStart ? geometry.getPoint(1) : geometry.getPoint(count - 2);
            if (GeometryAlgorithm::cacAngle(vertex, point, inner, kResTolerance) < settings.extendAngle)
                return false;
        }
        if (atStart)
            geometry.insert(std::uint64_t(0), point);
        else
            geometry.appendPoint(point);
    }
    usedElements.insert(found);
    return true;
}

// Records the element at which the line now ends; processLink's vertical test reads it later. For
// a found line that is its far end as seen from the first end of from: with from at x 0, the start
// element at x 5 and the end element at x 2, 25 exceeds 4 and the start element is taken.
void RespAndReslMerge::Work::updateLineEnd(ResL* line, const ResB* from, ResB* found, bool atStart) const
{
    ResB* end = found;
    if (found->isLine) {
        const ResL* other = static_cast<const ResL*>(found);
        const Point& reference = resFirstEnd(from);
        // The far end of the found line; its end element on a tie.
        end = resSquared(resFirstEnd(other->startElement), reference) >
                      resSquared(resFirstEnd(other->endElement), reference)
                  ? other->startElement
                  : other->endElement;
    }
    if (atStart)
        line->startElement = end;
    else
        line->endElement = end;
}

// Makes one step of the walk: takes the lowest score among the neighbours of from, draws that
// element and moves the line's end to it. On equal scores the first one met in the map stays. A
// false return ends the walk, even when found is set.
bool RespAndReslMerge::Work::searchOneEndEx(ResB* from, ResB*& found, ResL* line, bool atStart, ResB* previous)
{
    found = nullptr;
    ResElementList candidates;
    if (!calcNeighborResElement(from, candidates))
        return false;
    ResScoreMap scores;
    if (!filterResEle(from, line, atStart, candidates, scores, previous))
        return false;
    for (const auto& entry : scores)
        if (found == nullptr || entry.second < scores.at(found))
            found = entry.first;
    if (found == nullptr)
        return false;
    // Inserting at the end that grows keeps the chain in the order of the line.
    if (atStart)
        linkChain.insert(linkChain.begin(), found);
    else
        linkChain.push_back(found);
    // Marking comes before drawing, so a refused element stays used for the rest of the group.
    markUsed(found);
    if (!extendSearchLineGeo(found, line, atStart)) {
        // Taken but not drawn: it stays out of the chain and comes out as
        // it was read.
        linkChain.erase(std::find(linkChain.begin(), linkChain.end(), found));
        return false;
    }
    updateLineEnd(line, from, found, atStart);
    return true;
}

// Expects from to be drawn at this end of the line already, with previous as the element before
// it. Both move on by one after each successful step, so filterResEle gets the last two elements
// of the path.
void RespAndReslMerge::Work::searchRepeated(ResB* from, ResL* line, bool atStart, ResB* previous)
{
    // Every round takes one more element, so the elements bound the rounds.
    ResB* found = nullptr;
    for (std::size_t round = 0; round <= resElements.size() && searchOneEndEx(from, found, line, atStart, previous);
         ++round) {
        previous = from;
        from = found;
    }
}

// Returns a plain copy when the seed has no usable neighbours; extended tells processLink whether
// the line needs repairing.
std::unique_ptr<ResL> RespAndReslMerge::Work::extendSingleLineEx(ResL* seed, bool& extended)
{
    extended = false;
    ResElementList candidates;
    ResScoreMap scores;
    if (!calcNeighborResElement(seed, candidates) ||
        !filterResEle(seed, nullptr, false, candidates, scores, nullptr))
        return std::unique_ptr<ResL>(static_cast<ResL*>(seed->copy(serialForCopy()).release()));
    extended = true;
    ResB* west = nullptr;
    ResB* east = nullptr;
    resBestSides(seed, candidates, scores, west, east);

    std::unique_ptr<ResL> grown(static_cast<ResL*>(seed->copy(serialForCopy()).release()));
    // The start must be the western end, because west neighbours are added at the start and east
    // ones at the end. A seed drawn from x 9 to x 2 is reversed, and its endElement becomes the
    // startElement.
    const bool reversed = seed->line->getStart().getX() > seed->line->getEnd().getX();
    if (reversed)
        grown->line->reverse();
    grown->startElement = reversed ? seed->endElement : seed->startElement;
    grown->endElement = reversed ? seed->startElement : seed->endElement;
    markUsed(seed);
    linkChain.push_back(seed);
    // A neighbour refused here is neither used nor chained, so it stays available to later seeds
    // of the group.
    if (west != nullptr && extendSearchLineGeo(west, grown.get(), true)) {
        updateLineEnd(grown.get(), seed, west, true);
        linkChain.insert(linkChain.begin(), west);
        markUsed(west);
        searchRepeated(west, grown.get(), true, seed);
    }
    if (east != nullptr && extendSearchLineGeo(east, grown.get(), false)) {
        updateLineEnd(grown.get(), seed, east, false);
        linkChain.push_back(east);
        markUsed(east);
        searchRepeated(east, grown.get(), false, seed);
    }
    return grown;
}

// Returns either a copy of the seed or a new line through it, which the caller tells apart by
// isLine. The caller also fills in layerIndex and featureId.
std::unique_ptr<ResB> RespAndReslMerge::Work::extendSinglePointEx(ResP* seed)
{
    ResElementList candidates;
    ResScoreMap scores;
    if (!calcNeighborResElement(seed, candidates) ||
        !filterResEle(seed, nullptr, false, candidates, scores, nullptr))
        return seed->copy(serialForCopy());
    ResB* west = nullptr;
    ResB* east = nullptr;
    // A single candidate needs no score: its x picks the side, and an equal x counts as west.
    if (candidates.size() == 1) {
        if (resFirstEnd(candidates[0]).getX() > seed->point.getX())
            east = candidates[0];
        else
            west = candidates[0];
    } else {
        // An empty score map also leaves this true; both sides then stay null and the seed is
        // returned as a copy.
        bool allNegative = true;
        for (const auto& entry : scores)
            allNegative = allNegative && entry.second < 0.0;
        if (allNegative) {
            // Without any direction the nearest point wins.
            for (auto& entry : scores) {
                if (entry.first->isLine) {
                    // The largest score loses to a point on the same side, but a line alone on its
                    // side is still chosen, because resBestSides accepts the first score it meets
                    // there.
                    entry.second = DBL_MAX;
                    char text[96];
                    std::snprintf(text, sizeof text, "here is a resLine!(%f, %f)", seed->point.getX(),
                                  seed->point.getY());
                    StoreCore::Notes::add(text);
                } else {
                    entry.second = resSquared(static_cast<const ResP*>(entry.first)->point, seed->point);
                }
            }
        }
        resBestSides(seed, candidates, scores, west, east);
    }
    if (west == nullptr && east == nullptr)
        return seed->copy(serialForCopy());
    // Both neighbours are marked before the west walk starts, so that walk finds the east one
    // already used.
    if (west != nullptr) {
        usedElements.insert(west);
        linkChain.insert(linkChain.begin(), west);
    }
    if (east != nullptr) {
        usedElements.insert(east);
        linkChain.push_back(east);
    }
    std::unique_ptr<ResL> grown(new ResL());
    grown->serial = serialForCopy();
    grown->isLine = true;
    grown->line.reset(Geometries::GeometryFactory::createLineString());
    grown->line->appendPoint(seed->point);
    grown->startElement = west != nullptr ? west : seed;
    grown->endElement = east != nullptr ? east : seed;
    usedElements.insert(seed);
    if (west != nullptr && east != nullptr)
        markUsed(west);
    if (west != nullptr) {
        // The line has one vertex here, so west cannot be refused and the result needs no check.
        // Once west is drawn there is an angle to test, and east can be refused.
        extendSearchLineGeo(west, grown.get(), true);
        searchRepeated(west, grown.get(), true, seed);
    }
    if (east != nullptr) {
        if (extendSearchLineGeo(east, grown.get(), false)) {
            searchRepeated(east, grown.get(), false, seed);
        } else {
            // The line end turns back from the east neighbour: the line ends
            // at the seed, and the neighbour, taken already, stands alone.
            grown->endElement = seed;
            strandedElements.push_back(east);
        }
    }
    return grown;
}

// Returns false when the element's box is too close to square to settle a direction; first and
// second then hold the point projected onto the two longer sides. They are left untouched on a
// true return, and also on the false return for an element without a polygon.
bool RespAndReslMerge::Work::isAngleDefiniteRight(const ResB* element, Point& first, Point& second) const
{
    if (element->isLine)
        return true;
    const auto own = elementPolygonMap.find(const_cast<ResB*>(element));
    if (own == elementPolygonMap.end())
        return false;
    const Geometries::Box box = Algorithm::MinBox(polygonOf(own->second));
    // An area without a box offers no other direction.
    if (!box.isValid())
        return true;
    Algorithm::OwnedGeometry<Geometries::Polygon> rectangle(box.toPolygon());
    const Geometries::LinearRing* ring = rectangle != nullptr ? rectangle->getExteriorRing() : nullptr;
    if (ring == nullptr || ring->getPointsCount() < 4)
        return true;
    const Point& c0 = ring->getPoint(0);
    const Point& c1 = ring->getPoint(1);
    const Point& c2 = ring->getPoint(2);
    const Point& c3 = ring->getPoint(3);
    const double s01 = resSquared(c0, c1);
    const double s12 = resSquared(c1, c2);
    // The sides are squared lengths, so the ratio is squared too. With a ratio of 2 the limit is
    // 4: a box of 10 by 4 gives 100 / 16 = 6.25 and returns true, while 10 by 6 gives about 2.78
    // and goes on to the projections.
    const double ratio2 = settings.pointAngleAdjustRatio * settings.pointAngleAdjustRatio;
    const Point& point = static_cast<const ResP*>(element)->point;
    if (s01 > s12) {
        if (s01 / s12 > ratio2)
            return true;
        GeometryAlgorithm::cacPrjPoint2Line(c0, c1, point, first, kResTolerance);
        GeometryAlgorithm::cacPrjPoint2Line(c3, c2, point, second, kResTolerance);
        return false;
    }
    // Equal sides also come this way, so a square uses the sides c1-c2 and c0-c3.
    if (s12 / s01 > ratio2)
        return true;
    GeometryAlgorithm::cacPrjPoint2Line(c1, c2, point, first, kResTolerance);
    GeometryAlgorithm::cacPrjPoint2Line(c0, c3, point, second, kResTolerance);
    return false;
}

} // namespace CartoKernel
} // namespace Vel
