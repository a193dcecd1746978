// The river level object: defaults, copies, setters and getters.

#include <HydroKernel/Level/RiverLevel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;

// One counter is shared by all objects; neither copying nor reset touches it.
int RiverLevel::searchStepCount = 0;

// lengthEpsilon is read by nothing; it starts at 0 so that it is never
// undefined.
RiverLevel::RiverLevel()
    : m_topology(nullptr), m_angleEpsilon(0.0), m_riverStandardLength(500000.0), m_fromWidth(0.1), m_toWidth(1.0),
      m_processMode(true), m_standardLengthType(1), m_isNonLinearofMainRiverGradient(true), m_lengthRate(0.0),
      m_searchType(0), m_optimizeLengthRatio(0.8), m_searchInPolygonByAngle(true), m_recordRemoveArc(false),
      m_isSelect(false), m_selectRate(1.0), m_lengthEpsilon(0.0), m_nonLinearMode(0), m_segmentValue1(0.1),
      m_segmentValue2(0.9), m_nonLinearSlope(0.0), m_nonLinearIntercept(0.0), m_stemBoundsOn(false),
      m_stemEndsExact(false)
{
}

// The default constructor runs first because copyFrom does not set every member: the stem bound
// flags of a new copy start as false.
RiverLevel::RiverLevel(const RiverLevel& other) : RiverLevel()
{
    copyFrom(other);
}

RiverLevel& RiverLevel::operator=(const RiverLevel& other)
{
    // Without this test, self-assignment would destroy the removed-arc copies and then find none
    // left to clone.
    if (this != &other) {
        // The old copies must be destroyed before copyFrom, which only clears the list and would
        // lose the pointers.
        destroyRemoveArcs();
        copyFrom(other);
    }
    return *this;
}

// The removed-arc copies belong to this object and are freed through reset; the topology is left
// alone.
RiverLevel::~RiverLevel()
{
    reset();
}

// Member-wise, except that the removed-arc copies are cloned: two objects
// listing the same copies would both destroy them.
void RiverLevel::copyFrom(const RiverLevel& other)
{
    // Only the pointer is copied, so both objects work on the same topology, and the node and arc
    // pointers in the copied tables refer to the same elements.
    m_topology = other.m_topology;
    m_angleEpsilon = other.m_angleEpsilon;
    m_toNodes = other.m_toNodes;
    m_fromNodes = other.m_fromNodes;
    m_walkedArcs = other.m_walkedArcs;
    m_riverStandardLength = other.m_riverStandardLength;
    m_fromWidth = other.m_fromWidth;
    m_toWidth = other.m_toWidth;
    m_mapNodeWidth = other.m_mapNodeWidth;
    m_mapArcWidth = other.m_mapArcWidth;
    m_toNodeSet = other.m_toNodeSet;
    m_riverLengthToWidth = other.m_riverLengthToWidth;
    m_processMode = other.m_processMode;
    m_mapArcLevel = other.m_mapArcLevel;
    m_standardLengthType = other.m_standardLengthType;
    m_isNonLinearofMainRiverGradient = other.m_isNonLinearofMainRiverGradient;
    m_lengthRate = other.m_lengthRate;
    m_searchType = other.m_searchType;
    m_optimizeLengthRatio = other.m_optimizeLengthRatio;
    m_polygonArcs = other.m_polygonArcs;
    m_searchInPolygonByAngle = other.m_searchInPolygonByAngle;
    m_recordRemoveArc = other.m_recordRemoveArc;
    m_isSelect = other.m_isSelect;
    m_controlLevels = other.m_controlLevels;
    m_selectRate = other.m_selectRate;
    m_lengthEpsilon = other.m_lengthEpsilon;
    // Clearing frees nothing. It relies on the list holding no owned copies by now: a new object
    // starts empty, and assignment has destroyed its own.
    m_removeArcs.clear();
    // Null entries are kept as null, so the copy has the same length and order as the source list.
    for (const TopoArc* arc : other.m_removeArcs)
        m_removeArcs.push_back(arc == nullptr ? nullptr : arc->clone());
    m_nonLinearMode = other.m_nonLinearMode;
    m_segmentValue1 = other.m_segmentValue1;
    m_segmentValue2 = other.m_segmentValue2;
    m_nonLinearSlope = other.m_nonLinearSlope;
    m_nonLinearIntercept = other.m_nonLinearIntercept;
    m_diagnostics = other.m_diagnostics;
}

