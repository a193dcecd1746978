/*
 * Carries out the three direction runs behind process. The feature run pairs reference lines with
 * source features through buffers and copies each feature to its result layer, reversed where it
 * disagrees. The arc run pairs them with topology arcs instead, picks one seed arc per river and
 * spreads its direction through the river. The axis run starts from the restriction arcs and
 * settles the remaining ones by how close they lie to an axis. The last two share the topology and
 * write through rebuildFromArcs.
 */
#include <CartoOps/river/DataDirectionNormalize.h>

#include "../../support/FeatureBlocks.h"
#include "../../support/FieldNames.h"
#include "Direction.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace Vel {
namespace CartoKernel {

using Algorithm::TopoArc;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

constexpr const char* kByFeatures = "river direction by reference lines";
constexpr const char* kByArcs = "river direction by reference lines over the topology";
constexpr const char* kByAxes = "river direction by restriction and axis rules";
constexpr double kDirectionQuarterPi = 0.78539816339744830962;
constexpr double kDirectionSixthPi = 0.52359877559829887308;

// Buffers, cuts and clones are given back through the geometry factory instead of a plain delete.
struct DirectionGeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, DirectionGeometryRelease> DirectionGeometry;

// Arcs ordered by creation serial, so that every walk over them repeats.
struct DirectionArcLess {
    // Two arcs with the same serial would count as one key in the map and the set ordered by this.
    bool operator()(const TopoArc* a, const TopoArc* b) const { return a->getSerial() < b->getSerial(); }
};

bool isLineLayer(DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    const int type = schema != nullptr ? static_cast<int>(schema->GetGeomType()) : 0;
    return type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_MultiLineString;
}

void setUpDirectionBuffer(GeometryUtilBufferNormalize& buffer, DataStore* reference, double fuzzy, double epsilon,
    double redundancy)
{
    // One buffer object serves the parts of all restrict layers, so the caller's reference layer,
    // the first restrict layer, decides for all of them whether coordinates are geographic.
    buffer.setGeographic(OverlayOps::DataStoreSetup::isDataStoreGeographic(reference));
    buffer.setQuadrantSegments(16);
    buffer.setEndCapStyle(3);
    buffer.setJoinStyle(1);
    // Tolerances of zero or less are not passed on, which leaves the buffer object's own settings
    // in force.
    if (fuzzy > 0.0)
        buffer.setFuzzyTolerance(fuzzy);
    if (epsilon > 0.0)
        buffer.setIntersectionEpsilon(epsilon);
    if (redundancy > 0.0)
        buffer.setRedundancyVertexTolerance(redundancy);
}

// Every line part of every restrict layer handed to visit with its buffer.
template <class Visit>
void visitReferenceParts(const DataDirectionNormalize::StoreList& restricts, GeometryUtilBufferNormalize& bufferer,
    double width, Visit visit)
{
    for (DataStore* restrict : restricts)
        visitFeatureParts(restrict, [&](Feature&, const Geometries::GeoVectorT<const Geometries::Geometry*>& parts) {
            for (const Geometries::Geometry* part : parts) {
                const auto* line = dynamic_cast<const Geometries::LineString*>(part);
                if (line == nullptr)
                    continue;
                // The buffer lives for one turn of the loop, so visit must not keep a pointer to
                // it. Parts whose buffer cannot be made are passed over without an error.
                DirectionGeometry buffer(bufferer.getBuffer(line, width));
                if (buffer)
                    visit(*line, *buffer);
            }
            return true;
        });
}

// The flag field of one result layer and the value it is given.
struct DirectionFlag {
    // A negative key means that no flag is written to this layer.
    int key = -1;
    StoreCore::Variant value;
};

// The flag field of every result layer, added where it is missing with
// the type of the one last found before it (text when none was).
bool prepareDirectionFlags(DataDirectionNormalize::StoreList& results, const std::string& name,
    std::vector<DirectionFlag>& flags)
{
    // The list gets one entry per result layer even when no flag field is wanted, because the
    // feature run indexes it by result layer either way.
    flags.assign(results.size(), DirectionFlag());
    if (name.empty())
        return true;
    StoreCore::DataType lastType = StoreCore::DataType_String;
    for (std::size_t i = 0; i < results.size(); ++i) {
        int key = findFieldByName(results[i], name.c_str());
        if (key < 0) {
            // If the first layer has the field as Int32 and the second lacks it, the second gets
            // an Int32 field of width 10. If the first layer lacks it, it gets text of width 64,
            // whatever type a later layer has.
            const int width = lastType == StoreCore::DataType_Double ? 16 : (lastType == StoreCore::DataType_Int32 ? 10 : 64);
            if (!addFieldUnlessPresent(results[i], name.c_str(), lastType, width))
                return false;
            // The field has been added only now, so its index has to be looked up again.
            key = findFieldByName(results[i], name.c_str());
        }
        const StoreCore::Field* field =
            key >= 0 ? results[i]->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(key)) : nullptr;
        if (field == nullptr)
            return LastError::fail(kByFeatures, "the flag field \"" + name + "\" cannot be found or added");
        lastType = field->Datatype();
        flags[i].key = key;
        // The flag text is converted for the type of this layer's own field, so the value can
        // differ in type from one layer to the next.
        flags[i].value = StoreTools::DataStoreStream::getVariantValue(lastType, "1");
    }
    return true;
}

} // namespace

