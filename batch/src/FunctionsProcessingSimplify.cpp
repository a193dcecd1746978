// The simplification missions: the bodies of missions 6 (lines) and 7
// (polygons) of the default handler, and mission 401 (lines kept by length,
// polygons by area and perimeter, layer by layer).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/PairReport.h>
#include <TaskRunner/SimplifyMissionSettings.h>

#include <CartoOps/simplify/LineStringSimplify.h>
#include <CartoOps/simplify/PolygonSimplify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kPolygonSimplifyMission = 7;
// Mission 7's method that runs the polygon bend simplification.
constexpr int kPolygonBendMethod = 5;

bool isPolygonLayer(StoreCore::DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    return schema != nullptr
        && (schema->GetGeomType() == Geometries::GeometryType_Polygon
            || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon);
}

// One input of mission 401 through its operation; false, with the reason
// in LastError, when the operation fails or the SQL selects nothing (an
// empty list would mean every feature).
bool simplifyOneLayer(const MissionElement* element, StoreCore::DataStore* input, StoreCore::DataStore* output)
{
    GeometrySimplifySettings settings;
    readGeometrySimplifySettings(element, settings);
    const std::string subject = "ParaIn/" + elementName(element);
    StoreCore::StoreCoreVectorT<int> fids;
    if (!settings.sql.empty()) {
        StoreCore::LastError::clear();
        std::string condition;
        if (!conditionForStore(settings.sql, input, condition))
            return StoreCore::LastError::fail(subject + " 的 SQL “" + settings.sql + "”", StoreCore::LastError::take());
        fids = input->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
        if (fids.size() == 0) {
            const std::string cause = StoreCore::LastError::take();
            return StoreCore::LastError::fail(subject + " 的 SQL “" + settings.sql + "”",
                cause.empty() ? std::string("没有选出要素") : "没有选出要素：" + cause);
        }
    }
    const bool done = isPolygonLayer(input)
        ? CartoKernel::PolygonSimplify::simplifyMultiPolygon(input, fids, output, settings.limitArea,
              settings.method, settings.limitLength)
        : CartoKernel::LineStringSimplify::simplifyLineString(input, fids, output, settings.limitLength,
              settings.method);
    if (!done)
        StoreCore::LastError::addContext(subject);
    return done;
}

} // namespace

bool FunctionsProcessing::simplifyLinesOrPolygons(int id, const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    LineSimplifySettings settings;
    readLineSimplifySettings(paraIn, settings);
    StoreCore::StoreCoreVectorT<int> fids;
    if (id == kPolygonSimplifyMission && settings.method == kPolygonBendMethod) {
        return CartoKernel::PolygonSimplify::simplifyPolygon(input, fids, output, settings.sourceScale,
            settings.targetScale, settings.sov);
    }
    if (!CartoKernel::LineStringSimplify::isKnownMethod(settings.method))
        return StoreCore::LastError::fail("ParaIn/Method " + std::to_string(settings.method),
            "没有此化简方法（可用 0-8、11-13）");
    return CartoKernel::LineStringSimplify::simplifyGeneral(input, fids, output, settings.sourceScale,
        settings.targetScale, settings.sov, settings.method, settings.removeShortRing, settings.removeShortLine,
        settings.fuzzyTolerance, settings.intersectionEpsilon, settings.stepCount, settings.acuteAngle);
}

bool FunctionsProcessing::ParseGeometrySimplifyMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    const std::vector<const MissionElement*> inputElements = childElements(paraIn);
    const std::vector<const MissionElement*> outputElements = childElements(paraOut);
    MissionReport::noteAllAsked(paraIn);
    MissionReport::noteAllAsked(paraOut);

    MissionStoreSet stores;
    // Each output is held before any input is read; one that cannot be held
    // fails its pair, and the others are still written.
    std::vector<std::string> unwritten(outputElements.size());
    for (size_t k = 0; k < outputElements.size(); ++k) {
        StoreCore::LastError::clear();
        if (!lockMissionOutputStore(outputElements[k], base, -1, stores.staging(k)))
            unwritten[k] = StoreCore::LastError::take();
    }
    for (const MissionElement* element : inputElements) {
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        stores.inputs().push_back(store);
        if (store == nullptr)
            MissionReport::warn("ParaIn/" + elementName(element) + " 图层无法打开，已跳过："
                + StoreCore::LastError::take());
    }
    if (!stores.anyInput())
        return StoreCore::LastError::fail(noInputOpened("ParaIn", inputElements), "");
    for (size_t k = 0; k < outputElements.size(); ++k) {
        StoreCore::DataStore* input = stores.input(k);
        StoreCore::DataStore* output = nullptr;
        StoreCore::LastError::clear();
        if (input != nullptr && unwritten[k].empty()
            && !createMissionOutputStore(input, outputElements[k], base, output, Geometries::GeometryType_Unknow,
                nullptr, -1, stores.staging(k))) {
            output = nullptr;
            unwritten[k] = StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建");
        }
        stores.outputs().push_back(output);
    }

    // Every pair that ran must be written; each that was not is logged with
    // its input, output and cause, and the count closes.
    PairReport pairs;
    for (size_t i = 0; i < inputElements.size(); ++i) {
        StoreCore::DataStore* input = stores.input(i);
        if (input == nullptr)
            continue;
        const MissionElement* outElement = i < outputElements.size() ? outputElements[i] : nullptr;
        StoreCore::DataStore* output = stores.output(i);
        if (output == nullptr) {
            // An input without an output element is passed over, as the
            // mission pairs only the positions both lists have.
            if (outElement != nullptr)
                pairs.failed(i, inputElements[i], outElement, unwritten[i]);
            continue;
        }
        StoreCore::LastError::clear();
        const bool succeeded = simplifyOneLayer(inputElements[i], input, output);
        std::string why = succeeded ? std::string() : StoreCore::LastError::take();
        if (stores.finishPair(i, succeeded)) {
            pairs.written();
            continue;
        }
        if (succeeded)
            why = stores.lastError();
        pairs.failed(i, inputElements[i], outElement, why);
    }
    return pairs.close(true, "ParaIn/ParaOut: 没有同时打开的输入与输出图层");
}

} // namespace TaskRunner
} // namespace Vel
