/*
 * Splits polygons into a wide and a thin part along line features and writes the parts to paired
 * layers. process runs up to two passes: the stroke pass groups lines by name into strokes and
 * matches them, longest first, to the polygon they fit best; the polygon pass handles what
 * m_processed does not list. Both go through splitAndWrite, which builds the line topology for one
 * polygon, lets the kernel split and writes both parts. In the stroke pass m_wideStrokes carries
 * the name ids found wide from polygon to polygon. The kernel borrows the builder's topology for
 * one split.
 */
#include <RefineOps/PolygonSplit/PolygonNarrowExtractor.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/split/PolygonNarrowSplit.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The operator's own bits of the process mode: the stroke pass (and the
// name fields' values kept as name ids), and lines chosen by their middle
// points instead of by intersection.
constexpr unsigned char kNarrowStrokeBit = 0x10;
constexpr unsigned char kNarrowPointTestBit = 0x08;

// The FIDs of one "a,b,c" text.
StoreCoreVectorT<int> narrowFidsOf(const char* text)
{
    StoreCoreVectorT<int> fids;
    if (text == nullptr)
        return fids;
    const char* at = text;
    while (*at != '\0') {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        // No number was read, so the position would not move on and the loop would not end. "12,7,
        // 30" gives 12, 7 and 30; "5,x,9" gives 5 alone.
        if (end == at)
            break;
        fids.push_back(static_cast<int>(value));
        at = end;
        while (*at == ',' || *at == ' ')
            ++at;
    }
    return fids;
}

} // namespace