// True means refused, with the reason left in LastError. fail yields false, hence the negation.
// Each restrict layer must hold lines here, while the feature run tests only the first.
bool DataDirectionNormalize::referenceRunRefused(const char* run)
{
    if (m_sources.empty() || m_results.empty() || m_restricts.empty())
        return !LastError::fail(run, "source, result and restrict layers are needed");
    if (m_bufferWidth <= 0.0)
        return !LastError::fail(run, "the buffer width is not positive");
    for (DataStore* restrict : m_restricts)
        if (!isLineLayer(restrict))
            return !LastError::fail(run, "a restrict layer holds no lines");
    return false;
}

// Works in two stages: each reference part first claims at most one source feature, then each
// source layer is copied in full, with the claimed features compared against their reference on
// the way.
bool DataDirectionNormalize::dirLineNormalizeRiver()
{
    if (m_sources.empty() || m_results.empty() || m_restricts.empty())
        return LastError::fail(kByFeatures, "source, result and restrict layers are needed");
    auto resultOf = [this](std::size_t source) {
        // One result layer takes all sources. With three sources and two results, the sources 0, 1
        // and 2 go to the results 0, 1 and 1. The test for empty lists above keeps the subtraction
        // from wrapping round.
        return m_results.size() < 2 ? 0 : std::min(source, m_results.size() - 1);
    };
    if (m_bufferWidth <= 0.0 || !isLineLayer(m_restricts[0])) {
        // Nothing to decide by: every source is handed on as it is.
        for (std::size_t i = 0; i < m_sources.size(); ++i)
            OverlayOps::DataStoreSetup::convertDataStore(m_sources[i], m_results[resultOf(i)]);
        return LastError::fail(kByFeatures, m_bufferWidth <= 0.0 ? "the buffer width is not positive"
                                                                 : "the first restrict layer holds no lines");
    }
    GeometryUtilBufferNormalize bufferer;
    setUpDirectionBuffer(bufferer, m_restricts[0], m_fuzzyTolerance, m_intersectionEpsilon,
        m_redundancyVertexTolerance);
    std::vector<DirectionFlag> flags;
    // Missing flag fields are added before the first feature is written, so the schema handed to
    // the features below already contains them.
    if (!prepareDirectionFlags(m_results, m_flagField, flags))
        return false;

    // The feature each reference part overlaps most, in the first source
    // layer that has one; a feature keeps its first reference.
    std::vector<std::map<int, DirectionGeometry> > references(m_sources.size());
    visitReferenceParts(m_restricts, bufferer, m_bufferWidth,
        [&](const Geometries::LineString& part, const Geometries::Geometry& buffer) {
            for (std::size_t i = 0; i < m_sources.size(); ++i) {
                const StoreCore::StoreCoreVectorT<int> ids =
                    OverlayOps::DataOverlayStatics::spatialIntersectFilter2(m_sources[i], &buffer, 0.0, 0.0, false,
                        true);
                if (ids.empty())
                    continue;
                // The part is cloned because it is needed after the visit has ended. Once a layer
                // has a hit, the search stops there: a part whose feature already has a reference
                // is dropped and not offered to the next source layer.
                if (references[i].count(ids[0]) == 0)
                    references[i][ids[0]] = DirectionGeometry(part.clone());
                return;
            }
        });

    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        const std::size_t r = resultOf(i);
        DataStore* result = m_results[r];
        StoreCore::StoreCoreVectorT<int> picked;
        // Claimed features are written first and the others after them, so the order in the result
        // layer can differ from the source. Leaving the claimed ids out of rest keeps them from
        // being written twice.
        for (const auto& entry : references[i])
            picked.push_back(entry.first);
        StoreCore::StoreCoreVectorT<int> all =
            m_sources[i]->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        StoreCore::StoreCoreVectorT<int> rest;
        for (int id : all)
            if (references[i].count(id) == 0)
                rest.push_back(id);
        BulkInsert bulk(result);
        bool written = true;
        auto write = [&](Feature& feature) {
            // Features without a geometry are not copied, but returning true lets the rest of the
            // layer go on.
            if (feature.GetGeometry() == nullptr)
                return true;
            auto reference = references[i].find(feature.FID());
            if (reference != references[i].end()) {
                const auto* line = dynamic_cast<const Geometries::LineString*>(reference->second.get());
                // The comparison also does the reversing, so it has to stand before the test of
                // the flag key. The other way round, lines would not be turned when no flag field
                // is set.
                if (line != nullptr && !agreesWithReference(feature.GetGeometry(), *line, m_fuzzyTolerance)
                    && flags[r].key >= 0) {
                    if (feature.Attributemap().find(flags[r].key))
                        feature.ChangeAttribute(flags[r].key, flags[r].value);
                    else
                        feature.AddAttribute(flags[r].key, flags[r].value);
                }
            }
            feature.SetFeatureSchema(result->GetFeatureSchema());
            // The source id is needed for the reference lookup above, so it is cleared only now,
            // just before the insert.
            feature.SetFID(-1);
            written = bulk.insert(feature);
            return written;
        };
        if (!visitFeatureBlocks(m_sources[i], picked, write) || !visitFeatureBlocks(m_sources[i], rest, write))
            return false;
    }
    return true;
}

