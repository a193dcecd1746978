/*
 * Revises the codes of river lines from the river polygons around them and writes the outcome to a
 * result layer. reviseProcess selects the lines to revise, builds the topology, loads the line
 * codes and indexes a small box at the middle of each arc, then takes the listed polygon codes in
 * turn and passes their polygons to the main or the swag pass. Those passes share m_codeMap, the
 * working code of each line, and m_revised, the code to write for each arc. outPutResult comes
 * afterwards and writes the revised arcs before the remaining ones are rebuilt. Layers, fields and
 * tolerances have to be set before the run.
 */
#include <CartoOps/river/RiverAttributeRevise.h>

#include "../../common/SchemaText.h"

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kRiverRevise = "river attribute revision";
// Self-intersections, arc intersections, redundant vertices, node fitting
// and duplicate arcs.
constexpr std::uint64_t kReviseProcessType = 31;
// Pseudo nodes join only arcs of equal layer id, name id and id, so every
// arc keeps the FID of its line as its id.
constexpr unsigned char kReviseLinkArcStyle = 7;
constexpr int kReviseBlock = 2048;

struct ReviseFilterRelease {
    void operator()(RefineKernel::TopologyArcFilter* filter) const { RefineKernel::TopologyArcFilter::destroy(filter); }
};

// The condition selecting the features whose field starts with the value:
// the name quoted, the value's quotes doubled.
std::string reviseLikeClause(const std::string& field, const std::string& value)
{
    // Field a"b with value O'1 becomes "a""b" like 'O''1%', so a quote in either text cannot end
    // it early.
    std::string name;
    for (char c : field) {
        name += c;
        if (c == '"')
            name += '"';
    }
    std::string text;
    for (char c : value) {
        text += c;
        if (c == '\'')
            text += '\'';
    }
    return "\"" + name + "\" like '" + text + "%'";
}

// The line features an arc belongs to: its own and those whose lines run
// along it, each of which gets the revised arc as part of its line. The
// common list holds (layer id, feature id) pairs; only the line layer's
// features are owners here, never the layer id read as a FID.
std::vector<int> reviseArcOwners(const Algorithm::TopoArc* arc)
{
    std::vector<int> owners{arc->getID()};
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    for (std::size_t k = 0; k + 1 < common.size(); k += 2) {
        const int fid = common[k + 1];
        if (common[k] == arc->getLayerID() && std::find(owners.begin(), owners.end(), fid) == owners.end())
            owners.push_back(fid);
    }
    return owners;
}

// The layer has to have a schema, since the name is converted to that schema's string encoding.
std::string reviseSchemaName(DataStore* layer, const std::string& name)
{
    return toSchemaText(name, layer->GetFeatureSchema()->GetStringEncoding());
}

} // namespace

// Ordering by serial instead of by address makes the walk over arcs repeatable from run to run.
// Two arcs with the same serial would count as one key.
bool RiverAttributeRevise::ArcOrder::operator()(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) const
{
    return a->getSerial() < b->getSerial();
}

void RiverAttributeRevise::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void RiverAttributeRevise::IndexRelease::operator()(GeometryRTree* index) const
{
    GeometryRTree::destroy(index);
}

void RiverAttributeRevise::PolygonRelease::operator()(Geometries::Polygon* polygon) const
{
    Geometries::Geometry* geometry = polygon;
    Geometries::GeometryFactory::destoryGeometry(geometry);
}

RiverAttributeRevise::RiverAttributeRevise()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_index(GeometryRTree::create())
{
}

RiverAttributeRevise::~RiverAttributeRevise() = default;

// Returns null when memory runs out or when either helper object could not be made. The setters
// and reset can therefore use m_check and m_index without testing them.
RiverAttributeRevise* RiverAttributeRevise::create()
{
    RiverAttributeRevise* op = new (std::nothrow) RiverAttributeRevise();
    if (op != nullptr && (!op->m_check || !op->m_index)) {
        delete op;
        return nullptr;
    }
    return op;
}

void RiverAttributeRevise::destroy(RiverAttributeRevise*& op)
{
    delete op;
    op = nullptr;
}

