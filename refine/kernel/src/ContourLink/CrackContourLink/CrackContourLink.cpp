// Life cycle, the run, the elevation levels, the work list and the
// registration of joins.

#include <RefineKernel/ContourLink/CrackContourLink.h>

#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <map>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;
using Geometries::LineString;

namespace {

// Given to setQuadrantSegments in bufferOf, so a quarter circle is drawn in 16 steps of 90 / 16 =
// 5.625 degrees each.
const int kContourBufferSegments = 16;
const int kContourBufferSquareEnds = 3;
const int kContourBufferRoundJoins = 1;

} // namespace

CrackContourLink* CrackContourLink::create()
{
    return new CrackContourLink();
}

void CrackContourLink::destroy(CrackContourLink*& link)
{
    // The pointer comes in by reference and is nulled afterwards, so a second call with the same
    // variable deletes null, which does nothing.
    delete link;
    link = nullptr;
}

CrackContourLink::CrackContourLink() = default;

// The kept geometries are left out of the copy on purpose: releaseKept destroys them, and two
// objects listing the same ones would destroy them twice.
CrackContourLink::CrackContourLink(const CrackContourLink& other)
    : m_index(other.m_index),
      m_geometryElevations(other.m_geometryElevations),
      m_serials(other.m_serials),
      m_nextSerial(other.m_nextSerial),
      m_elevationLevels(other.m_elevationLevels),
      m_levelGeometries(other.m_levelGeometries),
      m_geometryLevels(other.m_geometryLevels),
      m_contours(other.m_contours),
      m_processMode(other.m_processMode),
      m_contourInterval(other.m_contourInterval),
      m_bufferDistance(other.m_bufferDistance),
      m_partitionBuffer(other.m_partitionBuffer),
      m_partitionPolygons(other.m_partitionPolygons),
      m_failedPieces(other.m_failedPieces),
      m_fuzzyTolerance(other.m_fuzzyTolerance),
      m_intersectionEpsilon(other.m_intersectionEpsilon),
      m_redundancyVertexTolerance(other.m_redundancyVertexTolerance)
{
}

CrackContourLink& CrackContourLink::operator=(const CrackContourLink& other)
{
    if (this != &other) {
        // The full copy is made before anything is released, so an exception while copying leaves
        // this object as it was. The moves below then take from the local copy and leave other
        // untouched.
        CrackContourLink copy(other);
        releaseKept();
        m_index = copy.m_index;
        m_geometryElevations = std::move(copy.m_geometryElevations);
        m_serials = std::move(copy.m_serials);
        m_nextSerial = copy.m_nextSerial;
        m_elevationLevels = std::move(copy.m_elevationLevels);
        m_levelGeometries = std::move(copy.m_levelGeometries);
        m_geometryLevels = std::move(copy.m_geometryLevels);
        m_contours = std::move(copy.m_contours);
        m_processMode = copy.m_processMode;
        m_contourInterval = copy.m_contourInterval;
        m_bufferDistance = copy.m_bufferDistance;
        m_partitionBuffer = copy.m_partitionBuffer;
        m_partitionPolygons = std::move(copy.m_partitionPolygons);
        m_failedPieces = std::move(copy.m_failedPieces);
        m_fuzzyTolerance = copy.m_fuzzyTolerance;
        m_intersectionEpsilon = copy.m_intersectionEpsilon;
        m_redundancyVertexTolerance = copy.m_redundancyVertexTolerance;
    }
    return *this;
}

CrackContourLink::~CrackContourLink()
{
    releaseKept();
}

void CrackContourLink::addGeometryElevation(Geometry* geometry, double elevation)
{
    // A geometry added a second time is ignored, and the first elevation given for it stands.
    if (geometry == nullptr || m_serials.count(geometry) != 0)
        return;
    m_serials.emplace(geometry, m_nextSerial++);
    m_geometryElevations.emplace_back(geometry, elevation);
}

void CrackContourLink::addPartitionPolygon(Geometry* polygon)
{
    if (polygon != nullptr)
        m_partitionPolygons.push_back(polygon);
}

void CrackContourLink::reset()
{
    // The index pointer, the process mode, the distances and the tolerances survive a reset; only
    // the lines, the polygons and what was derived from them go.
    m_geometryElevations.clear();
    m_serials.clear();
    m_nextSerial = 0;
    m_elevationLevels.clear();
    m_levelGeometries.clear();
    m_geometryLevels.clear();
    m_contours.clear();
    m_failedPieces.clear();
    m_partitionPolygons.clear();
    // After the maps, so that nothing names a freed geometry.
    releaseKept();
}