// References are matched to arcs by covered length, and each river then follows a single seed arc,
// so references that contradict each other cannot pull one river in two directions.
bool DataDirectionNormalize::dirLineNormalizeRiver2()
{
    if (referenceRunRefused(kByArcs))
        return false;
    // The restrict layers stay out of the topology here; they serve as references only, so their
    // lines neither cut the river arcs nor reach the result.
    if (!buildTopology(false))
        return false;
    GeometryUtilBufferNormalize bufferer;
    setUpDirectionBuffer(bufferer, m_restricts[0], m_fuzzyTolerance, m_intersectionEpsilon,
        m_redundancyVertexTolerance);
    const Entities entities = buildEntities();

    // The arc each reference part covers most; an arc keeps its first.
    std::map<TopoArc*, DirectionGeometry, DirectionArcLess> references;
    visitReferenceParts(m_restricts, bufferer, m_bufferWidth,
        [&](const Geometries::LineString& part, const Geometries::Geometry& buffer) {
            std::vector<TopoArc*> near;
            m_topology->searchTopoArcs(buffer.getEnvelope(), near);
            // The search result is put into serial order so that a tie in covered length goes to
            // the arc with the lowest serial.
            std::sort(near.begin(), near.end(), DirectionArcLess());
            TopoArc* best = nullptr;
            double bestLength = 0.0;
            for (TopoArc* arc : near) {
                const Geometries::LineString* line = arc != nullptr ? arc->getLineString() : nullptr;
                if (line == nullptr)
                    continue;
                double inside = 0.0;
                // An arc wholly inside the buffer counts with its full length, which spares the
                // costlier intersection.
                if (GeosBridge::GeometryAlgo::contains(&buffer, line)) {
                    inside = line->getLength();
                } else {
                    // An arc can leave the buffer and come back. Pieces of 20 and 15 add up to 35
                    // and beat another arc that lies wholly inside with a length of 30. Cuts that
                    // are not lines, such as a single touching point, add nothing.
                    DirectionGeometry cut(GeosBridge::GeometryAlgo::intersection(&buffer, line));
                    if (const auto* single = dynamic_cast<const Geometries::LineString*>(cut.get()))
                        inside = single->getLength();
                    else if (const auto* lines = dynamic_cast<const Geometries::MultiLineString*>(cut.get()))
                        for (std::size_t k = 0; k < lines->getCount(); ++k)
                            inside += lines->getLineString(k)->getLength();
                }
                // Being strictly greater than zero is required of the first arc too, so an arc
                // that covers no length inside the buffer is not picked.
                if (inside > bestLength) {
                    best = arc;
                    bestLength = inside;
                }
            }
            if (best != nullptr && references.count(best) == 0)
                references[best] = DirectionGeometry(part.clone());
        });

    // One seed per river: of its picked arcs, the first of the largest
    // group of equal reference directions (the lower class on a tie).
    std::map<int, TopoArc*> seeds;
    std::set<const TopoArc*> visited;
    for (const auto& entry : references) {
        TopoArc* arc = entry.first;
        // The first picked arc of a river handles all picked arcs of that river, and the others
        // are skipped here.
        if (visited.count(arc) != 0)
            continue;
        auto entity = entities.find(arc->getNameID());
        if (entity == entities.end())
            continue;
        // The groups are keyed by the axis of the reference, not of the arc. With a and b in class
        // 1, c and d in class 3 and e in class 4, the sizes are 2, 2 and 1; the map is walked in
        // key order and only a larger group replaces the current one, so a becomes the seed.
        std::map<int, std::vector<TopoArc*> > groups;
        for (TopoArc* member : entity->second) {
            auto reference = references.find(member);
            if (reference == references.end())
                continue;
            const auto* line = dynamic_cast<const Geometries::LineString*>(reference->second.get());
            groups[line != nullptr ? directionClassOf(*line, kDirectionQuarterPi).axis : 0].push_back(member);
            visited.insert(member);
        }
        const std::vector<TopoArc*>* largest = nullptr;
        for (const auto& group : groups)
            if (largest == nullptr || group.second.size() > largest->size())
                largest = &group.second;
        if (largest != nullptr && !largest->empty() && seeds.count(entity->first) == 0)
            seeds[entity->first] = largest->front();
    }

    // The plain arc mode wins when both bits are set. In the keeping mode a river whose seed
    // already agrees is left alone entirely; in the plain mode its other arcs are still brought in
    // line with the seed.
    const bool keepAgreeing = (m_processMode & kModeByArcs) == 0;
    std::set<TopoArc*, DirectionArcLess> flagged;
    for (const auto& seedEntry : seeds) {
        TopoArc* seed = seedEntry.second;
        if (flagged.count(seed) != 0)
            continue;
        const auto* reference = dynamic_cast<const Geometries::LineString*>(references[seed].get());
        bool disagreed = false;
        if (reference != nullptr && !agreesWithReference(seed->getLineString(), *reference, m_fuzzyTolerance)) {
            // The line is already reversed: its nodes follow.
            Algorithm::TopoNode* start = seed->getStartNode();
            // Calling reverseTopoArc would turn the line a second time, so only the nodes are
            // swapped. This must happen before propagateDirection, which reads the seed's nodes.
            seed->setStartNode(seed->getEndNode());
            seed->setEndNode(start);
            disagreed = true;
        }
        if (!disagreed && keepAgreeing)
            continue;
        OrientedArcs oriented{seed};
        std::vector<TopoArc*> others;
        for (TopoArc* arc : entities.at(seedEntry.first))
            if (arc != seed)
                others.push_back(arc);
        const bool reversed = propagateDirection(others, oriented);
        // One turned arc is enough to flag the whole connected part of the river, including arcs
        // that kept their direction. Arcs that the propagation did not reach stay unflagged.
        if (disagreed || reversed) {
            flagged.insert(seed);
            for (TopoArc* arc : others)
                if (oriented.count(arc) != 0)
                    flagged.insert(arc);
        }
    }
    // The set is walked in serial order, so the builder receives the flagged arcs in the same
    // order on each run.
    Algorithm::AlgorithmVectorT<TopoArc*> flags;
    for (TopoArc* arc : flagged)
        flags.push_back(arc);
    return rebuildFromArcs(true, flags);
}

