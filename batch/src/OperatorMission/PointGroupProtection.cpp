// The features a point-group thinning keeps whatever its ratio: those the
// point-group network thinning picks along each road network, and those
// the mission lists by id or condition.

#include <TaskRunner/OperatorMission/PointGroupProtection.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/TextHelpers.h>

#include <Algorithm/topology/Topology.h>
#include <CartoKernel/network/PointGroupSimplifyPara.h>
#include <CartoOps/layer/LayerTopology.h>
#include <CartoOps/settlement/PointGroupNetSimplify.h>
#include <StoreCore/DataStore.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Builds lists of feature ids that a thinning must keep, from the children of one mission element.
// RoadLimit children are handled first: their road layers become a topology, a network thinning
// runs on the inputs against it, and the ids it picks form the first lists. FID and SQL children
// then add ids given outright or found by a condition. The thinning's parameters come from
// readPointGroupSimplifyPara, which can also be called on its own. Stores, topology, record and
// thinning object each have their own release call, so the order of the clean-up matters
// throughout.
bool pointKeepNameIs(const MissionElement* element, const char* name)
{
    // Built from pointer and length, so the comparison does not depend on a terminating zero after
    // the name.
    return std::string(element->name(), element->name_size()) == name;
}

// An attribute given with some text: missing and empty ones are not.
bool pointKeepSupplied(const MissionElement* element, const char* name, std::string& text)
{
    // The text is overwritten even when the answer is false, so callers may use it only after
    // true.
    text = getAttributeText(element, name);
    return text != kMissingText && !text.empty();
}

double pointKeepTolerance(const MissionElement* roadLayers, const char* name, double fallback)
{
    std::string text;
    // The fallback stands in for a missing or empty attribute: without fuzzyTolerence the result
    // is 1e-4, with "0.01" it is 0.01.
    return pointKeepSupplied(roadLayers, name, text) ? stringToDouble(text) : fallback;
}

// The three deleters route unique_ptr to the destroy function that belongs to each create
// function. They also cover the early return in pointKeepRoadLimit, where the topology exists but
// the build has failed.
struct PointKeepTopologyDeleter {
    void operator()(Algorithm::Topology* topology) const { Algorithm::Topology::destroyTopology(topology); }
};
struct PointKeepNetDeleter {
    void operator()(CartoKernel::PointGroupNetSimplify* op) const { CartoKernel::PointGroupNetSimplify::destroy(op); }
};
struct PointKeepRecordDeleter {
    void operator()(CartoKernel::PointGroupSimplifyPara* record) const
    {
        CartoKernel::PointGroupSimplifyPara::destroy(record);
    }
};

