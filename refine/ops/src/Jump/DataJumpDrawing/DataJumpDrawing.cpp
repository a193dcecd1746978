/*
 * Redraws source lines where they run through a zone made from the restrict layers. With restrict
 * lines the zone is a union of buffers, and long stretches inside it become pieces set off to
 * alternating sides; with restrict polygons the zone is their union, and the pieces stay on the
 * line. process() checks the settings, computes the zone once and handles the source layers in
 * turn: cut at the zone, sort by length, replace long stretches, write through a topology. The
 * working lists are members that own their lines for one source layer and are emptied before the
 * next.
 */
#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>

#include "JumpPieces.h"

#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/operator/OperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

using Algorithm::PolygonSetOperator;
using Geometries::Geometry;
using Geometries::GeometryType;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

constexpr double kJumpPi = 3.14159265358979323846;
// Map millimetres to ground metres at the scale denominator.
constexpr double kJumpMapUnit = 0.001;
// The node and arc steps of the writing topology: self-intersections, arc
// intersections, redundant vertices, node fitting, duplicate arcs, pseudo
// nodes.
constexpr std::uint16_t kJumpTopologySteps = 63;
// Arcs join at a pseudo node only when layer, name and feature agree: the
// lines keep their own features, so a join across two features would write
// one of them with the other's attributes.
constexpr unsigned char kJumpLinkArcStyle = 7;

struct JumpGeometryDeleter {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
using JumpGeometryPtr = std::unique_ptr<Geometry, JumpGeometryDeleter>;

struct JumpSetOperatorDeleter {
    void operator()(PolygonSetOperator* op) const { PolygonSetOperator::destroy(op); }
};

struct JumpTopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};

// Lines of one run, owned, each with its source feature id.
class JumpLineList {
public:
    // The list owns raw pointers, so copying it is forbidden: two lists would release the same
    // lines.
    JumpLineList() = default;
    ~JumpLineList() { clear(); }
    JumpLineList(const JumpLineList&) = delete;
    JumpLineList& operator=(const JumpLineList&) = delete;

    // Takes over the line; a null line is dropped.
    void add(LineString* line, int fid)
    {
        if (line != nullptr)
            lines.push_back({line, fid});
    }
    void clear()
    {
        for (DataJumpDrawing::IdentifiedLine& entry : lines)
            Geometries::GeometryFactory::destoryGeometry(entry.line);
        lines.clear();
    }
    // Open to its users, who take a line out by setting its entry to null, so that clear() does
    // not release a line that now belongs to someone else.
    std::vector<DataJumpDrawing::IdentifiedLine> lines;
};

// The drawing's working lists are plain vectors that release nothing by themselves, so this does
// it for them.
void releaseJumpLines(std::vector<DataJumpDrawing::IdentifiedLine>& lines)
{
    for (DataJumpDrawing::IdentifiedLine& entry : lines)
        Geometries::GeometryFactory::destoryGeometry(entry.line);
    lines.clear();
}

// Copies of the line parts of a geometry, appended.
void appendJumpLineParts(const Geometry* geometry, int fid, JumpLineList& out)
{
    if (geometry == nullptr)
        return;
    // Types other than these two add nothing, so a source line that only touches the zone at a
    // point yields no piece from it.
    const GeometryType type = geometry->getGeometryType();
    if (type == Geometries::GeometryType_LineString) {
        out.add(static_cast<const LineString*>(geometry)->clone(), fid);
    } else if (type == Geometries::GeometryType_MultiLineString) {
        const auto* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            if (lines->getLineString(i) != nullptr)
                out.add(lines->getLineString(i)->clone(), fid);
    }
}

bool readJumpLines(DataStore* store, JumpLineList& out)
{
    // The parts are cloned, so the list does not depend on the feature once the callback has
    // returned.
    return OverlayOps::readBlocks(store, nullptr, [&out](int fid, StoreCore::Feature& feature) {
        appendJumpLineParts(feature.GetGeometry(), fid, out);
        return true;
    });
}

// The point of the line nearest to p: its squared distance and its
// distance along the line.
struct JumpNearest {
    // Starts at the largest double so that the first segment measured replaces it. A line with
    // fewer than two points keeps this value and measure 0.
    double squared = std::numeric_limits<double>::max();
    double measure = 0;
};

