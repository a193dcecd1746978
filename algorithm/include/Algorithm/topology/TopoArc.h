#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoEntityPool.h>
#include <Algorithm/topology/TopoIndexRect.h>
#include <Algorithm/topology/TopoListSlot.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Envelope.h>
#include <Geometries/EnvelopeCorners.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

class TopoNode;
class NetPolygon;
class Topology;

// Which sides of an arc the face walks have traced.
enum SearchFlag : std::int32_t {
    SearchFlag_None = 0,      // neither side walked
    SearchFlag_RightDone = 1, // walked from start to end; the right face is set
    SearchFlag_LeftDone = 2,  // walked from end to start; the left face is set
    SearchFlag_BothDone = 3,  // both sides done, or excluded from face walks
    SearchFlag_Pending = 4    // not to be walked yet
};

// An arc of the planar topology: a line between a start and an end node,
// with the faces on either side and the source features it came from.
//
// The three integer lists hold flattened pairs, layer id first: common FIDs
// and link FIDs hold (layer id, feature id), shared name IDs hold
// (layer id, name id). Arcs a topology makes live in its pool (see
// TopoPooledEntity).
class TopoArc : public TopoPooledEntity {
public:
    // An empty line string and default fields.
    TopoArc();
    // Takes the line over when takeOver is true, else stores a clone.
    TopoArc(Geometries::LineString* line, bool takeOver);
    TopoArc(int id, int layerId, std::uint64_t attribute, int nameId);
    ~TopoArc();

    // Entities are copied only through clone.
    TopoArc(const TopoArc&) = delete;
    TopoArc& operator=(const TopoArc&) = delete;

    static TopoArc* createArc();
    // Null for a null line or one with fewer than 2 points.
    static TopoArc* createArc(Geometries::LineString* line, bool takeOver);
    static void destroyArc(TopoArc*& arc);

    // A new arc with a clone of the line and the same links, fields and lists.
    TopoArc* clone() const;

    // A split piece whose line was left to its end nodes (m_lineAtNodes)
    // gets its line back here: the two points its nodes hold.
    Geometries::LineString* getLineString() const
    {
        if (m_lineAtNodes)
            makeLineFromNodes();
        return m_line.get();
    }
    // The line the arc holds now, without making one: null for a piece
    // whose line is still its end nodes' points (for fetch hints).
    const Geometries::LineString* getHeldLineString() const { return m_line.get(); }
    TopoNode* getStartNode() const { return m_startNode; }
    // Moves the first vertex onto the node's point when the node is not null.
    void setStartNode(TopoNode* node);
    TopoNode* getEndNode() const { return m_endNode; }
    // Moves the last vertex onto the node's point when the node is not null.
    void setEndNode(TopoNode* node);
    NetPolygon* getLeftPolygon() const { return m_leftPolygon; }
    void setLeftPolygon(NetPolygon* polygon) { m_leftPolygon = polygon; }
    NetPolygon* getRightPolygon() const { return m_rightPolygon; }
    void setRightPolygon(NetPolygon* polygon) { m_rightPolygon = polygon; }
    SearchFlag getSearchFlag() const { return static_cast<SearchFlag>(m_searchFlag); }
    void setSearchFlag(SearchFlag flag) { m_searchFlag = static_cast<std::uint8_t>(flag); }
    std::uint64_t getAttribute() const { return m_attribute; }
    void setAttribute(std::uint64_t attribute) { m_attribute = attribute; }
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    int getLayerID() const { return m_layerId; }
    void setLayerID(int layerId) { m_layerId = layerId; }
    int getNameID() const { return m_nameId; }
    void setNameID(int nameId) { m_nameId = nameId; }
    unsigned char getFlag() const { return m_flag; }
    void setFlag(unsigned char flag) { m_flag = flag; }
    AlgorithmVectorT<int>& getCommonFIDs() { return m_commonFIDs; }
    const AlgorithmVectorT<int>& getCommonFIDs() const { return m_commonFIDs; }
    AlgorithmVectorT<int>& getLinkFIDs() { return m_linkFIDs; }
    const AlgorithmVectorT<int>& getLinkFIDs() const { return m_linkFIDs; }
    AlgorithmVectorT<int>& getSharedNameIDs() { return m_sharedNameIDs; }
    const AlgorithmVectorT<int>& getSharedNameIDs() const { return m_sharedNameIDs; }