// The lists one RoadLimit gives, one per input; false when its road
// topology cannot be built.
bool pointKeepRoadLimit(const MissionElement* roadLimit, const DataStoreList& inputs, const std::string& base,
    FidLists& result)
{
    const MissionElement* roadLayers = firstChildElement(roadLimit, "RoadLayers");
    // The entries are told apart by position alone: redundancy, fuzzy, two zeros, intersection.
    // Leaving out the zeros would move the intersection tolerance from the fifth place to the
    // third.
    CartoKernel::LayerTopology::Tolerances tolerances;
    tolerances.push_back(pointKeepTolerance(roadLayers, "redundancyVertexTolerance", 1e-4));
    tolerances.push_back(pointKeepTolerance(roadLayers, "fuzzyTolerence", 1e-4));
    tolerances.push_back(0.0);
    tolerances.push_back(0.0);
    tolerances.push_back(pointKeepTolerance(roadLayers, "intersectTolerance", 1e-6));
    // Every planar step but the polygons: only the arcs and nodes matter.
    CartoKernel::LayerTopology::Steps steps;
    for (int i = 0; i < 8; ++i)
        steps.push_back(1);
    steps.push_back(0);
    // A road layer that does not open keeps its place: the others keep
    // their positions as layer ids.
    DataStoreList roads = openMissionInputStores(roadLayers, base, true);
    std::unique_ptr<Algorithm::Topology, PointKeepTopologyDeleter> topology(Algorithm::Topology::createTopology());
    CartoKernel::LayerTopology::StoreList buildFrom;
    for (StoreCore::DataStore* road : roads)
        buildFrom.push_back(road);
    // With no road layer the build is not even tried and counts as failed.
    const bool built = !roads.empty() && CartoKernel::LayerTopology::buildTopologyData(*topology, buildFrom,
        tolerances, steps);
    // Released before the result is looked at, so success and failure both pass through here. The
    // road stores must not be used below this line; the thinning works from the topology.
    releaseDataStores(roads);
    if (!built)
        return false;
    std::unique_ptr<CartoKernel::PointGroupSimplifyPara, PointKeepRecordDeleter> record(
        CartoKernel::PointGroupSimplifyPara::create());
    readPointGroupSimplifyPara(firstChildElement(roadLimit, "Paras"), *record);
    const MissionElement* sameRight = firstChildElement(roadLimit, "PointLayersSameRight");
    // A missing PointLayersSameRight means true. When it is present, only the exact text true
    // does, and anything else switches it off.
    const bool sameLayer = sameRight == nullptr || elementText(sameRight) == "true";
    const MissionElement* region = firstChildElement(roadLimit, "DiffrenctRegion");
    StoreCore::DataStore* regionStore = nullptr;
    if (const MissionElement* regionPath = firstChildElement(region, "FilePath"))
        openMissionInputStore(regionPath, regionStore, base);
    std::unique_ptr<CartoKernel::PointGroupNetSimplify, PointKeepNetDeleter> net(
        CartoKernel::PointGroupNetSimplify::create());
    net->setSameLayerID(sameLayer);
    net->setTopology(topology.get());
    CartoKernel::PointGroupNetSimplify::StoreList points;
    for (StoreCore::DataStore* input : inputs)
        points.push_back(input);
    net->addPointGroupFromDataStore(points);
    CartoKernel::PointGroupNetSimplify::TextList fields;
    // Empty names between commas are dropped, so "A,,B" gives A and B, and a text of nothing but
    // commas gives no field.
    for (const std::string& field : splitByComma(elementText(firstChildElement(region, "Field")))) {
        if (!field.empty())
            fields.push_back(field);
    }
    // Thinning by region needs both an opened region store and at least one field; with either
    // missing, the one record serves all points. Both branches call release(), after which the
    // unique_ptr is empty and record must not be used again.
    if (regionStore != nullptr && !fields.empty()) {
        Algorithm::AlgorithmVectorT<int> none;
        net->cacPointGroupSimplifyParas(none, regionStore, fields, record.release(), true);
    } else {
        net->addPointGroupSimplifyPara(record.release(), true);
    }
    // Topology, points and parameters have to be set before this call, and the results are
    // exported after it, against the same list of points that was added.
    net->dealPointGroups();
    CartoKernel::PointGroupNetSimplify::FidLists chosen;
    net->exportResultPointGroup(points, chosen);
    for (const auto& list : chosen) {
        StoreCore::StoreCoreVectorT<int> ids;
        for (int id : list)
            ids.push_back(id);
        result.push_back(ids);
    }
    // The thinning ends before the topology it reads from.
    net.reset();
    // Comes after net.reset(), so the thinning that was given the region store no longer exists
    // when the store goes.
    releaseDataStore(regionStore);
    return true;
}

// The ids of one FID or SQL child, added to the list.
void pointKeepListed(const MissionElement* child, StoreCore::DataStore* store, StoreCore::StoreCoreVectorT<int>& ids)
{
    if (pointKeepNameIs(child, "FID")) {
        for (const std::string& item : splitByComma(elementText(child))) {
            bool accepted = false;
            // Blanks around an id are accepted, and unusable items are passed over without an
            // error: "3, x, -1, 8" adds 3 and 8.
            const int id = stringToInt(trimString(item), &accepted);
            if (accepted && id >= 0)
                ids.push_back(id);
        }
        return;
    }
    // The condition goes to the provider's query, never into a statement
    // text of ours; an empty one would select every feature, so it selects
    // nothing, as does one the store's code page cannot hold.
    const std::string text = elementText(child);
    std::string condition;
    // The null test stands first because conditionForStore and the query below both need a store.
    // An FID child has returned by now and works without one.
    if (store == nullptr || trimString(text).empty() || !conditionForStore(text, store, condition))
        return;
    for (int id : store->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects))
        ids.push_back(id);
}

} // namespace