// Projects p onto each segment, limits the foot to the segment and keeps the nearest. For the line
// (0,0), (10,0), (10,10) and p = (12,4), the first segment gives squared distance 20 at measure
// 10, the second gives 4 at 10 + 4, so the answer is measure 14.
JumpNearest jumpNearestOnLine(const LineString& line, const Point& p)
{
    const Geometries::GeoVectorT<Point>& points = line.getPoints();
    JumpNearest best;
    double walked = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const double dx = points[k + 1].getX() - points[k].getX();
        const double dy = points[k + 1].getY() - points[k].getY();
        const double squared = dx * dx + dy * dy;
        // A segment of no length has no direction; t stays 0 and its start point is used, which
        // avoids a division by zero.
        double t = squared > 0
            ? ((p.getX() - points[k].getX()) * dx + (p.getY() - points[k].getY()) * dy) / squared
            : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        const double ex = points[k].getX() + t * dx - p.getX();
        const double ey = points[k].getY() + t * dy - p.getY();
        // With equal distances the earlier place on the line wins, because the comparison is
        // strict.
        if (ex * ex + ey * ey < best.squared) {
            best.squared = ex * ex + ey * ey;
            best.measure = walked + t * std::sqrt(squared);
        }
        walked += std::sqrt(squared);
    }
    return best;
}

// The parts of each source line inside and outside the zone, redundant
// vertices removed, each with the feature id of its line and running in
// its line's direction. The overlay runs line by line, so every part knows
// its line; lines whose box misses the zone's lie wholly outside.
void jumpZoneParts(const Geometry* zone, const JumpLineList& sources, double redundancyTolerance,
                   JumpLineList& inside, JumpLineList& outside)
{
    const Geometries::Envelope zoneBox = zone->getEnvelope();
    for (const DataJumpDrawing::IdentifiedLine& source : sources.lines) {
        const Geometries::Envelope box = source.line->getEnvelope();
        // Strict comparisons, so boxes that merely touch still go through the overlay.
        if (box.getMaxX() < zoneBox.getMinX() || box.getMinX() > zoneBox.getMaxX()
            || box.getMaxY() < zoneBox.getMinY() || box.getMinY() > zoneBox.getMaxY()) {
            outside.add(source.line->clone(), source.fid);
            continue;
        }
        for (const bool in : {true, false}) {
            JumpGeometryPtr parts(in ? GeosBridge::GeometryAlgo::intersection(source.line, zone)
                                     : GeosBridge::GeometryAlgo::difference(source.line, zone));
            JumpLineList pieces;
            appendJumpLineParts(parts.get(), source.fid, pieces);
            for (DataJumpDrawing::IdentifiedLine& piece : pieces.lines) {
                LineString* line = piece.line;
                // The piece changes owner here. Without the null, the pieces list would release a
                // line that inside or outside is about to take.
                piece.line = nullptr;
                Algorithm::GeometryAlgorithm::removeRedundancyVertex(line, redundancyTolerance, true, true, false);
                // Checked after the vertex removal; a piece that is gone by then is dropped.
                if (line == nullptr)
                    continue;
                // The overlay may return a piece running backwards. Both ends are measured along
                // the source line: a piece starting at measure 30 and ending at 12 is reversed so
                // that it runs from 12 to 30. The drawing needs this, as right and left depend on
                // direction.
                if (jumpNearestOnLine(*source.line, line->getPoints()[0]).measure
                    > jumpNearestOnLine(*source.line, line->getPoints()[line->getPointsCount() - 1]).measure)
                    line->reverse();
                (in ? inside : outside).add(line, source.fid);
            }
        }
    }
}