    // Line access.
    void addPoint(const Geometries::Point& point);
    // The writable ends are read in the split's inner loops: kept inline.
    Geometries::Point& getStartPoint() { return getLineString()->getPoint(0); }
    const Geometries::Point& getStartPoint() const;
    Geometries::Point& getEndPoint()
    {
        Geometries::LineString* line = getLineString();
        return line->getPoint(line->getPointsCount() - 1);
    }
    const Geometries::Point& getEndPoint() const;
    void setStartPoint(const Geometries::Point& point);
    void setEndPoint(const Geometries::Point& point);
    // Read in the inner loops of the topology steps: kept inline.
    Geometries::Point& getPoint(std::size_t index) { return getLineString()->getPoint(index); }
    const Geometries::Point& getPoint(std::size_t index) const
    {
        if (m_lineAtNodes)
            return pointAtNode(index);
        // Through the line as const: a read leaves its change stamp alone.
        return static_cast<const Geometries::LineString*>(m_line.get())->getPoint(index);
    }
    std::size_t getPointsCount() const
    {
        if (m_lineAtNodes)
            return 2;
        return m_line != nullptr ? m_line->getPointsCount() : 0;
    }
    Geometries::Envelope getEnvelope() const;
    // The corners getEnvelope gives (the point rule of
    // LineString::getEnvelope over the same vertices), as plain numbers:
    // read where envelopes are taken arc by arc in loops, without an
    // Envelope (two points of the geometry hierarchy) made and dropped for
    // each. Inline, so that the loop runs in the caller's and the corners
    // stay in registers.
    // A piece with its line at its nodes takes the nodes' points, the two
    // vertices of the line it would make, without making it.
    __attribute__((always_inline)) Geometries::EnvelopeCorners getCorners() const
    {
        Geometries::EnvelopeCorners corners;
        if (m_lineAtNodes) {
            const Geometries::Point& start = pointAtNode(0);
            const Geometries::Point& end = pointAtNode(1);
            corners.include(start.getX(), start.getY());
            corners.include(end.getX(), end.getY());
            return corners;
        }
        if (const Geometries::LineString* line = getLineString())
            for (const Geometries::Point& p : line->getPoints())
                corners.include(p.getX(), p.getY());
        return corners;
    }
    const Geometries::Envelope* getPreparedEnvelope() const;
    Geometries::Envelope* getPreparedEnvelope();

    // Deletes the current line, then stores the new one (taken over or
    // cloned; a null line that is not taken over stores null).
    void setLineString(Geometries::LineString* line, bool takeOver);
    // Stores the pointer and deletes nothing: the caller answers for the old line.
    void setLineStringDirectly(Geometries::LineString* line)
    {
        m_lineAtNodes = false;
        (void)m_line.release();
        m_line.reset(line);
    }

    // Copies id, layer id, name id, attribute and flag, and appends the
    // source's common and link FIDs when asked. The source must not be null.
    // Inline (the lists, mostly empty, are appended out of line): a batch
    // of cuts sets up every piece it makes with it.
    void setProperty(const TopoArc* source, bool withCommonFIDs, bool withLinkFIDs)
    {
        if (source == nullptr)
            return;
        m_id = source->m_id;
        m_layerId = source->m_layerId;
        m_nameId = source->m_nameId;
        m_attribute = source->m_attribute;
        m_flag = source->m_flag;
        if (withCommonFIDs && !source->m_commonFIDs.empty())
            appendIds(m_commonFIDs, source->m_commonFIDs);
        if (withLinkFIDs && !source->m_linkFIDs.empty())
            appendIds(m_linkFIDs, source->m_linkFIDs);
    }
    // Copies the faces, the search flag and (with withNodes) the nodes, then
    // setProperty. A null source clears nodes, faces and search flag.
    void setPropertity(const TopoArc* source, bool withLinkFIDs, bool withNodes);
    // Copies the selected links. A null source clears nodes, faces and search flag.
    void setTopoProperty(const TopoArc* source, bool withPolygons, bool withNodes, bool withSearchFlag);