// Direction is settled in falling order of certainty: first the rivers that share a name with a
// restriction arc, then arcs close to an axis, then those further off. What one stage has fixed, a
// later one does not turn.
bool DataDirectionNormalize::restrictNormalizeRiver()
{
    // The restrict layers go into the topology as well and are written out with the sources, so
    // two sources and one restrict layer need three result layers.
    if (m_sources.empty() || m_results.size() != m_sources.size() + m_restricts.size())
        return LastError::fail(kByAxes, "one result layer per source and restrict layer is needed");
    if (!buildTopology(true))
        return false;
    const int firstRestrictLayer = static_cast<int>(m_sources.size());
    std::set<int> restrictNames;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() >= firstRestrictLayer)
            restrictNames.insert(arc->getNameID());
    const Entities entities = buildEntities();

    // Holds the arcs whose direction is final; it only grows.
    OrientedArcs fixed;
    for (int name : restrictNames) {
        auto entity = entities.find(name);
        if (entity == entities.end())
            continue;
        OrientedArcs oriented;
        std::vector<TopoArc*> others;
        for (TopoArc* arc : entity->second) {
            // Restriction arcs keep the direction they were drawn in and act as the starting
            // points; source arcs of the same name follow them.
            if (arc->getLayerID() >= firstRestrictLayer)
                oriented.insert(arc);
            else
                others.push_back(arc);
        }
        propagateDirection(others, oriented);
        // Only arcs that were reached become final. Parts of the river not connected to a
        // restriction arc are left for the axis passes.
        fixed.insert(oriented.begin(), oriented.end());
    }

    // The first pass admits arcs within 30 degrees of an axis, the second within 45. An arc at 40
    // degrees has the deviation 0.698, which exceeds 0.524 but not 0.785, so it waits for the
    // second pass, and by then a better aligned arc of its river may already have settled it.
    for (double tolerance : {kDirectionSixthPi, kDirectionQuarterPi}) {
        struct Candidate {
            TopoArc* arc;
            DirectionClass direction;
            double length;
        };
        std::vector<Candidate> candidates;
        for (TopoArc* arc : m_topology->getTopoArcs()) {
            if (arc == nullptr || arc->getLineString() == nullptr || fixed.count(arc) != 0)
                continue;
            const DirectionClass direction = directionClassOf(*arc->getLineString(), tolerance);
            if (direction.axis != 0)
                candidates.push_back({arc, direction, arc->getLineString()->getLength()});
        }
        // The best aligned arc comes first, and the longer one on equal deviation. Deviation 0.02
        // with length 5 goes before 0.1 with length 80, which goes before 0.1 with length 50. Full
        // ties keep the order of the topology.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.direction.deviation != b.direction.deviation)
                return a.direction.deviation < b.direction.deviation;
            return a.length > b.length;
        });
        for (const Candidate& candidate : candidates) {
            TopoArc* arc = candidate.arc;
            // An earlier candidate of the same river may have turned this arc since the list was
            // made. Its stored class would then be out of date, and using it could turn the arc
            // back.
            if (fixed.count(arc) != 0)
                continue;
            // Rivers are made to run east or south. An arc from (10,0) to (0,0) has the angle pi
            // and class 3, so it is reversed and then runs east.
            if (candidate.direction.axis == 3 || candidate.direction.axis == 4)
                reverseTopoArc(arc);
            auto entity = entities.find(arc->getNameID());
            if (entity == entities.end())
                continue;
            // Arcs fixed before stay as they are.
            OrientedArcs oriented{arc};
            std::vector<TopoArc*> others;
            for (TopoArc* other : entity->second)
                if (other != arc && fixed.count(other) == 0)
                    others.push_back(other);
            // The spread starts from this arc alone. Arcs fixed earlier are neither in the list
            // nor in oriented, so they are not turned and do not influence their neighbours here.
            propagateDirection(others, oriented);
            fixed.insert(oriented.begin(), oriented.end());
        }
    }
    // This run marks nothing, so the flag field is not used and the list of flagged arcs is empty.
    return rebuildFromArcs(false, Algorithm::AlgorithmVectorT<TopoArc*>());
}

} // namespace CartoKernel
} // namespace Vel