// The pieces' lines run through a topology of their own and are rebuilt
// into the result layer with the attributes of their own source features.
bool writeJumpLines(DataStore* source, DataStore* result, const std::vector<DataJumpDrawing::IdentifiedLine>& lines,
                    double fuzzy, double intersection, double redundancy)
{
    std::unique_ptr<Algorithm::Topology, JumpTopologyDeleter> topology(Algorithm::Topology::createTopology());
    if (topology == nullptr)
        return LastError::fail("jump drawing", "no topology can be made for the written lines");
    // Tolerances and link settings are made before the lines are added and the node and arc steps
    // run.
    topology->setFuzzyTolerance(fuzzy);
    topology->setIntersectionEpsilon(intersection);
    topology->setRedundancyVertexTolerance(redundancy);
    topology->setMemeoryLinkFIDs(true);
    topology->setLinkArcStyle(kJumpLinkArcStyle);
    // Lines without a geometry or with a negative feature id are left out. The topology gets
    // clones, so the lines passed in still belong to the caller, who releases them.
    for (const DataJumpDrawing::IdentifiedLine& entry : lines)
        if (entry.line != nullptr && entry.fid >= 0)
            topology->addLineString(entry.line->clone(), true, entry.fid, 0, 0, -1);
    topology->dealNodeArcTopology(kJumpTopologySteps);

    OverlayOps::TopologyArcBuilder builder;
    StoreCore::StoreCoreVectorT<DataStore*> sources;
    // One source and one result are given, so the builder finds attributes in the same layer the
    // feature ids were read from.
    sources.push_back(source);
    StoreCore::StoreCoreVectorT<DataStore*> results;
    results.push_back(result);
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    builder.setTopology(topology.get());
    builder.setRestuctEntity(false);
    if (!builder.restructGeometry())
        return LastError::fail("jump drawing", LastError::has() ? LastError::text()
                                                                : std::string("the redrawn lines cannot be written"));
    return true;
}

} // namespace

DataJumpDrawing* DataJumpDrawing::create()
{
    return new DataJumpDrawing();
}

// Also sets the caller's pointer to null, so it cannot be used or destroyed again by mistake.
void DataJumpDrawing::destroy(DataJumpDrawing*& drawing)
{
    delete drawing;
    drawing = nullptr;
}

// 5 degrees, held in radians: about 0.0873.
DataJumpDrawing::DataJumpDrawing() : m_simplifyAngle(kJumpPi * 5.0 / 180.0) {}

DataJumpDrawing::~DataJumpDrawing()
{
    clearWorkingLists();
}

// A line may stand in only one of these four lists, otherwise it would be released twice.
void DataJumpDrawing::clearWorkingLists()
{
    releaseJumpLines(m_offsetLines);
    releaseJumpLines(m_longLines);
    releaseJumpLines(m_onLines);
    releaseJumpLines(m_shortLines);
}

// The layers are not owned, so their lists are only emptied. Scale, symbol and tolerance settings
// stay as they were for the next run.
void DataJumpDrawing::reset()
{
    m_restrictLayers.clear();
    m_resultLayers.clear();
    m_sourceLayers.clear();
    m_resultErrorLayers.clear();
    m_resLineWidths.clear();
    clearWorkingLists();
}

void DataJumpDrawing::addRestrictLayer(DataStore* store)
{
    // Null is dropped here because process() and the zone builders use the entries unchecked. The
    // source and result lists do keep nulls: they are paired by index, and dropping one would
    // shift the pairs after it.
    if (store != nullptr)
        m_restrictLayers.push_back(store);
}

void DataJumpDrawing::addSourceLayer(DataStore* store)
{
    m_sourceLayers.push_back(store);
}

void DataJumpDrawing::addResultLayer(DataStore* store)
{
    m_resultLayers.push_back(store);
}

void DataJumpDrawing::addResultErrorLayer(DataStore* store)
{
    m_resultErrorLayers.push_back(store);
}

// Adds to the layers already listed and does not replace them; reset() empties the list. The two
// setters that follow work the same way.
void DataJumpDrawing::setSourceLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        m_sourceLayers.push_back(store);
}

void DataJumpDrawing::setResultLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        m_resultLayers.push_back(store);
}

void DataJumpDrawing::setResultErrorLayers(const StoreList& layers)
{
    for (DataStore* store : layers)
        m_resultErrorLayers.push_back(store);
}

// emplace() does not overwrite, so the first width given for a layer stands until reset(). Only
// the line mode uses these widths.
void DataJumpDrawing::addResLineWidth(DataStore* restrictLayer, double width)
{
    m_resLineWidths.emplace(restrictLayer, width);
}

// Values below 2 are refused and the earlier setting is kept.
bool DataJumpDrawing::setJumpTimes(int value)
{
    if (value < 2)
        return false;
    m_jumpTimes = value;
    return true;
}

