// Contour lookups by ID and the valley lines grown downhill from the
// highest contours.

#include <IsolineKernel/kernel/IsolineKernel.h>

#include <IsolineKernel/contour/ElevationReader.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <SpatialCalc/GeoSpatialCaculation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace IsolineKernel {

using Algorithm::AlgorithmVectorT;
using Algorithm::GeometryAlgorithm;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// Grows valley lines downhill from contour to contour and returns them grouped by start and then
// by level. resValley builds the contour group held in m_terrainGroup, starts from the highest
// contours, and starts again from the highest unvisited ones until none remain. Each start goes
// through expandValleyLines, which has getValleyLines draw one level and then turns the lower
// neighbours into the next. The ring lookups give null until the group is in place, and
// m_expandedContourSet carries the visited IDs from one start to the next.
struct FeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<StoreCore::Feature, FeatureDeleter>;

// The frame step appends the four frame sides as the last features.
constexpr std::size_t kFrameSides = 4;

} // namespace

// ---- Lookups ----------------------------------------------------------------------

Geometries::GeoVectorT<LinearRing*> IsolineKernel::getLinesFormElevationIDs(const AlgorithmVectorT<int>& ids)
{
    Geometries::GeoVectorT<LinearRing*> rings;
    // An unknown ID keeps its place as a null entry, so rings[i] belongs to ids[i]. getValleyLines
    // pairs rings with IDs by position and tests for null itself; dropping nulls here would shift
    // every later pair.
    for (int id : ids)
        rings.push_back(getLineFormElevationID(id));
    return rings;
}

LinearRing* IsolineKernel::getLineFormElevationID(const int& id)
{
    return m_terrainGroup ? m_terrainGroup->getContourRing(id) : nullptr;
}

IsolineKernel::ElevationList IsolineKernel::getElevationFormID(StoreCore::DataStore* store, const char* fieldName)
{
    if (store == nullptr)
        return {};
    // The order of the query result is passed on as it comes, so a caller that depends on ID order
    // has to sort, as resValley does.
    const StoreCore::StoreCoreVectorT<int> listed =
        store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    AlgorithmVectorT<int> ids;
    for (int id : listed)
        ids.push_back(id);
    return getElevationFormID(store, fieldName, ids);
}

// The result can be shorter than ids, because an ID whose feature does not load is skipped. Each
// elevation is therefore paired with its ID, and positions must not be matched against the input
// list.
IsolineKernel::ElevationList IsolineKernel::getElevationFormID(StoreCore::DataStore* store, const char* fieldName,
                                                              const AlgorithmVectorT<int>& ids)
{
    ElevationList elevations;
    if (store == nullptr)
        return elevations;
    std::unique_ptr<ElevationReader> reader;
    for (int id : ids) {
        FeaturePtr feature(store->GetFeature(id));
        if (!feature)
            continue;
        // Built from the first feature that loads and reused for the rest, which assumes they
        // share one field layout. The store's schema serves only when that feature has none of its
        // own.
        if (!reader) {
            const StoreCore::FeatureSchema* schema = feature->GetFeatureSchema();
            reader = std::make_unique<ElevationReader>(schema != nullptr ? schema : store->GetFeatureSchema(),
                                                       fieldName);
        }
        elevations.emplace_back(id, reader->read(*feature));
    }
    return elevations;
}

// ---- Valley growth -------------------------------------------------------------

