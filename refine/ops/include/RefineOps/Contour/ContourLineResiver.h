#pragma once

// Contour lines of one map sheet revised against the sheet frame (the one
// closed line of the ruler layer) and a layer of constraint lines. Around
// each frame side lies a buffer of 1.0 data units; a point is on side i
// when side i is the lowest-numbered side whose buffer holds it.
//
// Mode 1 copies the contours, inserts the missing intermediate contours
// near the frame between neighbouring constraint ends and closes every
// constraint line that runs from frame to frame into two rings along the
// frame (a constraint line with one end on the frame is copied unchanged).
// Mode 2 joins the dangling contours of one height that lie between a
// closed ring of the constraint layer and the rings it encloses: the new
// pieces follow the enclosing ring, pulled toward an inner ring in
// proportion to the height, and only they are written (output layer 1); a
// piece that would meet a source or constraint line is dropped.
// Mode 3 sorts the contours into those closed or running from frame to
// frame (output layer 2) and those that dangle (output layer 1).
//
// Input layers are never changed. Values go into the outputs by field
// name. Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace GeosBridge {
struct PreparedGeometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class ContourLineResiver {
public:
    static ContourLineResiver* create();
    static void destroy(ContourLineResiver*& op);

    ContourLineResiver();
    ~ContourLineResiver();
    ContourLineResiver(const ContourLineResiver&) = delete;
    ContourLineResiver& operator=(const ContourLineResiver&) = delete;

    // Clears the constraint, source and output layers, the distance epsilon
    // and both field names; ruler, mode, ring search and interval stay.
    void reset();

    void setRulerLayer(StoreCore::DataStore* store) { m_ruler = store; }
    void setConstraintLayer(StoreCore::DataStore* store) { m_constraint = store; }
    void setSourceLayer(StoreCore::DataStore* store) { m_source = store; }
    void setOutputLayer1(StoreCore::DataStore* store) { m_output1 = store; }
    void setOutputLayer2(StoreCore::DataStore* store) { m_output2 = store; }
    void setRepairMode(int mode) { m_repairMode = mode; }
    void setRingSearch(bool value) { m_ringSearch = value; }
    bool getRingSearch() const { return m_ringSearch; }
    void setDistanceEpsilon(double value) { m_distanceEpsilon = value; }
    void setInterval(double value) { m_interval = value; }
    // UTF-8 names; null stores an empty name.
    void setHeightField(const char* name) { m_heightField = name != nullptr ? name : ""; }
    void setResHeightField(const char* name) { m_resHeightField = name != nullptr ? name : ""; }

    // Runs the repair mode (1, 2 or 3).
    bool process();

    // Frame vertices and side buffers from the ruler layer; false (and none)
    // without a ruler layer of exactly one line-string feature.
    bool setExtentBuffVec();
    // Appends the buffer of the segment a-b.
    void mergeIntoVector(const Geometries::Point& a, const Geometries::Point& b,
                         Geometries::GeoVectorT<Geometries::Geometry*>& buffers);

    // Mode 1, step 1: the contours copied into output, then the missing
    // contours between neighbouring constraint ends inserted there.
    bool insertBoundaryLine(StoreCore::DataStore* source, StoreCore::DataStore* constraint,
                            StoreCore::DataStore* output, int interval);
    // Mode 1, step 2: the constraint lines into output, each line from frame
    // to frame as its two rings along the frame.
    bool connectBoundaryLine(StoreCore::DataStore* constraint, StoreCore::DataStore* output);
    // The rings of a block's frame lines, longest line first, as new
    // features (the caller's) appended to out; a line that does not close
    // gets an unchanged copy.
    void connectBoundaryLine2(const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& frameLines,
                              StoreCore::StoreCoreVectorT<StoreCore::Feature*>& out);
    // The two rings of one frame-to-frame line (new, the caller's) appended
    // to out; false when an end is on no side.
    bool lineProcess2(const Geometries::Point& start, const Geometries::Point& end,
                      const Geometries::LineString* line, Geometries::GeoVectorT<Geometries::LineString*>& out);
    // Mode 3.
    bool searchConnectedLine(StoreCore::DataStore* source, StoreCore::DataStore* connectedOut,
                             StoreCore::DataStore* danglingOut);