// Checks the settings, then picks the mode from the geometry type of the first restrict layer
// alone; the others are handled in the same mode. False comes with a reason in LastError.
bool DataJumpDrawing::process()
{
    if (m_restrictLayers.empty())
        return LastError::fail("jump drawing", "no restrict layer");
    // Written as "not above 0" so that a NaN is refused too.
    if (!(m_scale > 0) || !(m_symbolLen > 0))
        return LastError::fail("jump drawing", "the scale and the symbol length must be above 0 (scale "
                                                   + std::to_string(m_scale) + ", symbol length "
                                                   + std::to_string(m_symbolLen) + ")");
    // Source k is written to result k, so each source needs a partner; surplus result layers are
    // not used.
    if (m_resultLayers.size() < m_sourceLayers.size())
        return LastError::fail("jump drawing", std::to_string(m_sourceLayers.size()) + " source layers but only "
                                                   + std::to_string(m_resultLayers.size()) + " result layers");
    const StoreCore::FeatureSchema* schema = m_restrictLayers[0]->GetFeatureSchema();
    if (schema == nullptr)
        return LastError::fail("jump drawing", "the first restrict layer has no schema");
    // Half of both line widths plus the gap, in map millimetres, turned into ground metres. Widths
    // 0.5 and 0.3 with a gap of 0.2 make 0.25 + 0.15 + 0.2 = 0.6 mm, which is 6 m at a scale of
    // 10000. This uses the common restrict width, not the widths given per layer.
    m_offsetDistance =
        (m_resDistanceEpsilon * 0.5 + m_srsDistanceEpsilon * 0.5 + m_distanceEpsilon) * kJumpMapUnit * m_scale;
    switch (schema->GetGeomType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        return processLineLine();
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return processLinePolygon();
    default:
        return LastError::fail("jump drawing", "the first restrict layer holds neither lines nor polygons");
    }
}

// Line mode: the zone is everything closer to a restrict line than the two half widths and the gap
// allow. It is built once from all restrict layers and then used for each source layer. A failure
// stops the run, and layers already written stay written.
bool DataJumpDrawing::processLineLine()
{
    Geometries::GeoVectorT<Geometries::Polygon*> buffers;
    JumpGeometryPtr gathered(Geometries::GeometryFactory::createMultiPolygon());
    auto* zoneParts = static_cast<Geometries::MultiPolygon*>(gathered.get());
    for (DataStore* restrict : m_restrictLayers) {
        JumpLineList lines;
        if (!readJumpLines(restrict, lines))
            return false;
        // A layer without a width of its own falls back to the common one, so layers can have
        // zones of different breadth.
        const auto width = m_resLineWidths.find(restrict);
        const double w = width != m_resLineWidths.end() ? width->second : m_resDistanceEpsilon;
        const double distance = (m_srsDistanceEpsilon * 0.5 + w * 0.5 + m_distanceEpsilon) * kJumpMapUnit * m_scale;
        for (const IdentifiedLine& entry : lines.lines) {
            JumpGeometryPtr buffer(GeosBridge::GeometryAlgo::buffer(entry.line, distance));
            if (buffer == nullptr)
                continue;
            if (buffer->getGeometryType() == Geometries::GeometryType_Polygon) {
                // The polygon itself is handed over to the collection, which is why the buffer
                // gives it up with release().
                zoneParts->addGeometry(buffer.release(), true);
            } else if (buffer->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                auto* members = static_cast<Geometries::MultiPolygon*>(buffer.get());
                // The members still belong to the buffer, which is released at the end of this
                // pass, so clones are added.
                for (std::uint64_t i = 0; i < members->getCount(); ++i)
                    zoneParts->addGeometry(members->getGeometry(i)->clone(), true);
            }
        }
    }
    // Overlapping buffers are merged first. A source line passing through two of them then gets
    // one continuous stretch, whose length decides how it is drawn.
    JumpGeometryPtr zone(GeosBridge::GeometryAlgo::unaryUnion(zoneParts));
    for (std::size_t k = 0; k < m_sourceLayers.size(); ++k)
        if (!processSourceLayer(k, zone.get(), true))
            return false;
    return true;
}

// Polygon mode: the restrict polygons themselves form the zone, without a buffer, so widths and
// gap do not affect it. Other geometry types in these layers are skipped.
bool DataJumpDrawing::processLinePolygon()
{
    std::unique_ptr<PolygonSetOperator, JumpSetOperatorDeleter> op(PolygonSetOperator::create());
    for (DataStore* restrict : m_restrictLayers) {
        restrict->ResetReading();
        // Features from this loop belong to the caller and are destroyed one by one. The layer is
        // rewound before and after, so the read starts at the first feature and leaves the layer
        // at its start.
        while (StoreCore::Feature* feature = restrict->GetNextFeature()) {
            const Geometry* geometry = feature->GetGeometry();
            if (geometry != nullptr
                && (geometry->getGeometryType() == Geometries::GeometryType_Polygon
                    || geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon))
                op->addGeometry(geometry, PolygonSetOperator::Subject, 0);
            StoreCore::Feature::DestroyFeature(feature);
        }
        restrict->ResetReading();
    }
    JumpGeometryPtr zone(op->execute(PolygonSetOperator::Union));
    for (std::size_t k = 0; k < m_sourceLayers.size(); ++k)
        if (!processSourceLayer(k, zone.get(), false))
            return false;
    return true;
}

