/*
 * Builds a scarp symbol from an upper and a lower line: a centre line is sampled between them, one
 * or two parallels of it become the group's own strokes, and child generators draw along those
 * parallels. symbolizeScarpLines drives a run: preScarpSymbol fills m_work with the centre line
 * followed by its parallels, and runChild gathers clones of a child's results in m_output. Both
 * lists own their geometry, which releaseLists frees. A run adds to what the lists already hold,
 * so reset comes before one that should start afresh.
 */
#include <OrnamentKernel/FeatureLineSymbol/ScarpSymbolGeneration.h>

#include "FeatureLineSymbol/ChildSymbols.h"

#include <OrnamentKernel/geom/CentreLine.h>
#include <OrnamentKernel/geom/LineAlgorithm.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace OrnamentKernel {

using Geometries::GeometryFactory;
using Geometries::LineString;

namespace {

// The sampling interval of a centre line the group builds, in data units.
constexpr double kCentreLineInterval = 3.0;

} // namespace

// The base part is default-constructed and only the children are taken from other; clone adds the
// line offset on top, while assignment also copies the base, the line pointers and the settings.
ScarpSymbolGeneration::ScarpSymbolGeneration(const ScarpSymbolGeneration& other) : ScarpGeneration()
{
    cloneChildrenOf(other);
}

ScarpSymbolGeneration& ScarpSymbolGeneration::operator=(const ScarpSymbolGeneration& other)
{
    // Self-assignment would otherwise free the lists and clear the very children that are about to
    // be cloned.
    if (this == &other)
        return *this;
    ScarpGeneration::operator=(other);
    // Results belong to one object: the old ones are freed and none are copied. The up and down
    // lines are copied as pointers, so both objects then refer to the same two lines.
    releaseLists();
    m_upLine = other.m_upLine;
    m_downLine = other.m_downLine;
    m_specialType = other.m_specialType;
    m_lineOffset = other.m_lineOffset;
    m_doubleMode = other.m_doubleMode;
    m_children.clear();
    cloneChildrenOf(other);
    return *this;
}

void ScarpSymbolGeneration::cloneChildrenOf(const ScarpSymbolGeneration& other)
{
    cloneChildren(other.m_children, m_children);
}

ScarpSymbolGeneration::~ScarpSymbolGeneration()
{
    releaseLists();
}

void ScarpSymbolGeneration::destroy(ScarpSymbolGeneration*& symbol)
{
    delete symbol;
    symbol = nullptr;
}

ScarpSymbolGeneration* ScarpSymbolGeneration::clone() const
{
    ScarpSymbolGeneration* copy = new ScarpSymbolGeneration(*this);
    copy->m_lineOffset = m_lineOffset;
    return copy;
}

void ScarpSymbolGeneration::releaseLists()
{
    for (Geometries::Geometry* g : m_output)
        GeometryFactory::destoryGeometry(g);
    m_output.clear();
    // Looked up while m_work still has its entries: a centre line held there is freed with them,
    // so its pointer must be cleared too. One that is not in the list is neither freed nor
    // forgotten.
    const bool centreOwned = std::find(m_work.begin(), m_work.end(), m_centreLine) != m_work.end();
    for (Geometries::Geometry* g : m_work)
        GeometryFactory::destoryGeometry(g);
    m_work.clear();
    if (centreOwned)
        m_centreLine = nullptr;
}

// Also forgets a centre line that m_work does not hold, so the next symbolizeScarpLines builds a
// new one and makes parallels on both sides.
void ScarpSymbolGeneration::reset()
{
    releaseLists();
    m_centreLine = nullptr;
}

// Each generated setter stores the value in the base and then hands it to the children present at
// the time of the call.
#define VEL_PASS_ON(name, type)                                                                                       \
    void ScarpSymbolGeneration::name(type v)                                                                          \
    {                                                                                                                  \
        ScarpGeneration::name(v);                                                                                      \
        forChildren([v](ScarpGeneration& child) { child.name(v); });                                                  \
    }

VEL_PASS_ON(setLongLineStartOffset, double)
VEL_PASS_ON(setLongLineEndOffset, double)
VEL_PASS_ON(setLongLineInterval, double)
VEL_PASS_ON(setShortLineOffset, double)
VEL_PASS_ON(setLongLineSymbolPrickInterval, double)
VEL_PASS_ON(setLongLineSymbolPrickLength, double)
VEL_PASS_ON(setLongLineSymbolLength, double)
VEL_PASS_ON(setShortLineSymbolLength, double)
VEL_PASS_ON(setRadius, double)
VEL_PASS_ON(setPointCount, int)
VEL_PASS_ON(setPointAngle, double)
VEL_PASS_ON(setStartToPosition, double)
VEL_PASS_ON(setCenterToShortExtremityLength, double)
VEL_PASS_ON(setFlag, int)
VEL_PASS_ON(setMode, int)
VEL_PASS_ON(setOppositeDirection, bool)
VEL_PASS_ON(setOppositeMode, int)
VEL_PASS_ON(setIsMapScale, bool)
VEL_PASS_ON(setMapScale, double)