    // Mode 2.
    bool resiveByRings();
    // The ring vertices a piece between segments a and b takes: a + 1 to
    // b - 1, around the ring's start when b < a (b = 0 reads as the last
    // vertex); none for neighbouring segments or equal ones.
    static void divideLine(const Geometries::LineString* ring, int a, int b,
                           Geometries::GeoVectorT<Geometries::Point>& out);
    // Whether a walk (a line's vertices from the end it starts at) runs
    // forward along the ring from segment a: the first vertex whose
    // projection lies on another segment p decides. A jump of six segments
    // or more counts as wrapping past the ring's start; a walk that cannot
    // be located, or never leaves segment a, runs backward.
    static bool isForwardOnRing(const Geometries::GeoVectorT<Geometries::Point>& walk,
                                const Geometries::LineString* ring, int a);
    // The rule on located segments, for a ring of that many vertices.
    static bool isForwardSegment(int a, int p, int ringVertices);
    // The discrete Frechet distance of two point sequences; -1 when one is
    // empty.
    static double frechetDistance(const Geometries::GeoVectorT<Geometries::Point>& s,
                                  const Geometries::GeoVectorT<Geometries::Point>& q);

    // The side the point is on; -1 for none.
    int sideOf(const Geometries::Point& point) const;
    const Geometries::GeoVectorT<Geometries::Point>& getFrameVertices() const { return m_frame; }
    std::size_t getSideBufferCount() const { return m_sideBuffers.size(); }

    // Mode 2's working types (the implementation's).
    struct RingSet;
    struct FreeEnd;

private:
    void clearSides();
    // Mode 2 steps.
    void cacBufferRings(const Geometries::Geometry* buffer, StoreCore::StoreCoreVectorT<StoreCore::Feature*>& candidates,
                        std::set<int>& seen);
    bool cacBufferRings2(const Geometries::Geometry* area, int heightIndex, RingSet& rings);
    void getFeatureOfDangleLine(const StoreCore::StoreCoreVectorT<StoreCore::Feature*>& features,
                                StoreCore::StoreCoreVectorT<StoreCore::Feature*>& dangles);
    bool resiveContourLine2(const std::vector<const StoreCore::Feature*>& group, const RingSet& rings,
                            const std::vector<std::size_t>& inner, double g,
                            Geometries::GeoVectorT<Geometries::LineString*>& out);
    void minFrechetDis(const std::vector<FreeEnd>& ends, const std::vector<const Geometries::LineString*>& rings,
                       std::map<std::size_t, std::vector<double>>& distances);
    void resiveProcess(const std::map<std::size_t, std::vector<std::size_t>>& groups, const std::vector<FreeEnd>& ends,
                       const std::vector<const Geometries::LineString*>& rings, const std::vector<double>& heights,
                       std::size_t o, double c, double g, Geometries::GeoVectorT<Geometries::LineString*>& out);
    bool isTwoPointInSameLine(const std::vector<FreeEnd>& ends, std::size_t e1, std::size_t e2, int s1, int s2,
                              const Geometries::LineString* working);
    bool keepPiece(const Geometries::LineString* piece);

    StoreCore::DataStore* m_ruler = nullptr;
    StoreCore::DataStore* m_constraint = nullptr;
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_output1 = nullptr;
    StoreCore::DataStore* m_output2 = nullptr;
    int m_repairMode = 0;
    bool m_ringSearch = false;
    double m_distanceEpsilon = 0.0;
    double m_interval = 5.0;
    std::string m_heightField;
    std::string m_resHeightField;

    Geometries::GeoVectorT<Geometries::Point> m_frame;
    Geometries::GeoVectorT<Geometries::Geometry*> m_sideBuffers;
    Geometries::GeoVectorT<GeosBridge::PreparedGeometry*> m_prepared;
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> m_buffer;
    DataOperatorFrame m_writes;
};

} // namespace RefineOps
} // namespace Vel