// Redraws source layer k into result layer k. Stretches inside the zone are sorted by length:
// short ones are kept and long ones replaced by pieces, while the parts outside are written as
// they are. offsetMode is true for restrict lines and false for polygons.
bool DataJumpDrawing::processSourceLayer(std::size_t k, const Geometry* zone, bool offsetMode)
{
    DataStore* source = m_sourceLayers[k];
    DataStore* result = m_resultLayers[k];
    // An incomplete pair is skipped and counts as success, so it does not stop the other layers. A
    // source without lines is treated the same way.
    if (source == nullptr || result == nullptr)
        return true;
    JumpLineList lines;
    if (!readJumpLines(source, lines))
        return false;
    if (lines.lines.empty())
        return true;

    // The ground length of one symbol, and the length from which a stretch is redrawn. A symbol of
    // 2 mm at a scale of 10000 gives a unit of 20 m; with m_times at 3 the threshold is 20 * 3 +
    // 20 = 80 m.
    const double unit = m_symbolLen * kJumpMapUnit * m_scale;
    const double threshold = unit * m_times + unit;
    JumpLineList inside;
    JumpLineList outside;
    // Without a zone both lists stay empty, which leads into the next case.
    if (zone != nullptr)
        jumpZoneParts(zone, lines, m_redundancyVertexTolerance, inside, outside);
    bool written = false;
    // Nothing lies in the zone, so the source lines are written whole and not as the cut parts in
    // outside.
    if (inside.lines.empty()) {
        written = writeJumpLines(source, result, lines.lines, m_fuzzyTolerance, m_intersectionEpsilon,
                                 m_redundancyVertexTolerance);
        clearWorkingLists();
        return written;
    }
    // The lines move from inside to the member lists, which now own them; the entries are set to
    // null so that they are not released twice. A stretch exactly as long as the threshold counts
    // as long.
    for (IdentifiedLine& entry : inside.lines) {
        (entry.line->getLength() < threshold ? m_shortLines : m_longLines).push_back(entry);
        entry.line = nullptr;
    }
    inside.lines.clear();
    // In line mode, with only short stretches there is nothing to redraw and the uncut source
    // lines are written. Polygon mode goes on and writes the short stretches and outside parts as
    // they were cut.
    if (m_longLines.empty() && offsetMode) {
        written = writeJumpLines(source, result, lines.lines, m_fuzzyTolerance, m_intersectionEpsilon,
                                 m_redundancyVertexTolerance);
        clearWorkingLists();
        return written;
    }

    std::vector<IdentifiedLine>& pieces = offsetMode ? m_offsetLines : m_onLines;
    for (const IdentifiedLine& stretch : m_longLines) {
        const double length = stretch.line->getLength();
        const JumpLayout layout = jumpLayoutOf(length, unit, m_times, m_jumpTimes, offsetMode);
        std::vector<LineString*> made =
            offsetMode ? jumpPieces(*stretch.line, layout, unit) : alongPieces(*stretch.line, layout, unit);
        // The drawing functions may return null for a piece that cannot be made. The others take
        // the feature id of their stretch, which later gives them its attributes.
        for (LineString* piece : made)
            if (piece != nullptr)
                pieces.push_back({piece, stretch.fid});
    }

    // Borrows the pointers only: the member lists and outside still own the lines, so nothing may
    // be released before the write is done. The long stretches are left out because their pieces
    // take their place.
    std::vector<IdentifiedLine> all;
    all.insert(all.end(), m_shortLines.begin(), m_shortLines.end());
    all.insert(all.end(), pieces.begin(), pieces.end());
    all.insert(all.end(), outside.lines.begin(), outside.lines.end());
    written = writeJumpLines(source, result, all, m_fuzzyTolerance, m_intersectionEpsilon,
                             m_redundancyVertexTolerance);
    // Also drops the long stretches. Without this the next source layer would be written with
    // lines of this one.
    clearWorkingLists();
    return written;
}

