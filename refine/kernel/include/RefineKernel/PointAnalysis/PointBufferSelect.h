#pragma once

// Points thinned for labelling: a point is kept when its label box (and,
// with a symbol size, its symbol box) overlaps no box kept before it.
//
// Restrict points are always there: their boxes are reserved first and they
// are never selected. The other points (source points) are candidates,
// taken by ascending priority, then ascending weight; a run of one weight
// is ordered by x then y (two points) or by the distance to the run's
// centroid (three or more). Equal keys keep the point index order, so a
// selection is the same from run to run. A point without point info is
// never a candidate.
//
// Label positions are bytes of which only the lowest set bit counts: 0
// centred (the box covering all eight positions), 1 right, 2 upper right,
// 4 above, 8 upper left, 16 left, 32 lower left, 64 below, 128 lower right.
// Boxes that touch overlap.
//
// Every per-point map keeps the first value given for an index. The min
// distances, symbol size and process mode survive reset. The two indexes
// own their nodes: copies are not supported.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

class PointBufferSelect {
public:
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> BoxTree;

    // Bits of the process mode.
    static const unsigned char kFixedBoxMode = 1;      // the box of the min distances around the point
    static const unsigned char kEightPositionsMode = 2; // the first free one of eight positions

    static PointBufferSelect* create();
    // Deletes the object when the pointer is not null and nulls the pointer.
    static void destroy(PointBufferSelect*& object);

    PointBufferSelect();
    ~PointBufferSelect();
    PointBufferSelect(const PointBufferSelect&) = delete;
    PointBufferSelect& operator=(const PointBufferSelect&) = delete;

    // Append a point and return its index.
    unsigned long long addSrsPoint(const Geometries::Point& point);
    unsigned long long addRestrictPoint(const Geometries::Point& point);

    void setPointInfo(unsigned long long index, int priority, int weight);
    // Two values carried per point and handed back by getPointInfo.
    void setPointInfo2(unsigned long long index, int first, int second);
    // The point's own label box size, in place of the min distances.
    void addEnvelopeSize(unsigned long long index, double width, double height);
    // The label position of a restrict point; ignored for any other index.
    void addRestrictEnvelopeMode(unsigned long long index, unsigned char mode);

    void setMinDistance(double x, double y);
    // Symbol boxes take part only when both are above 0.
    void setSymbolSize(double width, double height);
    void setProceeMode(unsigned char mode);

    // False, doing nothing, without points or when a min distance is not
    // above 0. A second run without reset starts from the boxes already
    // kept: the restrict boxes go in again and earlier selections block.
    bool process();

    // The selected points in the order of selection.
    const Algorithm::AlgorithmVectorT<unsigned long long>& getResIndex() const { return m_resIndices; }
    bool getPoint(unsigned long long index, Geometries::Point& point) const;
    bool getPointInfo(unsigned long long index, int& first, int& second) const;
    // False for a point that was not selected.
    bool getPointEnvelopeMode(unsigned long long index, unsigned char& mode) const;

    // The label box of the point for the label position: its own size (or
    // the min distances) beside the symbol in the direction of the lowest
    // set bit, or for position 0 grown over all eight directions. An empty
    // envelope for an index out of range.
    Geometries::Envelope cacEnvelope(unsigned long long index, unsigned char mode) const;

    // Clears the points, the per-point values, both indexes and the
    // results; the parameters stay.
    void reset();

private:
    void preProcess();
    void processOnePrior(const std::vector<unsigned long long>& indices);
    void orderWeightRun(std::vector<unsigned long long>& run) const;
    bool chooseLableBox(unsigned long long index, Geometries::Envelope& box, unsigned char& mode) const;
    Geometries::Envelope symbolEnvelope(const Geometries::Point& point) const;
    bool cacEnvelopeConflict(const Geometries::Envelope& box) const;
    static void insertBox(BoxTree& tree, const Geometries::Envelope& box, unsigned long long index);

    Geometries::GeoVectorT<Geometries::Point> m_points;
    std::map<unsigned long long, std::pair<int, int> > m_pointInfo;
    std::map<unsigned long long, std::pair<int, int> > m_pointInfo2;
    std::map<unsigned long long, std::pair<double, double> > m_envelopeSizes;
    std::set<unsigned long long> m_restrictIndices;
    std::map<unsigned long long, unsigned char> m_restrictEnvelopeModes;
    std::map<unsigned long long, unsigned char> m_resEnvelopeModes;
    BoxTree m_lableTree;
    BoxTree m_symbolTree;
    Algorithm::AlgorithmVectorT<unsigned long long> m_resIndices;
    double m_xMinDistance;
    double m_yMinDistance;
    double m_symbolWidth;
    double m_symbolHeight;
    unsigned char m_processMode;
    bool m_useSymbolBoxes;
};

} // namespace RefineKernel
} // namespace Vel