// This tolerance and the two below go straight to the topology check, so they have an effect only
// if set before reviseProcess builds the topology.
void RiverAttributeRevise::setFuzzyTolerance(double value)
{
    m_check->setFuzzyTolerance(value);
}

void RiverAttributeRevise::setIntersectTolerance(double value)
{
    m_check->setIntersectionEpsilon(value);
}

void RiverAttributeRevise::setRedundancyVertexTolerance(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}

// Null is stored as an empty name, and with an empty name initiaMainRiverPolygonIDs selects no
// polygons.
void RiverAttributeRevise::setRivPolygonCodeFieldName(const char* name)
{
    m_polygonField = name != nullptr ? name : "";
}

// An empty name ends reviseProcess before a topology is built.
void RiverAttributeRevise::setRivLineCodeFieldName(const char* name)
{
    m_lineField = name != nullptr ? name : "";
}

// Keeps the first length bytes: 210200 cut to 4 gives 2102. A length of zero or less means no
// limit.
std::string RiverAttributeRevise::cut(const std::string& text, int length) const
{
    if (length > 0 && static_cast<std::size_t>(length) < text.size())
        return text.substr(0, static_cast<std::size_t>(length));
    return text;
}

// The code already held is cut again, so length and code can be set in either order. Raising the
// length later does not bring back what was cut off.
void RiverAttributeRevise::setRivPolygonCodeFieldLength(int length)
{
    m_polygonFieldLength = length;
    m_mainCode = cut(m_mainCode, length);
}

void RiverAttributeRevise::setRivLineCodeFieldLength(int length)
{
    m_lineFieldLength = length;
    m_revisedValue = cut(m_revisedValue, length);
}

void RiverAttributeRevise::setRivLineCodeRevisedValue(const char* value)
{
    m_revisedValue = cut(value != nullptr ? value : "", m_lineFieldLength);
}

// Returns false when the code is empty, which reviseProcess takes as a reason to skip the entry.
// It is called there for each listed code and replaces the one before.
bool RiverAttributeRevise::setMainRiverPolygonCodeValue(const char* value)
{
    m_mainCode = cut(value != nullptr ? value : "", m_polygonFieldLength);
    return !m_mainCode.empty();
}

// The entries are worked through in the order they were added, and swag selects the pass for the
// code. Null and empty codes are ignored.
void RiverAttributeRevise::addRiverPolygonCodeValues(const char* code, bool swag)
{
    if (code != nullptr && *code != '\0')
        m_codeList.emplace_back(code, swag);
}

void RiverAttributeRevise::addExcludeRiverLineCodeValues(const char* code)
{
    if (code != nullptr && *code != '\0')
        m_excluded.insert(code);
}

void RiverAttributeRevise::setApendContent(const char* text)
{
    m_append = text != nullptr ? text : "";
}

// Zero and negative values are ignored and the previous ratio stays in force.
void RiverAttributeRevise::setLengthRatioEpsilon(double value)
{
    if (value > 0.0)
        m_lengthRatioEpsilon = value;
}

// Looks up only the indexes that are still negative, so one found earlier is kept. True means that
// both schemas could be consulted, not that the fields exist; a missing line field is caught by
// outPutResult.
bool RiverAttributeRevise::cacFieldIndex()
{
    if (m_lineLayer == nullptr || m_polygonLayer == nullptr)
        return false;
    if (m_lineFieldIndex < 0) {
        if (m_lineLayer->GetFeatureSchema() == nullptr)
            return false;
        m_lineFieldIndex = m_lineLayer->GetFeatureSchema()->GetFieldIndex(
            reviseSchemaName(m_lineLayer, m_lineField).c_str());
    }
    if (m_polygonFieldIndex < 0) {
        if (m_polygonLayer->GetFeatureSchema() == nullptr)
            return false;
        m_polygonFieldIndex = m_polygonLayer->GetFeatureSchema()->GetFieldIndex(
            reviseSchemaName(m_polygonLayer, m_polygonField).c_str());
    }
    return true;
}

