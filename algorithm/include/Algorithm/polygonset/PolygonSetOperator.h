#pragma once

// Polygon boolean operations (intersection, difference, union, symmetric
// difference) and offsets (buffers) over Clipper's 64-bit integer engine.
//
// Geometries are turned into integer paths when they are added (x * scale,
// cut toward zero on the decimal grid of the precision), run through
// Clipper, and rebuilt into polygons with holes, line strings and multi
// geometries. Every vertex carries a Z: the source index given when adding
// (or an entry of a per-vertex index list). Result vertices keep the Z of
// the input vertex at the same integer place; vertices made where edges
// cross carry -1. The index-list variants of execute and offset report, for
// every result part, the distinct source indexes among its vertices.
//
// Failures are values, never exceptions: an add whose coordinates leave
// Clipper's range (about +-4.6e9 map units at the default precision) is
// refused with false and adds nothing; execute refuses open clip paths
// (Clipper clips by areas only) with a null or false result; a run Clipper
// rejects gives the empty result.
//
// Typical use: create, add subjects and clips, execute, take the result (the
// caller frees it with GeometryFactory::destoryGeometry), clearPolygon(Clip),
// add new clips, execute again, destroy. Geometries added stay the caller's.

#include <cstddef>
#include <memory>

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class LinearRing;
class MultiLineString;
class MultiPolygon;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class PolygonPathStore;
struct PolygonPathGroup;

class PolygonSetOperator
{
public:
    // Enumerations passed as int; values out of range fall back as noted.
    enum PolygonType { Subject = 0, Clip = 1 };  // add: anything but 0 is Clip
    enum OperateType { Intersection = 0, Difference = 1, Union = 2, Xor = 3 };  // else Union
    enum PolyFillType { EvenOdd = 0, NonZero = 1, Positive = 2, Negative = 3 };  // else EvenOdd
    enum JoinType { Square = 0, Miter = 1, Round = 2 };  // else Miter
    enum EndType { ClosedPolygon = 0, ClosedLine = 1, OpenButt = 2, OpenSquare = 3, OpenRound = 4 };  // else ClosedPolygon

    using GeometryVector = Geometries::GeoVectorT<Geometries::Geometry*>;
    using IndexVector = Geometries::GeoVectorT<int>;
    using IndexLists = Geometries::GeoVectorT<Geometries::GeoVectorT<int>>;

    static PolygonSetOperator* create();
    static void destroy(PolygonSetOperator*& op);

    PolygonSetOperator();
    ~PolygonSetOperator();
    PolygonSetOperator(const PolygonSetOperator&) = delete;
    PolygonSetOperator& operator=(const PolygonSetOperator&) = delete;

    // Fill rule of both lists when executing (read by execute).
    void setPolyFillType(int fillType);
    // Unite area input with itself when it is added (read when adding).
    void setNormalize(bool normalize);
    // With normalisation on, a polygon of one strictly simple ring (no
    // vertex repeated, no three consecutive vertices on a line, no edges
    // meeting but neighbours at their common vertex; up to 64 vertices) is
    // added as it is: uniting it with itself would give the same ring back,
    // only starting elsewhere. Off by default (read when adding).
    void setKeepSimpleRings(bool keep);
    // Decimal digits kept; 0 or more sets the scale to 10^precision, a
    // negative precision leaves the scale as it is. Set it before adding:
    // coordinates are converted with the scale in force when added, results
    // with the scale in force when running.
    void setPrecision(int precision);

