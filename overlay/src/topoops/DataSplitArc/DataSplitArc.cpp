/*
 * Cuts the lines of data stores into pieces, either feature by feature in the store mode or
 * through a topology; process() picks the path from the mode bits. Callers first fill the split,
 * restrict and result lists and the settings, then call process(). The tolerances sit in the
 * object behind getDataSpatialCheck(), while the mode and the distances are members here.
 * cutAtFeet() and endRuleDrops() are geometric helpers that the store mode uses as well.
 */
#include <OverlayOps/topoops/DataSplitArc.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topoops/DataPointSplitArc.h>

#include "SplitArcShared.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace OverlayOps {

using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

// Zeros switch options off: mode 0 sends process() down the topology path, and in the store mode a
// zero m_breakLengthEpsilon skips the bend split and a zero m_bufferDistance makes the line itself
// the query area.
DataSplitArc::DataSplitArc()
    : m_processMode(0)
    , m_breakLengthEpsilon(0)
    , m_breakAngleEpsilon(0)
    , m_bufferDistance(0)
    , m_breakDistance(0)
{
}

DataSplitArc::~DataSplitArc()
{
    reset();
}

DataSplitArc* DataSplitArc::create()
{
    return new DataSplitArc();
}

void DataSplitArc::destroy(DataSplitArc*& op)
{
    delete op;
    op = nullptr;
}

void DataSplitArc::setFuzzyTolerance(double value) { getDataSpatialCheck()->setFuzzyTolerance(value); }
double DataSplitArc::getFuzzyTolerance() const { return getDataSpatialCheck()->getFuzzyTolerance(); }
void DataSplitArc::setIntersectionEpsilon(double value) { getDataSpatialCheck()->setIntersectionEpsilon(value); }
double DataSplitArc::getIntersectionEpsilon() const { return getDataSpatialCheck()->getIntersectionEpsilon(); }
void DataSplitArc::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}
double DataSplitArc::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}
void DataSplitArc::setSplitArcCheckDuplicate(bool value) { getDataSpatialCheck()->setSplitArcCheckDuplicate(value); }
void DataSplitArc::setPrecision(int value) { getDataSpatialCheck()->setPrecision(value); }
void DataSplitArc::setTesselationMode(bool value) { getDataSpatialCheck()->setTesselationMode(value); }
void DataSplitArc::setMemeoryLinkFIDs(bool value) { getDataSpatialCheck()->setMemeoryLinkFIDs(value); }
void DataSplitArc::setMainIDNormalize(bool value) { getDataSpatialCheck()->setMainIDNormalize(value); }
void DataSplitArc::setLinkArcStyle(unsigned char style) { getDataSpatialCheck()->setLinkArcStyle(style); }
void DataSplitArc::addNameField(const char* name) { getDataSpatialCheck()->addNameFields(name); }

void DataSplitArc::addSplitDataStore(DataStore* store)
{
    if (store != nullptr)
        m_splitStores.push_back(store);
}

void DataSplitArc::addRestrictDataStore(DataStore* store)
{
    if (store != nullptr)
        m_restrictStores.push_back(store);
}

// The order of calls counts in the store mode: line layer i writes to result store i, and the last
// result store takes the layers left over.
void DataSplitArc::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultStores.push_back(store);
}

bool DataSplitArc::process()
{
    if (m_processMode & kStoreMode)
        return splitLineString();
    buildTopology();
    return exportResultData();
}

bool DataSplitArc::endRuleDrops(const LineString* line, int segment, const Point& foot, double length) const
{
    if (!(m_processMode & kEndRule) || !(m_breakDistance > 0))
        return false;
    // Walked only when the rule is on: it costs a pass over the line.
    const double d = DataPointSplitArc::distanceAlong(line, segment, foot);
    // Both bounds are inclusive: with length 100 and m_bufferDistance 5, feet at 5 and 95 are
    // dropped and a foot at 6 stays.
    return d <= m_bufferDistance || length - d <= m_bufferDistance;
}

// Returns new lines that the caller must destroy, or an empty list when the line stays whole. The
// feet are taken by value because they are sorted here.
std::vector<LineString*> DataSplitArc::cutAtFeet(const LineString* line, std::vector<SplitPoint> feet)
{
    std::vector<LineString*> pieces;
    if (line == nullptr || line->getPointsCount() < 2)
        return pieces;
    const std::size_t count = static_cast<std::size_t>(line->getPointsCount());
    // Along the line: by segment, then by the distance from the segment's
    // first vertex; equal keys keep the order they came in.
    std::stable_sort(feet.begin(), feet.end(), [line](const SplitPoint& a, const SplitPoint& b) {
        if (a.segment != b.segment)
            return a.segment < b.segment;
        const Point& start = line->getPoint(static_cast<std::uint64_t>(a.segment < 0 ? 0 : a.segment));
        return splitArcDistance(start, a.foot) < splitArcDistance(start, b.foot);
    });
    Geometries::GeoVectorT<Point> current;
    // Skips a point equal to the one before it, so a foot lying on a vertex does not leave that
    // vertex twice in a piece.
    auto append = [&current](const Point& point) {
        if (current.empty() || !(current[current.size() - 1] == point))
            current.push_back(point);
    };
    auto emit = [&pieces, &current]() {
        // A piece of one distinct vertex has no length: nothing is lost by
        // leaving it out.
        if (current.size() >= 2)
            pieces.push_back(Geometries::GeometryFactory::createLineString(current));
    };
    std::size_t next = 0;
    while (next < feet.size() && feet[next].segment < 0)
        ++next;
    append(line->getPoint(0));
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // Each foot ends one piece and starts the next. For (0,0) (10,0) (10,10) with feet (4,0)
        // on segment 0 and (10,3) on segment 1, the pieces are (0,0) (4,0), then (4,0) (10,0)
        // (10,3), then (10,3) (10,10).
        for (; next < feet.size() && feet[next].segment == static_cast<int>(i); ++next) {
            append(feet[next].foot);
            emit();
            current.clear();
            append(feet[next].foot);
        }
        append(line->getPoint(static_cast<std::uint64_t>(i + 1)));
    }
    emit();
    // A single piece means no foot really divided the line, so it is released and the empty list
    // tells the caller to keep the original.
    if (pieces.size() < 2) {
        for (LineString* piece : pieces)
            Geometries::GeometryFactory::destoryGeometry(piece);
        pieces.clear();
    }
    return pieces;
}

bool DataSplitArc::exportResultData()
{
    if (m_splitStores.empty() && !(m_processMode & kBendSplit))
        return DataPointSplitArc::copyOrigins(m_frame.getOriginDataStores(), m_resultStores, "split arcs");
    return DataPointSplitArc::writeArcs(m_frame, m_resultStores, true, 11, "split arcs");
}

// Clears the lists without deleting the stores in them, and leaves the mode and the distances as
// they were.
void DataSplitArc::reset()
{
    m_frame.reset();
    m_splitStores.clear();
    m_restrictStores.clear();
    m_resultStores.clear();
}

} // namespace OverlayOps
} // namespace Vel