// Drops the layers and everything gathered in a run but keeps the settings, such as field names,
// code lists and lengths. The layers have to be set again before the next run.
void RiverAttributeRevise::reset()
{
    m_check->reset(false);
    m_topology = nullptr;
    m_lineLayer = nullptr;
    m_polygonLayer = nullptr;
    m_resultLayer = nullptr;
    m_codeMap.clear();
    m_revised.clear();
    m_mainPolygonIds.clear();
    m_reviseLineIds.clear();
    // The index and the arc lookup refer to the boxes by pointer, so they are emptied before the
    // boxes are freed.
    m_index->clear();
    m_boxArcs.clear();
    m_boxes.clear();
}

void RiverAttributeRevise::reviseProcess()
{
    if (m_lineLayer == nullptr || m_polygonLayer == nullptr)
        return;
    cacFieldIndex();
    // If no line carries the value to revise, the topology is not built and m_topology stays null.
    // outPutResult then copies the lines unchanged.
    if (!initiaToReviseRiverLineIDs() || !buildRiverLineTopology())
        return;
    initializeLineFIDCodeMap();
    if (!initiaRiverLinePointMap())
        return;
    for (const std::pair<std::string, bool>& entry : m_codeList) {
        // The code has to be set first because initiaMainRiverPolygonIDs builds its query from
        // m_mainCode.
        const bool coded = setMainRiverPolygonCodeValue(entry.first.c_str());
        if (initiaMainRiverPolygonIDs() && coded) {
            if (entry.second)
                reviseRiverInSwag();
            else
                reviseRiverInMainPolygon();
        }
        resetProUnitPara();
    }
}

// Collects the FIDs of the lines whose code begins with the value to revise. False means there is
// nothing to do, either for lack of a field or value or because no line matches.
bool RiverAttributeRevise::initiaToReviseRiverLineIDs()
{
    m_reviseLineIds.clear();
    if (m_lineField.empty() || m_revisedValue.empty())
        return false;
    const std::string where = reviseLikeClause(reviseSchemaName(m_lineLayer, m_lineField), m_revisedValue);
    StoreCore::StoreCoreVectorT<int> ids =
        m_lineLayer->CriteriaQuery(where.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
    m_reviseLineIds.insert(ids.begin(), ids.end());
    return !m_reviseLineIds.empty();
}

bool RiverAttributeRevise::buildRiverLineTopology()
{
    m_check->addOriginDataStore(m_lineLayer);
    // The process type and link style govern how the arcs are formed, so they are set before the
    // build.
    m_check->setTopoProcessType(kReviseProcessType);
    m_check->setLinkArcStyle(kReviseLinkArcStyle);
    m_check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false);
    m_topology = m_check->getTopology();
    if (m_topology == nullptr)
        return LastError::fail(kRiverRevise, "the topology of the river lines cannot be built");
    return true;
}

// Loads the code of the lines in the layer, not just of those to revise, because the passes also
// look up the codes of neighbouring arcs.
bool RiverAttributeRevise::initializeLineFIDCodeMap()
{
    m_codeMap.clear();
    StoreCore::FeatureSchema* schema = m_lineLayer->GetFeatureSchema();
    if (schema == nullptr || m_polygonLayer->GetFeatureSchema() == nullptr || m_lineFieldIndex < 0
        || schema->GetField(m_lineFieldIndex) == nullptr)
        return false;
    // The ignore flags are changed so that only the code field is read. The clone remembers the
    // earlier flags, which are put back after the loop for later readers of the layer.
    std::unique_ptr<StoreCore::FeatureSchema> saved(schema->Clone());
    schema->SetGeometryIgnored(true);
    schema->SetAttributeIgnored(true);
    schema->GetField(m_lineFieldIndex)->SetIgnored(false);
    // Filters left from earlier use would hide lines, and a neighbour missing from the map reads
    // as having no code.
    m_lineLayer->SetAttributeFilter(nullptr);
    m_lineLayer->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    m_lineLayer->ResetReading();
    while (Feature* feature = m_lineLayer->GetNextFeature()) {
        const StoreCore::AttributeMap& values = feature->Attributemap();
        if (!values.empty()) {
            std::string code;
            // A feature without a value in the field is stored with an empty code, so a later
            // revision can still fill its entry.
            if (values.find(m_lineFieldIndex)) {
                char* text = StoreTools::DataStoreStream::getVariantString(values.at(m_lineFieldIndex));
                code = text != nullptr ? text : "";
                StoreTools::DataStoreStream::freeString(text);
            }
            m_codeMap[feature->FID()] = code;
        }
        Feature::DestroyFeature(feature);
    }
    m_lineLayer->ResetReading();
    schema->RestoreFieldIgnoreFlagWithClone(saved.get());
    return true;
}