IsolineKernel::Segments IsolineKernel::getValleyLines(const AlgorithmVectorT<int>& currentIDs,
                                                      std::vector<IndexList>& valleyIndices,
                                                      std::vector<AlgorithmVectorT<int>>& nextIDs,
                                                      std::vector<std::vector<IndexList>>& reachedIndices,
                                                      double directionWeight, double bendWeight,
                                                      double distanceWeight, double tolerance, double maxAngle,
                                                      double lengthFactor, double bisectorLimit)
{
    // Draws one level. On return nextIDs has grown by one list per current contour, while
    // reachedIndices has grown only for contours that have lower neighbours, so the two do not
    // line up by position when some contour has none.
    Segments segments;
    if (!m_terrainGroup)
        return segments;
    const Geometries::GeoVectorT<LinearRing*> rings = getLinesFormElevationIDs(currentIDs);
    // Lists already in nextIDs are kept, so this level's begin at base: with 3 lists present,
    // contour 0 finds its neighbours at index 3. They are all appended before the loop below,
    // which keeps the reference taken there valid.
    const std::size_t base = nextIDs.size();
    for (int id : currentIDs)
        nextIDs.push_back(m_terrainGroup->getNeighborContour(id, ContourGroup::kLowerNeighbors));

    // The longest valley line accepted, in the units of tolerance: a tolerance of 5 and a factor
    // of 3 allow 15, and a line of exactly 15 still passes.
    const double maxLength = tolerance * lengthFactor;
    for (std::size_t i = 0; i < currentIDs.size(); ++i) {
        const AlgorithmVectorT<int>& lower = nextIDs[base + i];
        if (lower.empty())
            continue;
        const Geometries::GeoVectorT<LinearRing*> lowerRings = getLinesFormElevationIDs(lower);
        std::vector<IndexList> reached;
        const IndexList noIndices;
        // A contour beyond the end of valleyIndices counts as one without valley points, so a
        // short or empty list is accepted.
        const IndexList& valleys = i < valleyIndices.size() ? valleyIndices[i] : noIndices;
        const LinearRing* ring = rings[i];
        if (valleys.empty() || ring == nullptr) {
            // Nothing to draw from: the lower contours' own valley points.
            for (const LinearRing* lowerRing : lowerRings)
                reached.push_back(lowerRing != nullptr ? Contour_Algorithm::getValleyPoints(lowerRing, tolerance,
                                                                                              maxAngle)
                                                       : IndexList());
            reachedIndices.push_back(std::move(reached));
            continue;
        }
        // The count includes the closing point. In a ring of 5 points vertex 4 repeats vertex 0,
        // so p = 4 is skipped and p = 0 takes vertex 3 as its previous one; taking vertex 4 would
        // give an angle with a side of zero length. Fewer than 4 points cannot form a closed
        // triangle.
        const std::uint64_t count = ring->getPointsCount();
        for (const LinearRing* lowerRing : lowerRings) {
            IndexList matched;
            // The lower ring's candidates, once for all valley points.
            const IndexList candidates =
                lowerRing != nullptr ? Contour_Algorithm::getValleyPoints(lowerRing, tolerance, maxAngle) : IndexList();
            for (std::uint64_t p : valleys) {
                // Vertex 0 takes vertex N - 2 as its previous neighbour.
                if (lowerRing == nullptr || count < 4 || p + 1 >= count)
                    continue;
                const Contour_Algorithm::FeaturePoint found = Contour_Algorithm::calculateFeaturePoint(
                    p, ring, lowerRing, candidates, directionWeight, bendWeight, distanceWeight);
                // A negative index means that no point was found on the lower ring. The test has
                // to precede the conversion to an unsigned index further down, where a negative
                // value would turn into a huge one.
                if (found.second < 0)
                    continue;
                const Point& at = ring->getPoint(p);
                const Point& feature = found.first;
                if (GeometryAlgorithm::cacPtDist(at, feature, true) > maxLength)
                    continue;
                const Point& prev = ring->getPoint(p == 0 ? count - 2 : p - 1);
                const Point& next = ring->getPoint(p + 1);
                const Point bisector = SpatialCalc::GeoSpatialCaculation::LinesHalfAnglePoint(at, prev, next, false);
                // Second of three tests a candidate must pass: near enough, close enough in
                // direction to the bisector at the valley vertex, and inside the angle formed with
                // its two neighbours. Failing one drops only this pair; the same vertex is still
                // tried against the other lower rings.
                if (GeometryAlgorithm::cacAngle(at, feature, bisector, GeometryAlgorithm::GeoALG_ZERO) > bisectorLimit)
                    continue;
                if (!Contour_Algorithm::isInsideAngle(at, prev, next, feature))
                    continue;
                Geometries::GeoVectorT<Point> ends;
                ends.push_back(at);
                ends.push_back(feature);
                segments.push_back(Geometries::GeometryFactory::createLineString(ends));
                matched.push_back(static_cast<std::uint64_t>(found.second));
            }
            // One list per lower ring, empty for a null ring or when nothing matched, so positions
            // follow the neighbour list. An index can occur twice when two valley points lead to
            // the same lower point.
            reached.push_back(std::move(matched));
        }
        reachedIndices.push_back(std::move(reached));
    }
    return segments;
}

// Repeats getValleyLines until a level has no lower contour with a ring. If 7 leads to 4 and 5,
// and both lead to 2, the levels are {7}, {4, 5} and {2}, giving three entries. The list arguments
// are working storage: currentIDs ends empty, and the other three are cleared after each level.
std::vector<IsolineKernel::Segments> IsolineKernel::expandValleyLines(
    AlgorithmVectorT<int>& currentIDs, std::vector<IndexList>& valleyIndices,
    std::vector<AlgorithmVectorT<int>>& nextIDs, std::vector<std::vector<IndexList>>& reachedIndices,
    double directionWeight, double bendWeight, double distanceWeight, double tolerance, double maxAngle,
    double lengthFactor, double bisectorLimit)
{
    std::vector<Segments> levels;
    while (!currentIDs.empty()) {
        Segments level = getValleyLines(currentIDs, valleyIndices, nextIDs, reachedIndices, directionWeight,
                                        bendWeight, distanceWeight, tolerance, maxAngle, lengthFactor,
                                        bisectorLimit);
        // Contours are marked even if no line was drawn from them; otherwise resValley would pick
        // them as starts again.
        for (int id : currentIDs)
            m_expandedContourSet.insert(id);

        // Each lower contour once, at its first occurrence: reached from
        // several contours of the level it would otherwise be drawn from
        // again and again, its copies multiplying level by level. An ID
        // without a contour record is left out.
        AlgorithmVectorT<int> joined;
        // Starts empty at each level, so it removes repeats within a level only. The end of the
        // loop depends on the neighbour lists running out.
        std::set<int> listed;
        for (const AlgorithmVectorT<int>& lower : nextIDs)
            for (int id : lower)
                if (listed.insert(id).second && getLineFormElevationID(id) != nullptr)
                    joined.push_back(id);
        nextIDs.clear();

        // Rebuilt in the order of joined, since getValleyLines matches the two by position. The
        // next level starts from the valley points of the whole ring, and the points recorded in
        // reachedIndices are discarded.
        valleyIndices.clear();
        for (int id : joined)
            valleyIndices.push_back(Contour_Algorithm::getValleyPoints(getLineFormElevationID(id), tolerance,
                                                                       maxAngle));
        reachedIndices.clear();
        levels.push_back(std::move(level));
        currentIDs = std::move(joined);
    }
    return levels;
}

