// The block settings of the road network thinning: restricted layers and
// the district the thinning keeps to.

#include <TaskRunner/OperatorMission/RoadNetBlockSettings.h>

#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/roadnet/RoadNetSimplify.h>
#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Handles the BlockExport group in two stages that share the key "block": planning registers the
// district layer when the block style is a FilePath, and applying later fetches the stores opened
// under that key. Both stages pick the style through the same helper, so they agree on which
// element decides. Planning therefore has to come first, with the stores opened in between. A
// BoundingBox style needs no store and becomes an envelope filter directly.
const MissionElement* roadNetBlockStyle(const CallPlan& plan)
{
    const std::vector<const MissionElement*> styles
        = childElements(firstChildElement(firstChildElement(plan.paraIn, "BlockExport"), "BlockStyle"));
    return styles.empty() ? nullptr : styles.front();
}

bool roadNetBlockNameIs(const MissionElement* element, const char* name)
{
    // Builds the name from pointer and length, so no terminator is relied on; a null element
    // matches no name.
    return element != nullptr && std::string(element->name(), element->name_size()) == name;
}

// The comma-separated whole numbers of a text, empty pieces dropped.
StoreCore::StoreCoreVectorT<int> roadNetBlockIds(const std::string& text)
{
    StoreCore::StoreCoreVectorT<int> ids;
    for (const std::string& piece : splitByComma(text)) {
        if (!trimString(piece).empty())
            ids.push_back(stringToInt(trimString(piece)));
    }
    return ids;
}

} // namespace

void planRoadNetBlockLayer(CallPlan& plan)
{
    const MissionElement* style = roadNetBlockStyle(plan);
    if (!roadNetBlockNameIs(style, "FilePath"))
        return;
    planExtraLayer(plan, "block", style);
}

void applyRoadNetBlockSettings(const CallPlan& plan, OperatorStores& stores, CartoKernel::RoadNetSimplify& roadNet)
{
    if (firstChildElement(plan.paraIn, "BlockExport") == nullptr)
        return;
    Algorithm::AlgorithmVectorT<int> layerIds;
    auto listed = plan.values.find("BlockExport/BlockLayerIDs");
    if (listed != plan.values.end()) {
        for (const std::string& piece : std::get<std::vector<std::string>>(listed->second))
            layerIds.push_back(stringToInt(trimString(piece)));
    }
    roadNet.setRestrictLayerIDs(layerIds);
    roadNet.setFilterDistrictBuffer(plan.number("BlockExport/Buffer", 0.0));
    const std::string cut = plan.text("BlockExport/CutLine");
    // An empty CutLine text clips just as "true" does, so clipping is the default.
    roadNet.setClipDistrict(cut.empty() || cut == "true");
    const MissionElement* style = roadNetBlockStyle(plan);
    if (roadNetBlockNameIs(style, "BoundingBox")) {
        const std::vector<double> corners = readEnvelopePoints(style);
        // Anything but exactly four corner numbers adds no filter, which keeps the indexing in
        // range.
        if (corners.size() == 4)
            roadNet.addRoadNetFilter(Geometries::Envelope(corners[0], corners[1], corners[2], corners[3]));
    } else if (roadNetBlockNameIs(style, "FilePath")) {
        for (StoreCore::DataStore* store : stores.opened("block")) {
            // Without the featID attribute no filter is added, but the store is still released. A
            // text of "3, 5,,8" yields the ids 3, 5 and 8.
            const std::string text = getAttributeText(style, "featID");
            if (text != kMissingText)
                roadNet.addRoadNetFilter(store, roadNetBlockIds(text));
            // The operator holds copies of the district's geometries.
            stores.releaseInput(store);
        }
    }
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