// Indexes the arcs of the lines to revise by a small square around the middle of each. A polygon
// thus picks up an arc by its middle and not because it touches one of its ends. Returns false
// only when those lines have no arcs.
bool RiverAttributeRevise::initiaRiverLinePointMap()
{
    std::unique_ptr<RefineKernel::TopologyArcFilter, ReviseFilterRelease> filter(
        RefineKernel::TopologyArcFilter::create());
    filter->addTopoArc(m_topology->getTopoArcs());
    filter->buildEntityArcInfo();
    RefineKernel::TopologyArcFilter::TopoArcVector arcs;
    for (int fid : m_reviseLineIds)
        filter->searchTopoArcs(fid, 0, arcs);
    if (arcs.empty())
        return false;
    for (Algorithm::TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        Geometries::GeoVectorT<Geometries::Point> middles;
        Algorithm::GeometryInteriorPointExtractor::extractMiddlePoint(arc->getLineString(), middles);
        if (middles.empty())
            continue;
        // With the middle at (100, 50) and a buffer of 2, the square runs from 98 to 102 and from
        // 48 to 52. The first corner is repeated at the end to close the ring.
        const double x = middles[0].getX();
        const double y = middles[0].getY();
        const double d = m_riverLineBuffer;
        Geometries::GeoVectorT<Geometries::Point> corners;
        corners.push_back(Geometries::Point(x - d, y - d));
        corners.push_back(Geometries::Point(x + d, y - d));
        corners.push_back(Geometries::Point(x + d, y + d));
        corners.push_back(Geometries::Point(x - d, y + d));
        corners.push_back(Geometries::Point(x - d, y - d));
        // m_boxes owns the square, while the lookup and the index hold its plain pointer. It has
        // to live as long as they are in use.
        m_boxes.emplace_back(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(corners), true));
        Geometries::Polygon* box = m_boxes.back().get();
        m_boxArcs[box] = arc;
        m_index->insert(box, arc->getID(), arc->getLayerID());
    }
    return true;
}