// Cuts the pieces out of the stretch without moving them sideways; whatever lies outside the
// ranges is not drawn. The caller owns the lines and has to expect null entries.
std::vector<LineString*> DataJumpDrawing::alongPieces(const LineString& stretch, const JumpLayout& layout,
                                                      double unit) const
{
    std::vector<LineString*> made;
    for (const auto& range : jumpPieceRanges(layout, stretch.getLength(), unit))
        made.push_back(jumpSubLine(stretch, range.first, range.second));
    return made;
}

// Draws a long stretch beside the restrict line. The first piece leads away from the line, the
// last leads back to it, and those between run parallel. Four ranges that can all be drawn lie
// right, left, right, left. The caller owns the lines and skips null entries.
std::vector<LineString*> DataJumpDrawing::jumpPieces(const LineString& stretch, const JumpLayout& layout,
                                                     double unit) const
{
    std::vector<LineString*> made;
    const double length = stretch.getLength();
    // An arched layout is drawn as one line, not as separate pieces.
    if (layout.arched) {
        made.push_back(archedPiece(stretch, length));
        return made;
    }
    const std::vector<std::pair<double, double>> ranges = jumpPieceRanges(layout, length, unit);
    // The first piece leaves the line to the right; sides alternate from
    // there, a middle piece that cannot be drawn keeping the turn.
    bool right = true;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::unique_ptr<LineString, JumpLineDeleter> sub(jumpSubLine(stretch, ranges[i].first, ranges[i].second));
        if (sub == nullptr)
            continue;
        if (i == 0) {
            made.push_back(transitionPiece(sub.get(), true));
            right = false;
        } else if (i + 1 == ranges.size()) {
            // Drawn backwards from the stretch's end, where the right of the
            // reversed line is the left of the stretch.
            sub->reverse();
            // The side is negated because sub now runs backwards. After a middle piece on the
            // right, right is false, so this passes true: the right of the reversed line, which is
            // the left of the stretch.
            LineString* last = transitionPiece(sub.get(), !right);
            // Turned back so that the piece runs in the stretch's direction like the others.
            if (last != nullptr)
                last->reverse();
            made.push_back(last);
        } else {
            LineString* middle = getParallelPolyline(sub.get(), right);
            if (middle != nullptr) {
                made.push_back(middle);
                right = !right;
            }
        }
    }
    return made;
}

// Draws a piece that begins on the line and moves to the offset on the given side, with true
// meaning right. Without m_changeSlow it is the parallel line with the original start point put in
// front, so the change happens in one straight segment.
LineString* DataJumpDrawing::transitionPiece(LineString* sub, bool side) const
{
    if (m_changeSlow)
        return getParallelPolylineByChangeD2(sub, side);
    // Copied before sub is handed to the offset function, which takes it as a changeable pointer.
    const Point start = sub->getPoints().empty() ? Point(0, 0) : sub->getPoints()[0];
    LineString* offset = getParallelPolyline(sub, side);
    if (offset != nullptr)
        offset->getPoints().insert(offset->getPoints().begin(), start);
    return offset;
}

// Leaves the line at the start of the stretch, runs beside it and returns at the end. A stretch of
// 100 is drawn from the halves 0 to 50 and 50 to 100. Null means that a half could not be cut or
// drawn.
LineString* DataJumpDrawing::archedPiece(const LineString& stretch, double length) const
{
    std::unique_ptr<LineString, JumpLineDeleter> first(jumpSubLine(stretch, 0.0, length * 0.5));
    std::unique_ptr<LineString, JumpLineDeleter> second(jumpSubLine(stretch, length * 0.5, length));
    if (first == nullptr || second == nullptr)
        return nullptr;
    std::unique_ptr<LineString, JumpLineDeleter> out(transitionPiece(first.get(), true));
    second->reverse();
    // The second half is drawn backwards from the stretch's end. The left of the reversed half is
    // the right of the stretch, so both halves lie on the same side and meet in the middle.
    std::unique_ptr<LineString, JumpLineDeleter> back(transitionPiece(second.get(), false));
    if (out == nullptr || back == nullptr)
        return nullptr;
    // Back in the stretch's direction, its points can be appended to the first half in order,
    // ending on the line.
    back->reverse();
    for (const Point& p : back->getPoints())
        out->getPoints().push_back(p);
    return out.release();
}

} // namespace RefineOps
} // namespace Vel
