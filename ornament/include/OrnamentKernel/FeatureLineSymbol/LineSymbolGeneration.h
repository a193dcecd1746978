#pragma once

// A group line symbol: several single line symbols placed along one centre
// line, built midway between an up and a down line (or given). The group
// hands the centre line to its children, lets them locate their points
// (each its own, or all sharing the first child's) and gathers every
// child's placed copies. Parameters set on the group are passed on to every
// child.
//
// The up and down lines stay the caller's; the children, the centre line
// the group builds and the gathered copies belong to the group.

#include <OrnamentKernel/FeatureLineSymbol/LineLocationSymbol.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace OrnamentKernel {

class LineSymbolGeneration : public LineLocationSymbol {
public:
    LineSymbolGeneration() : LineLocationSymbol(LineSymbolType_GroupPart) {}
    // The clone's copy: cloned children and the recalculate flag only.
    LineSymbolGeneration(const LineSymbolGeneration& other);
    // The single-symbol part and the recalculate flag; the children are
    // cloned, and neither the built centre line nor the gathered copies are
    // taken over (a centre line the source built is not referred to).
    LineSymbolGeneration& operator=(const LineSymbolGeneration& other);
    ~LineSymbolGeneration() override;

    static LineSymbolGeneration* create() { return new LineSymbolGeneration(); }
    static void destroy(LineSymbolGeneration*& symbol);

    // A default group with a clone of every child and the recalculate flag.
    LineSymbolGeneration* clone() const override;
    // Releases the built centre line (and forgets it as the centre line)
    // and the gathered copies; the children are not reset.
    void reset() override;

    void setMapScale(double mapScale) override;
    void setSymbolInterval(double interval) override;
    void setLineStartOffset(double offset) override;
    void setLineEndOffset(double offset) override;
    void setLocatePoint(const Geometries::Point& point) override;
    void setRotateTheta(double theta) override;
    void setScaleTheta(double scaleX, double scaleY) override;
    void setIsMapScale(bool isMapScale) override;
    // Each child its own points, or the first child's points for all.
    void cacLocationPoint() override;
    // Every child places its copies; clones of them are gathered.
    void symbolizeLines() override;
    Geometries::GeoVectorT<Geometries::Geometry*>& getScarpSymbolize() override { return m_groupResults; }

    FeatureLineSymbolType getFeatureLineSymbolType() const { return FeatureLineSymbolType_LineGroup; }

    // With adopt set the group takes the child over, else it stores a clone.
    void addChild(LineLocationSymbol* child, bool adopt);
    // Inserts before the child at index; an index not below the count does
    // nothing and the child stays with the caller, adopt or not.
    void insertChild(std::uint64_t index, LineLocationSymbol* child, bool adopt);
    void swapChild(std::uint64_t i, std::uint64_t j);
    std::uint64_t getChildCount() const { return m_children.size(); }
    LineLocationSymbol* getChild(std::uint64_t index) const;
    bool remove(std::uint64_t index);
    // False (and nothing deleted) for null or a child the group does not hold.
    bool remove(LineLocationSymbol* child);

    void setUpLineString(const Geometries::LineString* line) { m_upLine = line; }
    void setDownLineString(const Geometries::LineString* line) { m_downLine = line; }
    // Builds the centre line when there is none (up and down lines set and
    // a map scale above 0: sampled every map millimetre), then hands the
    // centre line (or none) to every child.
    void cacLineString();

    void setIsRecalculateLocation(bool recalculate) { m_recalculateLocation = recalculate; }
    void setRecalculateLocation(bool recalculate) { m_recalculateLocation = recalculate; }
    bool getIsRecalculateLocation() const { return m_recalculateLocation; }

private:
    void releaseOwned();
    void cloneChildrenOf(const LineSymbolGeneration& other);

    const Geometries::LineString* m_upLine = nullptr;
    const Geometries::LineString* m_downLine = nullptr;
    Algorithm::OwnedGeometry<Geometries::LineString> m_builtCentreLine;
    Geometries::GeoVectorT<Geometries::Geometry*> m_groupResults;
    std::vector<std::unique_ptr<LineLocationSymbol>> m_children;
    bool m_recalculateLocation = false;
};

} // namespace OrnamentKernel
} // namespace Vel