std::vector<std::vector<IsolineKernel::Segments>> IsolineKernel::resValley(
    StoreCore::DataStore* store, const char* fieldName, double interval, double directionWeight, double bendWeight,
    double distanceWeight, double tolerance, double maxAngle, double lengthFactor, double bisectorLimit)
{
    std::vector<std::vector<Segments>> expansions;
    if (store == nullptr)
        return expansions;
    // The store, field name and interval are set before initialize, and the neighbour tree is
    // built while the store is still attached. The finished group then replaces the previous one,
    // and the lookups used below read from it.
    auto group = std::make_unique<ContourGroup>();
    group->setDataStore(store);
    group->setElevationFieldName(fieldName);
    group->setContourInterval(interval);
    group->initialize();
    group->buildNeighborTree();
    // The group keeps its records and tree; it reads nothing more.
    group->setDataStore(nullptr);
    m_terrainGroup = std::move(group);

    // Takes its list by value because expandValleyLines empties the one it is given. An empty
    // start still adds an entry, so the first expansion is the one from the highest contours even
    // if it holds no levels.
    const auto expandFrom = [&](AlgorithmVectorT<int> start) {
        std::vector<IndexList> valleyIndices;
        for (int id : start)
            valleyIndices.push_back(Contour_Algorithm::getValleyPoints(getLineFormElevationID(id), tolerance,
                                                                       maxAngle));
        std::vector<AlgorithmVectorT<int>> nextIDs;
        std::vector<std::vector<IndexList>> reachedIndices;
        expansions.push_back(expandValleyLines(start, valleyIndices, nextIDs, reachedIndices, directionWeight,
                                               bendWeight, distanceWeight, tolerance, maxAngle, lengthFactor,
                                               bisectorLimit));
    };

    // The contours: every feature but the frame sides (the last four ids)
    // that has a contour record, in ascending id.
    ElevationList contours = getElevationFormID(store, fieldName);
    std::sort(contours.begin(), contours.end(),
              [](const std::pair<int, double>& a, const std::pair<int, double>& b) { return a.first < b.first; });
    // Relies on the sort above to put the frame sides last: of 10 features read 6 remain, and of 3
    // none. It must also come before the removal of IDs without a record, which could take out
    // frame sides first and make this cut real contours.
    contours.resize(contours.size() > kFrameSides ? contours.size() - kFrameSides : 0);
    contours.erase(std::remove_if(contours.begin(), contours.end(),
                                  [this](const std::pair<int, double>& c) {
                                      return m_terrainGroup->getContour(c.first) == nullptr;
                                  }),
                   contours.end());

    AlgorithmVectorT<int> start;
    for (int id : m_terrainGroup->getMaxElevationIDs())
        if (m_terrainGroup->getContour(id) != nullptr)
            start.push_back(id);
    expandFrom(start);

    // Picks up contours that no earlier expansion reached, such as those on a separate lower hill.
    // The list is rebuilt each round because one expansion can visit many contours, and those it
    // started from are marked and drop out.
    for (;;) {
        ElevationList remaining;
        for (const std::pair<int, double>& c : contours)
            if (m_expandedContourSet.count(c.first) == 0)
                remaining.push_back(c);
        if (remaining.empty())
            break;
        // Highest first; equal elevations stay in ascending id.
        std::stable_sort(remaining.begin(), remaining.end(),
                         [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                             return a.second > b.second;
                         });
        // Takes the whole group at the top elevation: with 50, 50 and 40 remaining, both 50s start
        // together. The 40 gets its own round only if they do not reach it.
        AlgorithmVectorT<int> next;
        for (const std::pair<int, double>& c : remaining)
            if (c.second == remaining.front().second)
                next.push_back(c.first);
        expandFrom(next);
    }
    return expansions;
}

} // namespace IsolineKernel
} // namespace Vel