bool RiverAttributeRevise::initiaMainRiverPolygonIDs()
{
    if (m_polygonField.empty() || m_mainCode.empty())
        return false;
    const std::string where = reviseLikeClause(reviseSchemaName(m_polygonLayer, m_polygonField), m_mainCode);
    StoreCore::StoreCoreVectorT<int> ids =
        m_polygonLayer->CriteriaQuery(where.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
    // The ids are added to whatever the set already holds, so it has to be empty before the next
    // code is queried.
    m_mainPolygonIds.insert(ids.begin(), ids.end());
    return !m_mainPolygonIds.empty();
}

void RiverAttributeRevise::reviseRiverInMainPolygon()
{
    revisePolygons(false);
}

void RiverAttributeRevise::reviseRiverInSwag()
{
    revisePolygons(true);
}

// Sends the polygons selected for the current code through one of the two passes, in ascending FID
// order. That order matters, since a pass can change codes that the next polygon reads.
void RiverAttributeRevise::revisePolygons(bool swag)
{
    if (m_polygonLayer == nullptr || m_mainPolygonIds.empty())
        return;
    StoreCore::StoreCoreVectorT<int> ids;
    for (int id : m_mainPolygonIds)
        ids.push_back(id);
    StoreCore::StoreCoreVectorT<Feature*> fetched;
    m_polygonLayer->GetFeature(ids, fetched);
    // The map owns the fetched features until the end of the method. If the same FID comes back
    // twice, the second copy does not fit in and is destroyed at once.
    std::map<int, Feature*> byFid;
    for (Feature* feature : fetched)
        if (feature != nullptr && !byFid.emplace(feature->FID(), feature).second)
            Feature::DestroyFeature(feature);
    for (int id : m_mainPolygonIds) {
        auto found = byFid.find(id);
        // A queried polygon that does not come back is passed over.
        if (found == byFid.end())
            continue;
        const Geometries::Geometry* geometry = found->second->GetGeometry();
        // The parts borrow from the feature's geometry, which is why the features are released
        // only after all polygons are done.
        std::vector<const Geometries::Polygon*> parts;
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Polygon)
            parts.push_back(static_cast<const Geometries::Polygon*>(geometry));
        else if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            const auto* members = static_cast<const Geometries::GeometryCollection*>(geometry);
            // Each member is processed as a polygon of its own. The cast gives null for an empty
            // slot or another type, and such members are skipped.
            for (std::uint64_t i = 0; i < members->getCount(); ++i)
                if (const auto* part = dynamic_cast<const Geometries::Polygon*>(members->getGeometry(i)))
                    parts.push_back(part);
        }
        for (const Geometries::Polygon* part : parts) {
            if (swag)
                processOneSwagPolygon(part);
            else
                processOneRiverPolygon(part);
        }
    }
    for (auto& entry : byFid)
        Feature::DestroyFeature(entry.second);
}

// Returns the arcs whose middle squares meet the polygon. Only arcs of lines to revise were
// indexed, so an arc of another line can act as a neighbour but never as a candidate. An arc whose
// middle lies just outside, within the buffer, is included.
RiverAttributeRevise::ArcSet RiverAttributeRevise::candidateArcs(const Geometries::Polygon* polygon)
{
    ArcSet arcs;
    GeometryRTree::GeometryList found;
    m_index->search(polygon, StoreCore::SpatialOperations_Intersects, found, true);
    for (Geometries::Geometry* box : found) {
        auto entry = m_boxArcs.find(box);
        if (entry != m_boxArcs.end())
            arcs.insert(entry->second);
    }
    return arcs;
}

// Records the code for output and also makes it the line's working code. An empty code or 999999
// marks only the arc and leaves the line's code in m_codeMap alone. If several polygons reach the
// same arc, the last result stands.
void RiverAttributeRevise::addTopoArcReviseResult(const std::string& code, Algorithm::TopoArc* arc)
{
    if (!code.empty() && code != "999999") {
        modifyLineCodeValue(arc->getID(), code);
        m_revised[arc] = code;
    } else
        m_revised[arc] = "210101";
}

// Codes are held per line, so revising one arc changes what is read for the other arcs of that
// line. A line without an entry is not added.
void RiverAttributeRevise::modifyLineCodeValue(int id, const std::string& code)
{
    auto entry = m_codeMap.find(id);
    if (entry != m_codeMap.end())
        entry->second = code;
}

// An unknown line gives an empty string, just like a line without a code. The cut makes the result
// comparable with m_revisedValue, which is cut to the same length.
std::string RiverAttributeRevise::getRiverLineAttribute(int id) const
{
    auto entry = m_codeMap.find(id);
    return entry != m_codeMap.end() ? cut(entry->second, m_lineFieldLength) : std::string();
}

// Needs the field index found by reviseProcess. Without a topology the lines are copied as they
// are; otherwise the revised arcs are written first, and a failure there keeps the others from
// being rebuilt.
bool RiverAttributeRevise::outPutResult()
{
    if (m_lineFieldIndex < 0 || m_lineLayer == nullptr || m_resultLayer == nullptr)
        return false;
    if (m_topology == nullptr) {
        if (!StoreTools::DataStoreFilter::moveData(m_lineLayer, m_resultLayer, kReviseBlock))
            return LastError::fail(kRiverRevise, "the river lines were not copied into the result layer");
        return true;
    }
    return writeRevisedGroups() && rebuildOtherArcs();
}

