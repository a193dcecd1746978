/*
 * Runs a group of line symbols along one centre line and gathers what they draw. The steps go in
 * order: cacLineString settles the line and hands it to the children, cacLocationPoint gives each
 * child its points, and symbolizeLines lets the children draw and clones their results into
 * m_groupResults. The group owns its children, those clones and a centre line it built itself, but
 * not a line set by a caller.
 */
#include <OrnamentKernel/FeatureLineSymbol/LineSymbolGeneration.h>

#include "FeatureLineSymbol/ChildSymbols.h"

#include <OrnamentKernel/geom/CentreLine.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <utility>

namespace Vel {
namespace OrnamentKernel {

using Geometries::GeometryFactory;

namespace {

// One map millimetre in ground units per unit of scale denominator.
constexpr double kMillimetre = 0.001;

} // namespace

// The children, which hold the parameters used for drawing, and the recalculation flag come over;
// the group's own base values start at their defaults.
LineSymbolGeneration::LineSymbolGeneration(const LineSymbolGeneration& other) : LineSymbolGeneration()
{
    cloneChildrenOf(other);
    m_recalculateLocation = other.m_recalculateLocation;
}

LineSymbolGeneration& LineSymbolGeneration::operator=(const LineSymbolGeneration& other)
{
    if (this == &other)
        return *this;
    // Must come before the base assignment, which overwrites the centre line pointer that
    // releaseOwned compares with the built line.
    releaseOwned();
    LineLocationSymbol::operator=(other);
    // A line built by the other group is freed by that group, so the pointer just copied is
    // dropped; a line set from outside is kept.
    if (other.getCentreLine() != nullptr && other.getCentreLine() == other.m_builtCentreLine.get())
        setCentreLine(nullptr);
    m_children.clear();
    cloneChildrenOf(other);
    m_recalculateLocation = other.m_recalculateLocation;
    return *this;
}

LineSymbolGeneration::~LineSymbolGeneration()
{
    m_children.clear();
    releaseOwned();
}

void LineSymbolGeneration::destroy(LineSymbolGeneration*& symbol)
{
    delete symbol;
    symbol = nullptr;
}

void LineSymbolGeneration::cloneChildrenOf(const LineSymbolGeneration& other)
{
    cloneChildren(other.m_children, m_children);
}

LineSymbolGeneration* LineSymbolGeneration::clone() const
{
    return new LineSymbolGeneration(*this);
}

void LineSymbolGeneration::releaseOwned()
{
    // Pointers to the built line are cleared in the group and its children before the line is
    // freed; a caller's line does not match and stays.
    if (m_builtCentreLine != nullptr && getCentreLine() == m_builtCentreLine.get()) {
        setCentreLine(nullptr);
        for (auto& child : m_children)
            if (child->getCentreLine() == m_builtCentreLine.get())
                child->setCentreLine(nullptr);
    }
    m_builtCentreLine.reset();
    for (Geometries::Geometry* g : m_groupResults)
        GeometryFactory::destoryGeometry(g);
    m_groupResults.clear();
}

void LineSymbolGeneration::reset()
{
    releaseOwned();
}

// Like the setters below, this reaches the children present at the call; a child added later keeps
// its own value until the next set.
void LineSymbolGeneration::setMapScale(double mapScale)
{
    LineLocationSymbol::setMapScale(mapScale);
    for (auto& child : m_children)
        child->setMapScale(mapScale);
}

void LineSymbolGeneration::setSymbolInterval(double interval)
{
    LineLocationSymbol::setSymbolInterval(interval);
    for (auto& child : m_children)
        child->setSymbolInterval(interval);
}

void LineSymbolGeneration::setLineStartOffset(double offset)
{
    LineLocationSymbol::setLineStartOffset(offset);
    for (auto& child : m_children)
        child->setLineStartOffset(offset);
}

void LineSymbolGeneration::setLineEndOffset(double offset)
{
    LineLocationSymbol::setLineEndOffset(offset);
    for (auto& child : m_children)
        child->setLineEndOffset(offset);
}

void LineSymbolGeneration::setLocatePoint(const Geometries::Point& point)
{
    LineLocationSymbol::setLocatePoint(point);
    for (auto& child : m_children)
        child->setLocatePoint(point);
}

void LineSymbolGeneration::setRotateTheta(double theta)
{
    LineLocationSymbol::setRotateTheta(theta);
    for (auto& child : m_children)
        child->setRotateTheta(theta);
}

void LineSymbolGeneration::setScaleTheta(double scaleX, double scaleY)
{
    LineLocationSymbol::setScaleTheta(scaleX, scaleY);
    for (auto& child : m_children)
        child->setScaleTheta(scaleX, scaleY);
}

void LineSymbolGeneration::setIsMapScale(bool isMapScale)
{
    LineLocationSymbol::setIsMapScale(isMapScale);
    for (auto& child : m_children)
        child->setIsMapScale(isMapScale);
}

void LineSymbolGeneration::addChild(LineLocationSymbol* child, bool adopt)
{
    addChildSymbol(m_children, child, adopt);
}

void LineSymbolGeneration::insertChild(std::uint64_t index, LineLocationSymbol* child, bool adopt)
{
    insertChildSymbol(m_children, index, child, adopt);
}

void LineSymbolGeneration::swapChild(std::uint64_t i, std::uint64_t j)
{
    swapChildSymbols(m_children, i, j);
}

LineLocationSymbol* LineSymbolGeneration::getChild(std::uint64_t index) const
{
    return childSymbolAt(m_children, index);
}

// Erasing destroys the child, so a pointer obtained earlier from getChild is no longer valid.
bool LineSymbolGeneration::remove(std::uint64_t index)
{
    return removeChildSymbolAt(m_children, index);
}

bool LineSymbolGeneration::remove(LineLocationSymbol* child)
{
    return removeChildSymbol(m_children, child);
}

void LineSymbolGeneration::cacLineString()
{
    // A line is built just when none is set, so a built one stays in use until reset. At scale 500
    // the last argument is 0.5.
    if (getCentreLine() == nullptr && m_upLine != nullptr && m_downLine != nullptr && getMapScale() > 0.0) {
        m_builtCentreLine.reset(cacCentreLine(m_upLine, m_downLine, getMapScale() * kMillimetre));
        setCentreLine(m_builtCentreLine.get());
    }
    for (auto& child : m_children)
        child->setCentreLine(getCentreLine());
}

void LineSymbolGeneration::cacLocationPoint()
{
    if (m_children.empty())
        return;
    if (m_recalculateLocation) {
        for (auto& child : m_children)
            child->cacLocationPoint();
        return;
    }
    m_children[0]->cacLocationPoint();
    // Taken by value, because the last loop also assigns to the first child, whose own list this
    // is.
    const Geometries::GeoVectorT<Geometries::Point> shared = m_children[0]->getLocationPoints();
    for (std::size_t i = 1; i < m_children.size(); ++i) {
        // These children skip the location step but must still drop old results and scale their
        // parameters, since symbolizeLines uses the scaled sizes.
        m_children[i]->LineLocationSymbol::reset();
        m_children[i]->initialParameterWithScale();
    }
    for (auto& child : m_children)
        child->setLocationPoints(shared);
}

void LineSymbolGeneration::symbolizeLines()
{
    for (auto& child : m_children) {
        child->symbolizeLines();
        // Children keep and release their own results, so the group stores clones. A second run
        // needs reset and cacLocationPoint first, or earlier geometries are gathered again.
        for (Geometries::Geometry* g : child->getScarpSymbolize())
            m_groupResults.push_back(g->clone());
    }
}

} // namespace OrnamentKernel
} // namespace Vel
