/*
 * Turns the input layers into point and line records, and gives the operator its public steps:
 * preProcess, processLink, exportResult and the getters. readInputs breaks features into parts and
 * stores each usable part as a record that remembers its layer and feature id, which the export
 * uses to find the source again. Results live in m_work, made anew by preProcess and dropped by
 * reset; without it the getters report zero results. Layers are held as plain pointers and are not
 * deleted here.
 */
#include "ResWork.h"

#include "../../common/SchemaText.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <functional>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The parts of every feature of the layer that has a geometry, with its FID.
void resEachPart(DataStore* layer, const std::function<void(const Feature&, const Geometry&)>& visit)
{
    StoreCoreVectorT<int> fids;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.setDataStore(layer);
    reader.resetReading(false);
    while (reader.getNextBlock(fids, block)) {
        for (const Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr)
                continue;
            Geometries::GeoVectorT<const Geometry*> parts;
            Algorithm::GeometryUtil::getSingleGeometry(static_cast<const Geometry*>(feature->GetGeometry()), parts);
            // A feature of several parts leads to several calls with the same feature id, so one
            // source can stand behind several records.
            for (const Geometry* part : parts)
                visit(*feature, *part);
        }
    }
}

// The angle of the field in radians; -1 without a value that reads as a
// number.
double resFieldAngle(const Feature& feature, int field, bool fromNorthClockwise)
{
    if (field < 0 || !feature.Attributemap().find(field))
        return -1.0;
    char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(field));
    if (text == nullptr)
        return -1.0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // strtod stops at the first character it cannot use, so "45 deg" reads as 45 and a text
    // without a leading number is refused. The test comes before freeString because end points
    // into text.
    const bool read = end != text;
    StoreTools::DataStoreStream::freeString(text);
    if (!read)
        return -1.0;
    if (fromNorthClockwise)
        value = 360.0 - value;
    return value * M_PI / 180.0;
}

} // namespace

std::unique_ptr<ResB> ResP::copy(std::uint64_t newSerial) const
{
    std::unique_ptr<ResP> record(new ResP(*this));
    record->serial = newSerial;
    return record;
}

// Copies field by field because the geometry has a single owner and must be cloned. The end
// elements are not cloned: the copy points to the same ones, which must outlive it. isLine has to
// be set, since other functions cast a ResB to ResL by this flag.
std::unique_ptr<ResB> ResL::copy(std::uint64_t newSerial) const
{
    std::unique_ptr<ResL> record(new ResL());
    record->serial = newSerial;
    record->layerIndex = layerIndex;
    record->featureId = featureId;
    record->length = length;
    record->angle = angle;
    record->isLine = true;
    record->line.reset(line != nullptr ? line->clone() : nullptr);
    record->startElement = startElement;
    record->endElement = endElement;
    return record;
}

// The reference points into the element or its line, so it lasts no longer than they do. A line
// without a start element, or one naming itself, answers with its own first vertex.
const Point& resFirstEnd(const ResB* element)
{
    // A line's end elements are points, or (for a line grown from a point)
    // a line whose own end elements are points: two steps at most.
    for (int depth = 0; depth < 4 && element->isLine; ++depth) {
        const ResL* line = static_cast<const ResL*>(element);
        if (line->startElement == nullptr || line->startElement == element)
            return line->line->getStart();
        element = line->startElement;
    }
    if (element->isLine)
        return static_cast<const ResL*>(element)->line->getStart();
    return static_cast<const ResP*>(element)->point;
}

// A point has one position and answers with it for both ends, so callers can treat points and
// lines alike. A line standing as end element is followed to its first end.
const Point& resSecondEnd(const ResB* element)
{
    if (!element->isLine)
        return static_cast<const ResP*>(element)->point;
    const ResL* line = static_cast<const ResL*>(element);
    if (line->endElement == nullptr || line->endElement == element)
        return line->line->getEnd();
    return resFirstEnd(line->endElement);
}

// resPoints owns the record and resElements just refers to it. The returned pointer stays good as
// the lists grow, because the record itself sits on the heap.
ResP* RespAndReslMerge::Work::addPoint(const Point& point, int layerIndex, int featureId, double angle)
{
    std::unique_ptr<ResP> record(new ResP());
    record->serial = nextSerial++;
    record->layerIndex = layerIndex;
    record->featureId = featureId;
    record->angle = angle;
    record->point = point;
    ResP* made = record.get();
    resElements.push_back(made);
    resPoints.push_back(std::move(record));
    return made;
}