bool CrackContourLink::getElevation(const Geometry* geometry, double& elevation) const
{
    // For a geometry without a level the elevation argument is left as the caller set it, so the
    // return value must be checked first.
    std::size_t level = 0;
    if (!hasLevel(geometry, level))
        return false;
    elevation = m_elevationLevels[level];
    return true;
}

bool CrackContourLink::process()
{
    // Both values must be nonzero. With an interval of 0 the neighbour search would look for lines
    // at the line's own elevation.
    if (m_bufferDistance == 0 || m_contourInterval == 0)
        return false;
    // The levels and the work list must exist before any linking: the searches read elevations
    // through the levels, and interpolate walks m_contours.
    if (!buildGeometryElevInfo() || !sortContour())
        return false;
    bool result = true;
    if ((m_processMode & kLinkPieces) != 0) {
        // Each pass gets its own variable so that both run; writing the calls directly around ||
        // would skip the second after a success in the first.
        const bool one = interpolate(1);
        const bool two = interpolate(2);
        result = one || two;
    }
    if ((m_processMode & kCloseRings) != 0) {
        const bool rings = interpolateRing();
        // A ring pass that fails does not undo an earlier success, and without the linking bit
        // result is still true here.
        result = result || rings;
    }
    if ((m_processMode & kPartitionJoins) != 0) {
        for (Geometry* polygon : m_partitionPolygons)
            partitionRelateInterpolate(polygon);
    }
    return result;
}

bool CrackContourLink::preProcess()
{
    return buildGeometryElevInfo() && sortContour();
}

// Turns the flat list of added lines into levels numbered by rising elevation, since the map is
// sorted by key. From empty levels, lines added at 20, 10 and 20 give level 0 for elevation 10
// with entry 1, and level 1 for elevation 20 with entries 0 and 2.
bool CrackContourLink::buildGeometryElevInfo()
{
    if (m_geometryElevations.empty())
        return false;
    // Exact equality groups the lines; each group in the order added.
    std::map<double, LevelLines> byElevation;
    for (std::size_t i = 0; i < m_geometryElevations.size(); ++i)
        byElevation[m_geometryElevations[i].second].emplace_back(i, m_geometryElevations[i].first);
    for (auto& level : byElevation) {
        const std::size_t k = m_elevationLevels.size();
        m_elevationLevels.push_back(level.first);
        for (const auto& line : level.second)
            m_geometryLevels[line.second] = k;
        // The group is moved away only after the loop above has read it.
        m_levelGeometries.push_back(std::move(level.second));
    }
    return true;
}

// Fills the work list with each line and its length, longest first, so the linking loop tries long
// lines as references before short ones. The stored length is reused when updateInfo places a
// joined line.
bool CrackContourLink::sortContour()
{
    if (m_geometryElevations.empty())
        return false;
    for (const auto& entry : m_geometryElevations)
        m_contours.emplace_back(entry.first, Algorithm::GeometryAlgorithm::cacGeometryLength(entry.first));
    // Stable: lines of equal length keep the order they were added in.
    std::stable_sort(m_contours.begin(), m_contours.end(),
                     [](const ContourEntry& x, const ContourEntry& y) { return x.second > y.second; });
    return true;
}

bool CrackContourLink::hasLevel(const Geometry* geometry, std::size_t& level) const
{
    const auto it = m_geometryLevels.find(geometry);
    if (it == m_geometryLevels.end())
        return false;
    level = it->second;
    return true;
}

std::size_t CrackContourLink::serialOf(const Geometry* geometry) const
{
    const auto it = m_serials.find(geometry);
    // An unknown geometry gets the next unused number, which is higher than any handed out, so it
    // ranks after all known ones.
    return it == m_serials.end() ? m_nextSerial : it->second;
}