RiverLevel* RiverLevel::create()
{
    return new RiverLevel();
}

// The caller's pointer is set to null, so a second call with the same variable does nothing.
void RiverLevel::destroy(RiverLevel*& object)
{
    if (object == nullptr)
        return;
    delete object;
    object = nullptr;
}

RiverLevel* RiverLevel::clone() const
{
    return new RiverLevel();
}

// The object must have been made with new, as create does, and must not be used after this call.
void RiverLevel::dispose()
{
    delete this;
}

// Drops the working tables and the owned arc copies, while settings and the lists of from and to
// nodes stay as they are.
void RiverLevel::reset()
{
    m_walkedArcs.clear();
    m_stemBounds.clear();
    m_mapNodeWidth.clear();
    m_mapArcWidth.clear();
    m_polygonArcs.clear();
    destroyRemoveArcs();
}

void RiverLevel::destroyRemoveArcs()
{
    // The loop variable is a reference, so destroyArc works on the list's own pointer and not on a
    // temporary copy.
    for (TopoArc*& arc : m_removeArcs)
        if (arc != nullptr)
            TopoArc::destroyArc(arc);
    // Emptying the list lets this run again without destroying an arc twice, as happens when an
    // object is assigned to and later destroyed.
    m_removeArcs.clear();
}

void RiverLevel::setToNodes(TopoNodeVector& nodes)
{
    m_toNodes = nodes;
    m_toNodeSet.insert(nodes.begin(), nodes.end());
}

void RiverLevel::setFromNodes(TopoNodeVector& nodes)
{
    m_fromNodes = nodes;
}

void RiverLevel::setRiverLengthToWidth(LengthToWidth& table)
{
    m_riverLengthToWidth.insert(m_riverLengthToWidth.end(), table.begin(), table.end());
}

namespace {

// The keys of a width or level table in serial order.
template <class Key, class Table>
std::vector<Key*> levelTableKeysBySerial(const Table& table)
{
    std::vector<Key*> keys;
    keys.reserve(table.size());
    for (const auto& entry : table)
        keys.push_back(entry.first);
    // Sorting by serial keeps the output order independent of the order in which the table is
    // iterated.
    std::sort(keys.begin(), keys.end(), Algorithm::TopoSerialLess());
    return keys;
}

} // namespace

// The result is built anew on each call, so changes made to it do not reach the object.
RiverLevel::MapNodeWidth RiverLevel::getMapNodeWidth() const
{
    return MapNodeWidth(m_mapNodeWidth.begin(), m_mapNodeWidth.end());
}

RiverLevel::MapArcWidth RiverLevel::getMapArcWidth() const
{
    return MapArcWidth(m_mapArcWidth.begin(), m_mapArcWidth.end());
}

// Widths are written flat, two for each arc: with outputs that start empty, arc i has its pair at
// 2i and 2i + 1, so three arcs give six widths. Both outputs are appended to, not cleared, so
// leftovers would shift this pairing.
void RiverLevel::getMapArcWidth(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& widths) const
{
    for (TopoArc* arc : levelTableKeysBySerial<TopoArc>(m_mapArcWidth)) {
        // The key was just read from this same table, so at() finds it and does not throw.
        const std::pair<double, double>& pair = m_mapArcWidth.at(arc);
        arcs.push_back(arc);
        widths.push_back(pair.first);
        widths.push_back(pair.second);
    }
}

// Here each arc has a single level, so with empty outputs the two lists match index for index.
void RiverLevel::getMapArcLevel(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<int>& levels) const
{
    for (TopoArc* arc : levelTableKeysBySerial<TopoArc>(m_mapArcLevel)) {
        arcs.push_back(arc);
        levels.push_back(m_mapArcLevel.at(arc));
    }
}

// Null arcs are skipped and an empty list gives 0, but every other arc must have a line string.
double RiverLevel::getMainRiverLength(TopoArcVector& arcs) const
{
    double length = 0.0;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr)
            length += arc->getLineString()->getLength();
    return length;
}

} // namespace HydroKernel
} // namespace Vel