void readPointGroupSimplifyPara(const MissionElement* paras, CartoKernel::PointGroupSimplifyPara& record)
{
    // These four live outside the loop, so a value carries over to later steps that do not give
    // their own. With buffer 5 on Intersection and none on Dangle, Dangle gets 5 too; a height of
    // 2 on Bend becomes the length of a Flat without one.
    bool on = true;
    double buffer = 0.0;
    int select = 0;
    double extent = 0.0;
    using Record = CartoKernel::PointGroupSimplifyPara;
    // Couples a step's element name with the record's setters through member pointers.
    // extentAttribute and setExtent are either both set or both null, and the loop tests each
    // before using it.
    struct Step {
        const char* name;
        const char* extentAttribute;
        void (Record::*setOn)(bool);
        void (Record::*setBuffer)(double);
        void (Record::*setSelect)(int);
        void (Record::*setExtent)(double);
    };
    // The order matters because of the carried values: steps are visited as listed here, whatever
    // their order in the mission. Moving a row changes what the later steps inherit.
    static const Step kSteps[] = {
        {"Intersection", nullptr, &Record::setIntersection, &Record::setIntersectionBuffer,
            &Record::setIntersectionSelect, nullptr},
        {"Dangle", nullptr, &Record::setDangle, &Record::setDangleBuffer, &Record::setDangleSelect, nullptr},
        {"Bend", "height", &Record::setBend, &Record::setBendBuffer, &Record::setBendSelect, &Record::setBendHeight},
        {"Flat", "length", &Record::setFlat, &Record::setFlatBuffer, &Record::setFlatSelect, &Record::setFlatLength},
        {"PsudoNode", nullptr, &Record::setPsudoNode, &Record::setPsudoNodeBuffer, &Record::setPsudoNodeSelect,
            nullptr},
    };
    for (const Step& step : kSteps) {
        const MissionElement* element = firstChildElement(paras, step.name);
        // An absent step calls no setter, so the record keeps what it held for it, and the carried
        // values pass on unchanged.
        if (element == nullptr)
            continue;
        std::string text;
        // Once a step is off, every later one is too.
        if (getAttributeText(element, "ignore") == "true")
            on = false;
        if (pointKeepSupplied(element, "buffer", text))
            buffer = stringToDouble(text);
        if (pointKeepSupplied(element, "selectCount", text))
            select = stringToInt(text);
        if (step.extentAttribute != nullptr && pointKeepSupplied(element, step.extentAttribute, text))
            extent = stringToDouble(text);
        (record.*step.setOn)(on);
        (record.*step.setBuffer)(buffer);
        if (step.setExtent != nullptr)
            (record.*step.setExtent)(extent);
        (record.*step.setSelect)(select);
    }
}

FidLists readRoadNetworkParameters(const MissionElement* notDeleteFeatures, const DataStoreList& inputs,
    const std::string& base)
{
    FidLists result;
    if (notDeleteFeatures == nullptr || inputs.empty())
        return result;
    // All RoadLimit children go first, wherever they stand, so listed ids can join lists that
    // already exist. One failed road topology discards everything gathered so far, and the FID and
    // SQL children are then not read.
    for (const MissionElement* child : childElements(notDeleteFeatures)) {
        if (pointKeepNameIs(child, "RoadLimit") && !pointKeepRoadLimit(child, inputs, base, result))
            return FidLists();
    }
    for (const MissionElement* child : childElements(notDeleteFeatures)) {
        if (!pointKeepNameIs(child, "FID") && !pointKeepNameIs(child, "SQL"))
            continue;
        // A layerID left out, or one that is no number, names the first input.
        std::string text;
        const int layer = pointKeepSupplied(child, "layerID", text) ? stringToInt(text) : 0;
        const bool held = layer >= 0 && static_cast<size_t>(layer) < result.size();
        // Starts from a copy of the list already held for the layer, so listed ids add to the
        // network's choice instead of replacing it.
        StoreCore::StoreCoreVectorT<int> ids = held ? result[layer] : StoreCore::StoreCoreVectorT<int>();
        StoreCore::DataStore* store
            = layer >= 0 && static_cast<size_t>(layer) < inputs.size() ? inputs[layer] : nullptr;
        pointKeepListed(child, store, ids);
        // The same id can come from the network and from a list, or be listed twice, hence this
        // pass before the ids are stored.
        uniqueSortIds(ids);
        if (held)
            result[layer] = ids;
        else
            result.push_back(ids);
    }
    return result;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