// Makes three records, the line and a point for each end, with consecutive serials: 7 for the line
// gives 8 for its start and 9 for its end. The end points share the line's angle, and their
// ownerLine sets them apart from points read from a point layer.
ResL* RespAndReslMerge::Work::addLineString(const LineString& line, int layerIndex, int featureId)
{
    std::unique_ptr<ResL> record(new ResL());
    record->serial = nextSerial++;
    record->layerIndex = layerIndex;
    record->featureId = featureId;
    record->isLine = true;
    record->line.reset(line.clone());
    record->length = line.getLength();
    record->angle = Algorithm::GeometryAlgorithm::cacOrientationAngle(line.getStart(), line.getEnd(),
                                                                      Algorithm::GeometryAlgorithm::GeoALG_ZERO);
    ResL* made = record.get();
    resLines.push_back(std::move(record));
    resElements.push_back(made);
    ResP* first = addPoint(line.getStart(), layerIndex, featureId, made->angle);
    ResP* last = addPoint(line.getEnd(), layerIndex, featureId, made->angle);
    first->ownerLine = made;
    last->ownerLine = made;
    made->startElement = first;
    made->endElement = last;
    return made;
}

bool RespAndReslMerge::Work::readInputs()
{
    for (std::size_t i = 0; i < pointLayers.size(); ++i) {
        DataStore* layer = pointLayers[i];
        // A null layer is passed over but still uses up its index, which keeps layerIndex in step
        // with the list exportResult builds.
        if (layer == nullptr)
            continue;
        int field = -1;
        const StoreCore::FeatureSchema* schema = layer->GetFeatureSchema();
        if (!settings.pointAngleFieldName.empty() && schema != nullptr)
            field = schema->GetFieldIndex(
                toSchemaText(settings.pointAngleFieldName, schema->GetStringEncoding()).c_str());
        const int layerIndex = static_cast<int>(i);
        resEachPart(layer, [&](const Feature& feature, const Geometry& part) {
            if (part.getGeometryType() != Geometries::GeometryType_Point)
                return;
            addPoint(static_cast<const Point&>(part), layerIndex, feature.FID(),
                     resFieldAngle(feature, field, settings.angleDirection));
        });
    }
    for (std::size_t i = 0; i < lineLayers.size(); ++i) {
        if (lineLayers[i] == nullptr)
            continue;
        // Numbers go on from the point layers, so one index is enough to name a layer of either
        // kind.
        const int layerIndex = static_cast<int>(pointLayers.size() + i);
        resEachPart(lineLayers[i], [&](const Feature& feature, const Geometry& part) {
            if (part.getGeometryType() != Geometries::GeometryType_LineString)
                return;
            const LineString& line = static_cast<const LineString&>(part);
            // A single vertex gives no segment, and the angle and the two end points need one.
            if (line.getPointsCount() >= 2)
                addLineString(line, layerIndex, feature.FID());
        });
    }
    linkDistance2 = settings.linkParaDis * settings.linkParaDis;
    processInfo();
    return true;
}

// ---- The operator ---------------------------------------------------------------

RespAndReslMerge::RespAndReslMerge() = default;

RespAndReslMerge::~RespAndReslMerge()
{
    reset();
}

// Copies the settings and the layer pointers but not m_work, so the copy has no results until its
// own preProcess.
RespAndReslMerge::RespAndReslMerge(const RespAndReslMerge& other)
    : m_settings(other.m_settings), m_lineLayers(other.m_lineLayers), m_pointLayers(other.m_pointLayers),
      m_polygonLayer(other.m_polygonLayer), m_toolLayer(other.m_toolLayer), m_resLineLayer(other.m_resLineLayer),
      m_resPointLayer(other.m_resPointLayer)
{
}

RespAndReslMerge& RespAndReslMerge::operator=(const RespAndReslMerge& other)
{
    if (this != &other) {
        m_work.reset();
        m_settings = other.m_settings;
        m_lineLayers = other.m_lineLayers;
        m_pointLayers = other.m_pointLayers;
        m_polygonLayer = other.m_polygonLayer;
        m_toolLayer = other.m_toolLayer;
        m_resLineLayer = other.m_resLineLayer;
        m_resPointLayer = other.m_resPointLayer;
    }
    return *this;
}