    // Merges the feature-id lists of another arc into this one.
    void unionCommonFIDs(const TopoArc* other, bool normalize);
    void unionLinkFIDs(const TopoArc* other, bool normalize);
    void unionNameIDs(const TopoArc* other, bool normalize);

    // Creation serial number: the stable order of arcs.
    std::uint64_t getSerial() const { return m_serial; }

private:
    friend class Topology;
    template <class T>
    friend class TopoSerialBatch;

    // A move of the arc into new room (Topology::relocateSplitEntities):
    // everything, the serial number too, is taken from `from`, whose line
    // and lists are left empty for its deletion.
    struct Relocation {};
    TopoArc(TopoArc& from, Relocation);

    // An arc holding the given line (taken over as it is, null too) and
    // default fields: the public constructors' common part, inline for the
    // topology's arcs of lines that are not null (Topology::createArcInPool,
    // by the hundred thousand in a batch of cuts).
    struct HeldLine {};
    TopoArc(Geometries::LineString* line, HeldLine)
        : m_searchFlag(SearchFlag_None), m_flag(0), m_line(line), m_startNode(nullptr), m_endNode(nullptr),
          m_leftPolygon(nullptr), m_rightPolygon(nullptr), m_serial(TopoSerial::next()), m_attribute(0), m_id(-1),
          m_layerId(-1), m_nameId(-1)
    {
    }

    // Appends the source's ids to the list (the list itself too).
    static void appendIds(AlgorithmVectorT<int>& list, const AlgorithmVectorT<int>& source);

    // The line of a piece whose points are at its nodes (with room for
    // `room` points, at least two), and its points; in slots of the pool
    // when one is given (see PooledLineString).
    void makeLineFromNodes(std::size_t room = 2, TopoEntityPool* pool = nullptr) const;
    const Geometries::Point& pointAtNode(std::size_t index) const;

    // Ordered so that no field leaves padding: an arc fits a 144-byte slot
    // of the entity pool (the index rectangle first, whose tail after its
    // flag holds the 1-byte fields and the list slot, then the 8-byte
    // pointers and numbers, then the 4-byte fields). A mosaic's split makes
    // millions of arcs at once, so every 8 bytes count at the build's peak.
    // The fields a walk round a face or a node reads of each arc it passes
    // (the search flag, the line, the nodes, the faces and the serial
    // number) lie together in 55 bytes, so that an arc met for the first
    // time costs one or two cache lines rather than two or three.
    // Its padding after the flag holds the fields that follow.
    [[no_unique_address]] TopoIndexRect m_indexRect;
    // A SearchFlag.
    std::uint8_t m_searchFlag;
    unsigned char m_flag;
    // Whether the arc is a two-point piece of a build's split whose line
    // was freed: its points are those of its start and end nodes, bit for
    // bit, and a line of them is made again when one is asked for (see
    // Topology::keepLineAtNodes). In the padding after the flag.
    bool m_lineAtNodes = false;
    // Where the topology last put this entity in its list; the topology
    // checks the slot before trusting it. While an arc replaced by a split
    // in place waits for its deletion (out of the list and the index), it
    // names the arc's entry among the split's replacements instead.
    TopoListSlot m_listSlot;
    OwnedGeometry<Geometries::LineString> m_line;
    TopoNode* m_startNode;
    TopoNode* m_endNode;
    NetPolygon* m_leftPolygon;
    NetPolygon* m_rightPolygon;
    std::uint64_t m_serial;
    std::uint64_t m_attribute;
    AlgorithmVectorT<int> m_commonFIDs;
    AlgorithmVectorT<int> m_linkFIDs;
    AlgorithmVectorT<int> m_sharedNameIDs;
    // The deletion batch of a cleaning step that holds the arc (see
    // TopoSerialBatch); 0 for none.
    std::uint32_t m_batch = 0;
    int m_id;
    int m_layerId;
    int m_nameId;
};

} // namespace Algorithm
} // namespace Vel