// Replaces the pieces by the joined line in the level, the index and the work list. It relies on
// all pieces sharing one elevation, as the neighbour search ensures, because the level of the
// first known piece is used for all. Every false return comes before the first change, so the
// caller still holds the joined line and must dispose of it.
bool CrackContourLink::updateInfo(LineString* joined, const LineList& pieces)
{
    if (joined == nullptr || pieces.empty() || m_index == nullptr)
        return false;
    const LineString* first = nullptr;
    std::size_t level = 0;
    for (const LineString* piece : pieces) {
        if (piece != nullptr && hasLevel(piece, level)) {
            first = piece;
            break;
        }
    }
    if (first == nullptr)
        return false;
    // The index forgets a geometry's record with its last entry: read it
    // before the pieces go.
    int featureId = -1;
    // If the search leaves these untouched, the joined line is indexed with -1 for both.
    int layerId = -1;
    m_index->search(first, featureId, layerId);

    LevelLines& lines = m_levelGeometries[level];
    for (LineString* piece : pieces) {
        if (piece == nullptr)
            continue;
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [piece](const std::pair<std::size_t, Geometry*>& entry) {
                                       return entry.second == piece;
                                   }),
                    lines.end());
        m_index->remove(piece);
        // The piece is kept rather than destroyed because m_geometryLevels and m_serials still
        // hold its address. Were it freed, a new line could be created at that address and be
        // taken for the old one.
        keep(piece);
    }
    const std::size_t serial = m_nextSerial++;
    m_serials.emplace(joined, serial);
    lines.emplace_back(serial, joined);
    m_index->insert(joined, featureId, layerId);
    m_geometryLevels[joined] = level;

    // This changes positions in m_contours, so a loop that walks it by index has to start over
    // after a successful call.
    m_contours.erase(std::remove_if(m_contours.begin(), m_contours.end(),
                                    [&pieces](const ContourEntry& entry) {
                                        return std::find(pieces.begin(), pieces.end(), entry.first) !=
                                               pieces.end();
                                    }),
                     m_contours.end());
    const double length = Algorithm::GeometryAlgorithm::cacGeometryLength(joined);
    // The comparison is strict, so the joined line goes behind entries of equal length: with 90,
    // 60 and 40 listed, a new line of 60 lands between 60 and 40.
    const auto shorter = std::find_if(m_contours.begin(), m_contours.end(),
                                      [length](const ContourEntry& entry) { return entry.second < length; });
    if (shorter != m_contours.end())
        m_contours.insert(shorter, ContourEntry(joined, length));
    return true;
}

// Takes over the line passed in: the result is either that same line or a repaired one, with the
// input destroyed. Callers may use only the returned pointer, which is null for null input.
LineString* CrackContourLink::removeSelfCrossings(LineString* line) const
{
    using Algorithm::GeometryAlgorithm;
    if (line == nullptr ||
        !GeometryAlgorithm::isLineStringSelfIntersect(line, m_fuzzyTolerance, m_intersectionEpsilon, 4,
                                                      GeometryAlgorithm::GeoALG_ZERO))
        return line;
    LineString* repaired =
        GeometryAlgorithm::removeLineSelfIntersection(line, m_fuzzyTolerance, m_intersectionEpsilon);
    // Destroyed only now, because the repair above reads from it.
    Geometries::GeometryFactory::destoryGeometry(line);
    return repaired;
}

// The caller owns the returned buffer and must destroy it, as searchInterpolateContour does; it
// also checks for null.
Geometry* CrackContourLink::bufferOf(const Geometry* geometry, double distance) const
{
    CartoKernel::GeometryUtilBufferNormalize buffer;
    buffer.setQuadrantSegments(kContourBufferSegments);
    buffer.setEndCapStyle(kContourBufferSquareEnds);
    buffer.setJoinStyle(kContourBufferRoundJoins);
    buffer.setFuzzyTolerance(m_fuzzyTolerance);
    buffer.setIntersectionEpsilon(m_intersectionEpsilon);
    buffer.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    return buffer.getBuffer(geometry, distance);
}

void CrackContourLink::keep(Geometry* geometry)
{
    // The set lets each geometry into the list once, so releaseKept cannot destroy it twice.
    if (geometry != nullptr && m_keptSet.insert(geometry).second)
        m_kept.push_back(geometry);
}

void CrackContourLink::releaseKept()
{
    for (Geometry* geometry : m_kept)
        Geometries::GeometryFactory::destoryGeometry(geometry);
    // Emptying both containers makes a repeated call harmless, as when the destructor follows a
    // reset.
    m_kept.clear();
    m_keptSet.clear();
}

} // namespace RefineKernel
} // namespace Vel