    // ---- Adding (type: PolygonType; index: the Z of every vertex, or an
    // index list whose entry k mod size is the Z of vertex k of each line or
    // ring, -1 for an empty list) -------------------------------------------
    bool addGeometry(const Geometries::Geometry* geometry, int type, int index);
    bool addGeometry(const Geometries::Geometry* geometry, int type, const IndexVector& indexes);
    bool addLineString(const Geometries::LineString* line, int type, int index);
    bool addLineString(const Geometries::LineString* line, int type, const IndexVector& indexes);
    bool addMultiLineString(const Geometries::MultiLineString* lines, int type, int index);
    bool addMultiLineString(const Geometries::MultiLineString* lines, int type, const IndexVector& indexes);
    bool addExteriorRing(const Geometries::LinearRing* ring, int type, int index);
    bool addExteriorRing(const Geometries::LinearRing* ring, int type, const IndexVector& indexes);
    bool addPolygon(const Geometries::Polygon* polygon, int type, int index);
    bool addPolygon(const Geometries::Polygon* polygon, int type, const IndexVector& indexes);
    bool addMultiPolygon(const Geometries::MultiPolygon* polygons, int type, int index);
    bool addMultiPolygon(const Geometries::MultiPolygon* polygons, int type, const IndexVector& indexes);
    bool addPolygons(const Geometries::GeoVectorT<Geometries::Polygon*>& polygons, int type, int index);
    // Always to the clip list.
    bool addClipEnvelope(const Geometries::Envelope& envelope, int index);
    // Each geometry with index 0; true when a direct add succeeded.
    bool addGeometryVector(const GeometryVector& geometries, int type);
    // Geometry i with index i, or with index list i; false, adding nothing,
    // when the sizes differ or the vector is empty.
    bool addGeometryVector(const GeometryVector& geometries, const IndexVector& indexes, int type);
    bool addGeometryVector(const GeometryVector& geometries, const IndexLists& indexes, int type);

    // ---- Lists -----------------------------------------------------------
    void clear();
    // Clears the clip list for 1, the subject list for any other value.
    void clearPolygon(int type);
    void moveSubjectToClip(std::size_t position);
    void moveClipToSubject(std::size_t position);
    void swapSubjectAndClip();
    // Path groups (one per add call), not paths.
    void getSubjectAndClipSize(std::size_t& subjectSize, std::size_t& clipSize) const;

    // ---- Running (the lists stay as they are) ----------------------------
    // The result geometry, the caller's, or null when empty or refused.
    Geometries::Geometry* execute(int operateType);
    // Appends every result part and its index list (the sorted distinct
    // Z >= 0 of its vertices); true when results is not empty afterwards.
    bool execute(int operateType, GeometryVector& results, IndexLists& indexLists);
    // Offsets every path group by delta (negative shrinks): with unionAll
    // all together into one geometry, otherwise group by group, one
    // geometry each. The geometries are the caller's.
    GeometryVector offsetGeometry(double delta, int joinType, int endType, bool unionAll);
    // As offsetGeometry, returning the parts of each run with their index
    // lists (indexLists is emptied first).
    GeometryVector offset(IndexLists& indexLists, double delta, int joinType, int endType, bool unionAll);

    // ---- Static helpers (results are the caller's) -----------------------
    static Geometries::Geometry* offsetGeometry(const Geometries::Geometry* geometry, double delta, int joinType,
        int endType, bool unionAll);
    // Strictly simple polygons of the areas of the geometry under the fill
    // rule; lines come back as copies.
    static Geometries::Geometry* normalizePolygon(const Geometries::Geometry* geometry, int fillType, double scale);
    // One geometry from a result vector: null, the single element, or for
    // kind 1 a MultiPolygon of the polygons, for kind 2 a MultiLineString
    // of the lines and of copies of the rings of other elements, otherwise a
    // GeometryCollection. Takes over (or frees) the elements.
    static Geometries::Geometry* geometryPointerVector2Geometry(const GeometryVector& geometries, char kind);

private:
    // The Z source of an add call: the index list when given, else index.
    bool addAny(const Geometries::Geometry* geometry, int type, const IndexVector* list, int index);
    bool addLine(const Geometries::LineString* line, int type, const IndexVector* list, int index);
    bool addLines(const Geometries::MultiLineString* lines, int type, const IndexVector* list, int index);
    bool addRing(const Geometries::LinearRing* ring, int type, const IndexVector* list, int index);
    bool addPolygonList(const Geometries::Polygon* const* polygons, std::size_t count, int type,
        const IndexVector* list, int index);
    bool commit(int type, PolygonPathGroup& group, bool areas);
    bool runClipper(int operateType, GeometryVector& out, IndexLists* lists, char& kind);
    void offsetRuns(double delta, int joinType, int endType, bool unionAll, GeometryVector& out, IndexLists* lists);

    std::unique_ptr<PolygonPathStore> m_store;
    int m_fillType;
    bool m_normalize;
    bool m_keepSimpleRings = false;
    int m_precision;
    double m_scale;
};

}  // namespace Algorithm
}  // namespace Vel