PolygonNarrowExtractor* PolygonNarrowExtractor::create()
{
    auto* op = new (std::nothrow) PolygonNarrowExtractor();
    if (op != nullptr && (op->m_kernel == nullptr || op->m_check == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void PolygonNarrowExtractor::destroy(PolygonNarrowExtractor*& op)
{
    delete op;
    op = nullptr;
}

PolygonNarrowExtractor::PolygonNarrowExtractor()
    : m_kernel(CartoKernel::PolygonNarrowSplit::create()), m_check(OverlayOps::DataSpatialCheck::create())
{
}

PolygonNarrowExtractor::~PolygonNarrowExtractor()
{
    // create deletes an object whose kernel was not made, so the pointer can be null here.
    if (m_kernel != nullptr) {
        // The topology set on the kernel is the builder's.
        m_kernel->setSkeletonLineTopology(nullptr);
        m_kernel->reset();
    }
}

// m_processed and m_wideStrokes outlast a call of process, which does not clear them. Their FIDs
// and name ids refer to the layers in use, so a new set of layers needs this reset first.
void PolygonNarrowExtractor::reset()
{
    m_layers.clear();
    m_lines.clear();
    m_nameFields.clear();
    m_subNameFields.clear();
    m_processed.clear();
    m_wideStrokes.clear();
    m_kernel->setSkeletonLineTopology(nullptr);
    m_kernel->reset();
    m_check->clearDataStores();
    m_check->clearTopology(false);
}

void PolygonNarrowExtractor::addLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_lines.push_back(store);
}

void PolygonNarrowExtractor::addNameFields(const char* name)
{
    m_check->addNameFields(name);
    if (name != nullptr && *name != '\0')
        m_nameFields.push_back(name);
}

void PolygonNarrowExtractor::addSubNameField(const char* name)
{
    m_check->addSubNameField(name);
    if (name != nullptr && *name != '\0')
        m_subNameFields.push_back(name);
}

// Topology and split have to work with the same tolerance, so this and the next two setters feed
// both kernel and builder.
void PolygonNarrowExtractor::setFuzzyTolerance(double value)
{
    m_kernel->setFuzzyTolerance(value);
    m_check->setFuzzyTolerance(value);
}

void PolygonNarrowExtractor::setIntersectionEpsilon(double value)
{
    m_kernel->setIntersectionEpsilon(value);
    m_check->setIntersectionEpsilon(value);
}

void PolygonNarrowExtractor::setRedundancyVertexTolerance(double value)
{
    m_kernel->setRedundancyVertexTolerance(value);
    m_check->setRedundancyVertexTolerance(value);
}

// Kept in the operator too, since processWithStroke needs it to match strokes to polygons, outside
// the kernel.
void PolygonNarrowExtractor::setWidthEpsilon(double value)
{
    m_kernel->setWidthEpsilon(value);
    m_widthEpsilon = value;
}

void PolygonNarrowExtractor::setFilterWidthLength(double value) { m_kernel->setFilterWidthLength(value); }
void PolygonNarrowExtractor::setFilterWidthArea(double value) { m_kernel->setFilterWidthArea(value); }
void PolygonNarrowExtractor::setThinToWidthAreaRatio(double value) { m_kernel->setThinToWidthAreaRatio(value); }
void PolygonNarrowExtractor::setThinToWidthLength(double value) { m_kernel->setThinToWidthLength(value); }
void PolygonNarrowExtractor::setEndThinToWidthLength(double value) { m_kernel->setEndThinToWidthLength(value); }
void PolygonNarrowExtractor::setProcessMode(unsigned char mode) { m_kernel->setProcessMode(mode); }

bool PolygonNarrowExtractor::process()
{
    LastError::clear();
    bool failed = false;
    // The return value tells whether the pass ran and is not needed; a failure comes back through
    // failed, so an inactive pass does not end the run.
    processWithStroke(failed);
    if (failed)
        return false;
    // Drops messages left by a stroke pass that did not fail, so that they are not taken for
    // errors of the polygon pass.
    LastError::clear();
    return processWithPolygon();
}

// Prepares the builder for one polygon with the lines selected for it, by their middle points or
// by intersection as the mode says. Without line layers the builder is not touched.
void PolygonNarrowExtractor::buildTopology(const Geometries::Polygon* polygon)
{
    if (m_lines.empty())
        return;
    const bool pointTest = (m_kernel->getProcessMode() & kNarrowPointTestBit) != 0;
    std::vector<std::pair<DataStore*, StoreCoreVectorT<int>>> pairs;
    for (DataStore* line : m_lines)
        pairs.emplace_back(line, pointTest ? OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(line, polygon)
                                           : StoreTools::DataStoreFilter::spatialFilterQuery(
                                                 line, polygon, StoreCore::SpatialOperations_Intersects, true));
    m_check->clearDataStores();
    m_check->clearTopology(false);
    m_check->setDistinguishLayerIDOfNameID(false);
    m_check->setVoidNameIDNegativeOne(true);
    for (DataStore* line : m_lines)
        m_check->addOriginDataStore(line);
    for (const auto& pair : pairs)
        m_check->addOriginDataStoreFilter(pair.first, pair.second);
    for (const std::string& name : m_nameFields)
        m_check->addNameFields(name.c_str());
    for (const std::string& name : m_subNameFields)
        m_check->addSubNameField(name.c_str());
    // processWithStroke turns stroke keys into name ids with atoi; they match the topology when
    // the builder keeps the field values as ids.
    if ((m_kernel->getProcessMode() & kNarrowStrokeBit) != 0)
        m_check->setUseOriginalNameID(true);
    m_check->setTopoProcessType(63);
    // What could be read is built; the split goes on with it.
    m_check->buildTopology(nullptr, false);
}

// Runs one polygon from topology to written parts. preWide is set in the stroke pass: ids already
// known as wide go to the kernel before the split, and new ones are collected after it.
// strokeNameId serves that purpose alone and is ignored when preWide is false.
bool PolygonNarrowExtractor::splitAndWrite(const Feature& feature, const Geometries::Polygon* polygon, DataStore* wide,
                                           DataStore* thin, bool preWide, int strokeNameId)
{
    buildTopology(polygon);
    m_kernel->setSkeletonLineTopology(m_check->getTopology());
    m_kernel->setSourcePolygon(const_cast<Geometries::Polygon*>(polygon), false);
    if (preWide)
        for (int id : m_wideStrokes)
            m_kernel->addPreWideStrokeNameID(id);
    m_kernel->split();
    const Geometries::Geometry* widePart = m_kernel->getWidePart();
    const Geometries::Geometry* thinPart = m_kernel->getThinPart();
    // The parts are the kernel's, so they are written before its reset. The outcome is stored
    // rather than returned at once, so that the kernel is detached and reset after a failed write
    // too. When the wide part fails, the thin part is not tried.
    const bool written = PolygonSplitLayers::writeParts(feature, widePart, wide)
                         && PolygonSplitLayers::writeParts(feature, thinPart, thin);
    if (preWide) {
        const auto& reported = m_kernel->getWideStrokeNameID();
        // Ids reported by the kernel come first. When there are none, a polygon that came out wide
        // as a whole marks its own stroke as wide; one with a thin part adds nothing.
        if (!reported.empty())
            m_wideStrokes.insert(reported.begin(), reported.end());
        else if (widePart != nullptr && thinPart == nullptr)
            m_wideStrokes.insert(strokeNameId);
    }
    m_kernel->setSkeletonLineTopology(nullptr);
    m_kernel->reset();
    return written;
}

// Groups line features by their name values over all line layers, so the same value in two layers
// gives one stroke. If 7 occurs in layer 0 with the FIDs "3,5" and in layer 1 with "2", that
// stroke has the members (0, {3, 5}) and (1, {2}).
std::map<std::string, PolygonNarrowExtractor::Stroke> PolygonNarrowExtractor::classifyStrokes() const
{
    std::map<std::string, Stroke> strokes;
    StoreCoreVectorT<const char*> fields;
    for (const std::string& name : m_nameFields)
        fields.push_back(name.c_str());
    for (std::size_t j = 0; j < m_lines.size(); ++j) {
        StoreCoreVectorT<int> counts;
        StoreCoreVectorT<char*> fidTexts;
        StoreCoreVectorT<char*> values = StoreTools::DataStoreFilter::classifyField(m_lines[j], fields, counts, fidTexts);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::string key = values[k] != nullptr ? values[k] : "";
            Stroke& stroke = strokes[key];
            stroke.key = key;
            stroke.members.emplace_back(j, narrowFidsOf(k < fidTexts.size() ? fidTexts[k] : nullptr));
        }
        for (char* text : values)
            StoreTools::DataStoreFilter::freeString(text);
        for (char* text : fidTexts)
            StoreTools::DataStoreFilter::freeString(text);
    }
    return strokes;
}

// Returns false without setting failed when the mode bit is off or there is nothing to process;
// true means that the pass ran through.
bool PolygonNarrowExtractor::processWithStroke(bool& failed)
{
    if ((m_kernel->getProcessMode() & kNarrowStrokeBit) == 0)
        return false;
    const int n = m_layers.processCount();
    if (n <= 0)
        return false;
    const StoreCoreVectorT<DataStore*>& origins = m_layers.origins();
    DataOperatorFrame writes;
    for (int p = 0; p < n; ++p) {
        writes.beginWrite(m_layers.wideAt(static_cast<std::size_t>(p)));
        writes.beginWrite(m_layers.thinAt(static_cast<std::size_t>(p)));
    }

    // Strokes measured, then ordered longest first; the map's key order
    // decides among equal lengths.
    std::map<std::string, Stroke> byKey = classifyStrokes();
    std::vector<Stroke> strokes;
    std::vector<std::vector<Geometries::LineString*>> strokeLines;
    for (auto& entry : byKey) {
        Stroke& stroke = entry.second;
        std::vector<Geometries::LineString*> lines;
        for (auto& member : stroke.members) {
            StoreCoreVectorT<Feature*> features;
            m_lines[member.first]->GetFeature(member.second, features);
            for (Feature* feature : features) {
                if (feature != nullptr && feature->GetGeometry() != nullptr) {
                    stroke.length += Algorithm::GeometryAlgorithm::cacGeometryLength(feature->GetGeometry());
                    // The parts belong to the feature, which is destroyed a few steps on, so
                    // clones are kept for the matching.
                    Geometries::GeoVectorT<const Geometries::LineString*> parts;
                    Algorithm::GeometryUtil::getLineString(
                        static_cast<const Geometries::Geometry*>(feature->GetGeometry()), parts);
                    for (const Geometries::LineString* part : parts)
                        lines.push_back(part->clone());
                }
                Feature::DestroyFeature(feature);
            }
        }
        strokes.push_back(stroke);
        strokeLines.push_back(std::move(lines));
    }
    // Indices are sorted instead of the strokes, which keeps strokes[k] and strokeLines[k]
    // together. Lengths 40, 90, 40 give the order 1, 0, 2.
    std::vector<std::size_t> order(strokes.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return strokes[a].length > strokes[b].length; });

    // Entries are pairs of origin layer index and FID. A polygon feature goes to one stroke at
    // most, the longest that picks it.
    std::set<std::pair<std::uint64_t, int>> assigned;
    std::map<std::pair<std::uint64_t, int>, int> nameIdOf;
    std::vector<StoreCoreVectorT<int>> assignedFids(origins.size());
    for (std::size_t k : order) {
        const int nameId = std::atoi(strokes[k].key.c_str());
        Geometries::GeoVectorT<Geometries::LineString*> members;
        for (Geometries::LineString* line : strokeLines[k])
            members.push_back(line);
        std::unique_ptr<Geometries::MultiLineString, void (*)(const Geometries::Geometry*)> geometry(
            GeometryFactory::createMultiLineString(members, true), GeometryFactory::destoryGeometry);
        // The multi line string owns the lines now; left in the slot, they would be destroyed
        // again by the loop below.
        strokeLines[k].clear();
        // The best candidate over every origin layer; an earlier layer keeps
        // a tie.
        bool found = false;
        std::pair<std::uint64_t, int> best;
        double bestLength = 0;
        for (std::size_t i = 0; i < origins.size(); ++i) {
            StoreCoreVectorT<double> lengths;
            StoreCoreVectorT<int> hit = OverlayOps::DataOverlayStatics::spatialIntersectFilter3(
                origins[i], geometry.get(), lengths, m_widthEpsilon, 0, false, true);
            if (hit.empty())
                continue;
            // Just the first hit of a layer is looked at, so the filter has to put its best match
            // first. Shared lengths of 12.5, 30 and 30 in layers 0 to 2 choose layer 1; a sole hit
            // with length 0 is accepted as well, because found is still false.
            const double shared = lengths.empty() ? 0 : lengths[0];
            if (!found || shared > bestLength) {
                found = true;
                best = {i, hit[0]};
                bestLength = shared;
            }
        }
        // A stroke whose best polygon is taken is dropped; it does not fall back to its second
        // choice.
        if (!found || assigned.count(best) != 0)
            continue;
        assigned.insert(best);
        nameIdOf[best] = nameId;
        assignedFids[best.first].push_back(best.second);
    }
    for (auto& lines : strokeLines)
        for (Geometries::LineString* line : lines)
            GeometryFactory::destoryGeometry(line);

    for (std::size_t i = 0; i < origins.size(); ++i) {
        if (assignedFids[i].empty())
            continue;
        StoreCoreVectorT<int> fids = assignedFids[i];
        // The selection is applied after the matching, so a stroke whose best polygon is not
        // selected drops out instead of moving to a selected one.
        if (const StoreCoreVectorT<int>* selection = m_layers.selectionOf(origins[i])) {
            StoreCoreVectorT<int> selected = *selection;
            StoreCoreVectorT<int> kept;
            StoreTools::DataStoreFilter::aggregateOperate(fids, selected, kept, StoreTools::AggregateType_Intersection);
            fids = kept;
        }
        // Origins beyond the last output pair share that pair: with n = 2, origins 0, 1, 2 use 0,
        // 1, 1. n is at least 1 here, so n - 1 cannot be negative.
        const std::size_t position = std::min<std::size_t>(i, static_cast<std::size_t>(n - 1));
        DataStore* wide = m_layers.wideAt(position);
        DataStore* thin = m_layers.thinAt(position);
        // nameIdOf has an entry for each FID passed in, as fids comes from assignedFids. The last
        // callback records polygons in m_processed, which processWithPolygon tests.
        const bool ok = PolygonSplitLayers::forEachPolygon(
            origins[i], &fids, i,
            [&](int fid, const Feature& feature, const Geometries::Polygon& polygon) {
                return splitAndWrite(feature, &polygon, wide, thin, true, nameIdOf[{i, fid}]);
            },
            nullptr, [&](int fid) { m_processed.insert({i, fid}); });
        if (!ok) {
            failed = true;
            return false;
        }
    }
    return true;
}

// A negative count is a failure, a count of 0 a run with nothing to do.
bool PolygonNarrowExtractor::processWithPolygon()
{
    const int n = m_layers.processCount();
    if (n < 0)
        return false;
    for (int p = 0; p < n; ++p) {
        const std::size_t i = static_cast<std::size_t>(p);
        DataStore* origin = m_layers.origins()[i];
        DataStore* wide = m_layers.wideAt(i);
        DataStore* thin = m_layers.thinAt(i);
        DataOperatorFrame writes;
        writes.beginWrite(wide);
        writes.beginWrite(thin);
        // Leaves out the polygons the stroke pass has dealt with. Known wide strokes play no part
        // here: preWide is false, and the -1 is not read.
        const bool ok = PolygonSplitLayers::forEachPolygon(
            origin, m_layers.selectionOf(origin), i,
            [&](int, const Feature& feature, const Geometries::Polygon& polygon) {
                return splitAndWrite(feature, &polygon, wide, thin, false, -1);
            },
            [&](int fid) { return m_processed.count({i, fid}) != 0; });
        if (!ok)
            return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
