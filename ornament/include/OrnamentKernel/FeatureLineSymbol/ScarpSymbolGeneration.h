#pragma once

// A grouped scarp symbol: a centre line between an up and a down line (or
// one given), the lines parallel to it at LineOffset, and child scarp
// symbols run between those lines and the up and down lines. The setters of
// the scarp parameters store the value in the group and pass it on to every
// child; the group's own run reads none of them.
//
// A working object is a clone of a library group and serves one run. The up
// and down lines stay the caller's; a centre line given by setCentreLine
// becomes the group's once a run has put it into the work list. The work
// list, the output and the children belong to the group.

#include <OrnamentKernel/FeatureLineSymbol/ScarpGeneration.h>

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

class ScarpSymbolGeneration : public ScarpGeneration {
public:
    // Which lines the children run on: 0 child 0 on (first parallel, up
    // line) and child 1 on (second parallel, down line); 1 the same with
    // the first parallel and a copy of the up line reversed; 2 and 3 child 0
    // on (first parallel, up line); 4 child 0 on (first parallel, second
    // parallel); any other value no child.
    using ScarpSpecialSymbolType = std::int32_t;

    ScarpSymbolGeneration() = default;
    // Starts from the default scarp parameters and clones every child.
    ScarpSymbolGeneration(const ScarpSymbolGeneration& other);
    // The scarp parameters, the up and down line references, the special
    // type, LineOffset and the double mode; the children are cloned, and the
    // work list, output and centre line are not taken over.
    ScarpSymbolGeneration& operator=(const ScarpSymbolGeneration& other);
    ~ScarpSymbolGeneration() override;

    static ScarpSymbolGeneration* create() { return new ScarpSymbolGeneration(); }
    static void destroy(ScarpSymbolGeneration*& symbol);

    // The copy constructor's copy with LineOffset.
    ScarpSymbolGeneration* clone() const override;
    // Releases the output and the work list (with the centre line in it).
    void reset() override;

    void setLongLineStartOffset(double v) override;
    void setLongLineEndOffset(double v) override;
    void setLongLineInterval(double v) override;
    void setShortLineOffset(double v) override;
    void setLongLineSymbolPrickInterval(double v) override;
    void setLongLineSymbolPrickLength(double v) override;
    void setLongLineSymbolLength(double v) override;
    void setShortLineSymbolLength(double v) override;
    void setRadius(double v) override;
    void setPointCount(int v) override;
    void setPointAngle(double v) override;
    void setStartToPosition(double v) override;
    void setCenterToShortExtremityLength(double v) override;
    void setFlag(int v) override;
    void setMode(int v) override;
    void setOppositeDirection(bool v) override;
    void setOppositeMode(int v) override;
    void setIsMapScale(bool v) override;
    void setMapScale(double v) override;

    void setUpLineString(Geometries::LineString* line) { m_upLine = line; }
    void setDownLineString(Geometries::LineString* line) { m_downLine = line; }
    void setCentreLine(Geometries::LineString* line) { m_centreLine = line; }
    Geometries::LineString* getCentreLine() const { return m_centreLine; }
    void setLineOffset(double offset) { m_lineOffset = offset; }
    double getLineOffset() const { return m_lineOffset; }
    void setScarpSymbolType(ScarpSpecialSymbolType type) { m_specialType = type; }
    ScarpSpecialSymbolType getScarpSymbolType() const { return m_specialType; }
    void setDoubleMode(int mode) { m_doubleMode = mode; }
    int getDoubleMode() const { return m_doubleMode; }

    std::uint64_t getChildCount() const { return m_children.size(); }
    ScarpGeneration* getChild(std::uint64_t index) const;
    // With adopt set the group takes the child over, else it stores a clone.
    void addChild(ScarpGeneration* child, bool adopt);
    // Inserts before the child at index; an index not below the count does
    // nothing and the child stays with the caller, adopt or not.
    void insertChild(std::uint64_t index, ScarpGeneration* child, bool adopt);
    void swapChild(std::uint64_t i, std::uint64_t j);
    bool remove(std::uint64_t index);
    // False (and nothing deleted) for null or a child the group does not hold.
    bool remove(ScarpGeneration* child);

    // Builds the lines and runs the children on them; the output holds the
    // parallel lines, then child 0's geometries, then child 1's. A run that
    // needs a line or a child the group does not have is skipped.
    void symbolizeScarpLines();
    Geometries::GeoVectorT<Geometries::Geometry*>& getScarpSymbolize() { return m_output; }

    FeatureLineSymbolType getFeatureLineSymbolType() const { return FeatureLineSymbolType_ScarpGroup; }

private:
    void preScarpSymbol(double interval, int mode);
    void appendWork(Geometries::Geometry* geometry);
    void runChild(std::size_t index, Geometries::LineString* a, Geometries::LineString* b);
    void releaseLists();
    void cloneChildrenOf(const ScarpSymbolGeneration& other);
    template <class F>
    void forChildren(F f)
    {
        for (auto& child : m_children)
            f(*child);
    }

    Geometries::LineString* m_upLine = nullptr;
    Geometries::LineString* m_downLine = nullptr;
    Geometries::LineString* m_centreLine = nullptr;
    Geometries::GeoVectorT<Geometries::Geometry*> m_work;
    Geometries::GeoVectorT<Geometries::Geometry*> m_output;
    ScarpSpecialSymbolType m_specialType = 0;
    double m_lineOffset = 0.0;
    std::int32_t m_doubleMode = 0;
    std::vector<std::unique_ptr<ScarpGeneration>> m_children;
};

} // namespace OrnamentKernel
} // namespace Vel
