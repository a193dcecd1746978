#ifndef VEL_REFINEKERNEL_PIPELINKBUILDING_H
#define VEL_REFINEKERNEL_PIPELINKBUILDING_H

// Links pipe lines (registered in the wall role) that end at attachment
// polygons to the buildings behind them: in snap mode (link mode bit 0x2
// clear) a pipe's end near an attachment is moved onto the building its end
// segment points at, else onto the nearest building point; the pipes are
// edited in place and reported. In link-line mode (bit 0x2) two-point link
// lines are made from pipe end to pipe end straight across an attachment,
// or (bit 0x8) from each pipe end to the nearest crossing point of the
// pipes running through it; bit 0x4 pairs only pipes of equal content key.
// The link lines belong to the object. With bit 0x1 every wall-layer line
// is reported once, in either mode.
//
// The point helpers of the linking:
//   findNearEnd         the end of a line near a geometry;
//   findLinkTarget      where a line's near end goes among candidates;
//   cacNearestListPoint the point of a list nearest a point;
//   hasEqualPoint       whether a list holds a point;
//   cacCrossPoints      the single-point crossings of a set of lines.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <RefineKernel/LinkBuilding/LinkInputModel.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries

namespace CartoKernel {
class GeometryRTree;
} // namespace CartoKernel

namespace RefineKernel {

class PipeLinkBuilding {
public:
    typedef Geometries::GeoVectorT<Geometries::Point> PointList;
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineList;

    PipeLinkBuilding() = default;
    ~PipeLinkBuilding();
    // Not copied: the link lines it makes are its own.
    PipeLinkBuilding(const PipeLinkBuilding&) = delete;
    PipeLinkBuilding& operator=(const PipeLinkBuilding&) = delete;

    static PipeLinkBuilding* create();
    static void destroy(PipeLinkBuilding*& object);

    void addGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    void addGeometrySpatialInfo(const Geometries::Geometry* geometry,
                                const LinkInputModel::GeometryList& neighbours);
    void addWallLayerID(int layerId) { m_input.addWallLayerID(layerId); }
    void addBuildingLayerID(int layerId) { m_input.addBuildingLayerID(layerId); }
    void addAttachmentLayerID(int layerId) { m_input.addAttachmentLayerID(layerId); }
    const LinkInputModel& getInput() const { return m_input; }

    // How close a pipe end must come to an attachment.
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setLinkAngleEpsilon(double value) { m_linkAngleEpsilon = value; }
    void setLinkLengthEpsilon(double value) { m_linkLengthEpsilon = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setLinkMode(unsigned char mode) { m_linkMode = mode; }
    // The index over every input geometry with its IDs; not owned.
    void setGeometryRTree(CartoKernel::GeometryRTree* index) { m_geometryIndex = index; }

    // Content keys of (layer ID, feature ID) pairs for bit 0x4; ignored
    // when the first list is empty or the lengths differ; a pair already
    // keyed keeps its first key.
    void setArcInfoMap(const Algorithm::AlgorithmVectorT<int>& layerIds,
                       const Algorithm::AlgorithmVectorT<int>& featureIds,
                       const Algorithm::AlgorithmVectorT<unsigned long long>& contentKeys);

    // Links over the registered attachments; false without a geometry index.
    bool process();

    std::size_t getResLinkLineCount() const { return m_results.size(); }
    // False for an index out of range (outputs untouched).
    bool getResLinkLine(std::size_t index, Geometries::LineString*& line, int& featureId, int& layerId) const;

    // The link test of an end E with neighbour vertex D towards a link point
    // Q: with flags 0x1 (and a positive link angle epsilon) the link must
    // run within the epsilon of straight on from D through E; with 0x2 (and
    // a positive link length epsilon) E-Q must be no longer than it. A
    // refused end is recorded when record is set; snapping then leaves it.
    // No pass of process calls it.
    bool filterAngleLength(const Geometries::Point& end, const Geometries::Point& neighbour,
                           const Geometries::Point& link, unsigned char flags, bool record);
    const PointList& getRefusedEndPoints() const { return m_refusedEnds; }

    // Forgets the input, the results, the reported pipes and the refused
    // ends; destroys only the lines this object made.
    void clear();
    // clear, and the content keys go too.
    void reset();

    // The end of the line strictly nearer the geometry, within the squared
    // distance limit: its vertex, the vertex next to it and which end it is
    // (0 first, 1 last). False on a tie, beyond the limit, for a null
    // argument or a line of fewer than two vertices.
    static bool findNearEnd(const Geometries::LineString* line, const Geometries::Geometry* geometry,
                            double squaredLimit, Geometries::Point& end, Geometries::Point& neighbour,
                            int& whichEnd);
    // The near end (as findNearEnd) and its target: the nearest point where
    // the ray from the neighbour vertex through the end, prolonged by the
    // length of the attachment's outline, meets a candidate (of a line
    // piece its end nearer the end point), else the candidates' nearest
    // point to the end. False without a near end or a candidate.
    static bool findLinkTarget(const Geometries::LineString* line, const Geometries::Geometry* attachment,
                               const LinkGeometryList& candidates, double squaredLimit, Geometries::Point& end,
                               Geometries::Point& neighbour, int& whichEnd, Geometries::Point& target);
    // The first point of the list at the least distance; false for none.
    static bool cacNearestListPoint(const Geometries::Point& point, const PointList& points,
                                    Geometries::Point& nearest);
    // Whether a point of the list lies within the squared tolerance.
    static bool hasEqualPoint(const Geometries::Point& point, const PointList& points, double squaredTolerance);
    // Adds the crossing of every pair of lines (i before j) that is a single
    // point; whether any was added.
    static bool cacCrossPoints(const LineList& lines, PointList& points);

private:
    struct Result {
        Geometries::LineString* line = nullptr;
        int layerId = 0;
        int featureId = 0;
        bool owned = false; // made by this object, destroyed by clear
    };

    // Reports the line strings of the list not reported yet.
    void exportLine(const LinkGeometryList& lines);
    void reportPipe(const LinkGeometryEntry& entry);
    void snapAttachment(const LinkGeometryEntry& attachment);
    void linkAttachment(const LinkGeometryEntry& attachment);
    void addLinkLine(const Geometries::Point& from, const Geometries::Point& to, int layerId, int featureId);
    // Whether a geometry other than the pipe (building or wall layers)
    // already touches the point within the fuzzy tolerance.
    bool endConnected(const Geometries::Point& end, const Geometries::Geometry* pipe) const;
    bool isRefusedEnd(const Geometries::Point& end);

    LinkInputModel m_input;
    std::vector<Result> m_results;
    std::set<const Geometries::Geometry*> m_reported;
    double m_bufferDistance = 0.0;
    double m_linkAngleEpsilon = 0.0;
    double m_linkLengthEpsilon = 0.0;
    PointList m_refusedEnds;
    // Each refused end as a point rectangle keyed by its place in the list.
    Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> m_refusedIndex;
    CartoKernel::GeometryRTree* m_geometryIndex = nullptr;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-6;
    double m_redundancyVertexTolerance = 0.001;
    unsigned char m_linkMode = 1;
    std::map<std::pair<int, int>, unsigned long long> m_arcInfo;
};

} // namespace RefineKernel
} // namespace Vel

#endif