bool RiverAttributeRevise::writeRevisedGroups()
{
    // Arcs are grouped by their new code, so that the text is formed once and the lines are
    // fetched in one call for each code.
    std::map<std::string, std::vector<Algorithm::TopoArc*> > groups;
    for (const auto& entry : m_revised)
        groups[entry.second].push_back(entry.first);
    // The code field may sit at another position in the result layer, so its own index is
    // preferred. The source index serves when the field is not found there.
    const int resultField = m_resultLayer->GetFeatureSchema() != nullptr
        ? m_resultLayer->GetFeatureSchema()->GetFieldIndex(reviseSchemaName(m_resultLayer, m_lineField).c_str())
        : -1;
    const int field = resultField >= 0 ? resultField : m_lineFieldIndex;
    m_resultLayer->SetUpdateSpatialIndex(false);
    bool written = true;
    for (const auto& group : groups) {
        // The added text comes after the cut and so is not shortened: code 210200 with length 4
        // and added text X gives 2102X.
        const std::string text = cut(group.first, m_polygonFieldLength) + m_append;
        StoreCore::StoreCoreVectorT<int> ids;
        // Arcs of the same line share an owner, which is to be fetched only once.
        std::set<int> unique;
        for (Algorithm::TopoArc* arc : group.second)
            for (int owner : reviseArcOwners(arc))
                if (unique.insert(owner).second)
                    ids.push_back(owner);
        StoreCore::StoreCoreVectorT<Feature*> fetched;
        m_lineLayer->GetFeature(ids, fetched);
        std::map<int, Feature*> byFid;
        for (Feature* feature : fetched)
            if (feature != nullptr && !byFid.emplace(feature->FID(), feature).second)
                Feature::DestroyFeature(feature);
        StoreCore::StoreCoreVectorT<Feature*> features;
        for (Algorithm::TopoArc* arc : group.second) {
            for (int owner : reviseArcOwners(arc)) {
                auto source = byFid.find(owner);
                if (source == byFid.end())
                    continue;
                Feature* feature = source->second->CloneWithoutGeometry();
                feature->SetFID(-1);
                // The line belongs to the arc, so it is passed without being handed over.
                feature->SetGeometry(arc->getLineString(), false);
                feature->ChangeAttribute(field, StoreCore::Variant(text.c_str()));
                features.push_back(feature);
            }
        }
        // A refused group is remembered, and the remaining groups are still written before the
        // method reports the failure.
        if (!features.empty() && !m_resultLayer->InsertFeature(features))
            written = false;
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
        for (auto& entry : byFid)
            Feature::DestroyFeature(entry.second);
    }
    m_resultLayer->SetUpdateSpatialIndex(true);
    m_resultLayer->ResetReading();
    if (!written)
        return LastError::fail(kRiverRevise, "the result layer refused revised river lines");
    return true;
}

// Has the arcs without an entry in m_revised rebuilt into lines in the result layer. If every arc
// was revised there is nothing to do, which counts as success.
bool RiverAttributeRevise::rebuildOtherArcs()
{
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> others;
    // Passing the arcs through the set gives the builder a fixed order by serial.
    ArcSet ordered;
    for (Algorithm::TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && m_revised.count(arc) == 0)
            ordered.insert(arc);
    if (ordered.empty())
        return true;
    for (Algorithm::TopoArc* arc : ordered)
        others.push_back(arc);
    OverlayOps::TopologyArcBuilder builder;
    builder.addSourceLayer(m_lineLayer);
    builder.addResultLayer(m_resultLayer);
    builder.setProcessedArcs(others, Geometries::GeoVectorT<Geometries::Geometry*>(), false);
    builder.setRestuctEntity(true);
    // An error left from an earlier call would otherwise be reported as the reason for a failure
    // here.
    LastError::clear();
    if (!builder.restructGeometry())
        return LastError::fail(kRiverRevise,
            LastError::has() ? LastError::text() : std::string("the unrevised river lines were not rebuilt"));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