RespAndReslMerge* RespAndReslMerge::create()
{
    return new RespAndReslMerge();
}

void RespAndReslMerge::destroy(RespAndReslMerge*& op)
{
    delete op;
    op = nullptr;
}

void RespAndReslMerge::reset()
{
    m_lineLayers.clear();
    m_pointLayers.clear();
    m_resLineLayer = nullptr;
    m_work.reset();
}

// Old results go first, so a failed check leaves no Work and the later steps cannot use stale
// records. One output layer is enough, while the residential-area layer is required.
bool RespAndReslMerge::preProcess()
{
    static const char* const kWhat = "residential point and line merge";
    m_work.reset();
    if (m_lineLayers.empty() && m_pointLayers.empty())
        return LastError::fail(kWhat, "has no residential point or line layer");
    if (m_resLineLayer == nullptr && m_resPointLayer == nullptr)
        return LastError::fail(kWhat, "has no output layer");
    if (m_polygonLayer == nullptr)
        return LastError::fail(kWhat, "has no residential-area layer");
    m_work.reset(new Work(m_settings, m_pointLayers, m_lineLayers, m_polygonLayer, m_toolLayer));
    return m_work->readInputs();
}

// Returns false both before preProcess, with an error recorded, and when no group reports a link,
// with none recorded here.
bool RespAndReslMerge::processLink()
{
    if (m_work == nullptr)
        return LastError::fail("residential point and line merge", "links nothing before preProcess");
    bool any = false;
    // The call stands left of || so that it runs for each group; the other way round, the first
    // success would skip the rest.
    for (const ResElementList& group : m_work->elementGroups)
        any = m_work->processLink(group) || any;
    m_work->passUnwritten();
    return any;
}

bool RespAndReslMerge::exportResult()
{
    if (m_work == nullptr)
        return true;
    return m_work->exportResult(m_resLineLayer, m_resPointLayer);
}

namespace {

// An index past the end returns false and leaves layerIndex and featureId as they were.
template <class List>
bool resSourceOf(const List& list, std::size_t index, int& layerIndex, int& featureId)
{
    if (index >= list.size())
        return false;
    layerIndex = list[index]->layerIndex;
    featureId = list[index]->featureId;
    return true;
}

} // namespace

std::size_t RespAndReslMerge::getResLineFromLineCount() const
{
    return m_work != nullptr ? m_work->resLineFromLine.size() : 0;
}

// The pointer belongs to m_work and dies with it at reset, preProcess or assignment. Without
// m_work the count is 0, so any index yields null.
const LineString* RespAndReslMerge::getResLineFromLine(std::size_t index) const
{
    return index < getResLineFromLineCount() ? m_work->resLineFromLine[index]->line.get() : nullptr;
}

std::size_t RespAndReslMerge::getResLineFromPointCount() const
{
    return m_work != nullptr ? m_work->resLineFromPoint.size() : 0;
}

const LineString* RespAndReslMerge::getResLineFromPoint(std::size_t index) const
{
    return index < getResLineFromPointCount() ? m_work->resLineFromPoint[index]->line.get() : nullptr;
}

std::size_t RespAndReslMerge::getResPointCount() const
{
    return m_work != nullptr ? m_work->resIsolatePoint.size() : 0;
}

const Point* RespAndReslMerge::getResPoint(std::size_t index) const
{
    return index < getResPointCount() ? &m_work->resIsolatePoint[index]->point : nullptr;
}

// The layerIndex handed out counts through the point layers first and then the line layers.
bool RespAndReslMerge::getResLineFromLineSource(std::size_t index, int& layerIndex, int& featureId) const
{
    return m_work != nullptr && resSourceOf(m_work->resLineFromLine, index, layerIndex, featureId);
}

bool RespAndReslMerge::getResLineFromPointSource(std::size_t index, int& layerIndex, int& featureId) const
{
    return m_work != nullptr && resSourceOf(m_work->resLineFromPoint, index, layerIndex, featureId);
}

bool RespAndReslMerge::getResPointSource(std::size_t index, int& layerIndex, int& featureId) const
{
    return m_work != nullptr && resSourceOf(m_work->resIsolatePoint, index, layerIndex, featureId);
}

} // namespace CartoKernel
} // namespace Vel