#undef VEL_PASS_ON

ScarpGeneration* ScarpSymbolGeneration::getChild(std::uint64_t index) const
{
    return childSymbolAt(m_children, index);
}

void ScarpSymbolGeneration::addChild(ScarpGeneration* child, bool adopt)
{
    addChildSymbol(m_children, child, adopt);
}

void ScarpSymbolGeneration::insertChild(std::uint64_t index, ScarpGeneration* child, bool adopt)
{
    insertChildSymbol(m_children, index, child, adopt);
}

void ScarpSymbolGeneration::swapChild(std::uint64_t i, std::uint64_t j)
{
    swapChildSymbols(m_children, i, j);
}

bool ScarpSymbolGeneration::remove(std::uint64_t index)
{
    return removeChildSymbolAt(m_children, index);
}

bool ScarpSymbolGeneration::remove(ScarpGeneration* child)
{
    return removeChildSymbol(m_children, child);
}

void ScarpSymbolGeneration::appendWork(Geometries::Geometry* geometry)
{
    // A line already held (the centre line of an earlier run) is held once.
    if (geometry != nullptr && std::find(m_work.begin(), m_work.end(), geometry) == m_work.end())
        m_work.push_back(geometry);
}

// Fills m_work with the centre line first, then its parallels. Mode 1 adds one, on the side given
// by the sign of m_lineOffset; any other mode adds two. An existing centre line is reused, and
// interval then has no effect.
void ScarpSymbolGeneration::preScarpSymbol(double interval, int mode)
{
    if (m_centreLine == nullptr)
        m_centreLine = cacCentreLine(m_upLine, m_downLine, interval);
    if (m_centreLine == nullptr)
        return;
    appendWork(m_centreLine);
    if (mode == 1) {
        appendWork(LineAlgorithm::cacParallelPolyline(m_centreLine, m_lineOffset));
        return;
    }
    // The sign is dropped for good, so that the positive side always comes first: an offset of -2
    // becomes 2 and gives parallels at 2 and then -2.
    m_lineOffset = std::fabs(m_lineOffset);
    appendWork(LineAlgorithm::cacParallelPolyline(m_centreLine, m_lineOffset));
    appendWork(LineAlgorithm::cacParallelPolyline(m_centreLine, -m_lineOffset));
}

// Runs one child over a pair of lines, from location to symbols, and does nothing for a missing
// child or a null a. The line b may be null and is handed on as it is.
void ScarpSymbolGeneration::runChild(std::size_t index, LineString* a, LineString* b)
{
    if (index >= m_children.size() || a == nullptr)
        return;
    ScarpGeneration& child = *m_children[index];
    child.setUpLineString(a);
    child.setDownLineString(b);
    child.cacScarpLocation();
    child.cacLongLineLocation();
    child.symbolizeLongLine();
    child.symbolizeShortLine();
    // The child keeps its own results; m_output needs copies because releaseLists destroys what it
    // holds.
    for (Geometries::Geometry* g : child.getScarpSymbolize())
        m_output.push_back(g->clone());
}

void ScarpSymbolGeneration::symbolizeScarpLines()
{
    // Having no centre line yet selects two parallels, having one selects a single parallel. In
    // the second case a fresh run leaves l2 null below, and the work tied to it is skipped.
    if (m_centreLine == nullptr)
        preScarpSymbol(kCentreLineInterval, 0);
    else
        preScarpSymbol(kCentreLineInterval, 1);
    // Entry 0 is the centre line, a construction aid that is not drawn.
    for (std::size_t i = 1; i < m_work.size(); ++i)
        m_output.push_back(m_work[i]->clone());
    LineString* l1 = m_work.size() > 1 ? static_cast<LineString*>(m_work[1]) : nullptr;
    LineString* l2 = m_work.size() > 2 ? static_cast<LineString*>(m_work[2]) : nullptr;
    switch (m_specialType) {
    case 0:
        runChild(0, l1, m_upLine);
        runChild(1, l2, m_downLine);
        break;
    case 1: {
        if (l1 != nullptr && !m_children.empty()) {
            // Reversed in place only after its clone went to m_output, so the drawn stroke keeps
            // its direction and just the child sees the turned line. The up line is not owned
            // here, hence the reversed copy.
            l1->reverse();
            Algorithm::OwnedGeometry<LineString> up;
            if (m_upLine != nullptr) {
                up.reset(static_cast<LineString*>(m_upLine->clone()));
                up->reverse();
            }
            runChild(0, l1, up.get());
            // The copy is released here: the child keeps no reference to it.
            m_children[0]->setDownLineString(nullptr);
        }
        runChild(1, l2, m_downLine);
        break;
    }
    case 2:
    case 3:
        runChild(0, l1, m_upLine);
        break;
    case 4:
        // This type spans both parallels with one child, so it needs the second one.
        if (l2 != nullptr)
            runChild(0, l1, l2);
        break;
    default:
        break;
    }
}

} // namespace OrnamentKernel
} // namespace Vel
