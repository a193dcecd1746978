// The contour missions: 197 (contour lines from DEMs), 5 (contour selection
// by interval), 22 (densification of the lines and outlines they feed) and
// the body of mission 96 (short-contour deletion) of the default handler.

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/ContourMissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/WorkingFiles.h>

#include <CartoOps/contour/DataContourSelect.h>
#include <CartoOps/contour/DeleteContour.h>
#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/geometry/SkeletonExtract.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

namespace {

struct ContourDeleter {
    void operator()(CartoKernel::GetContourFromDem* contour) const { CartoKernel::GetContourFromDem::destroy(contour); }
};
struct SelectDeleter {
    void operator()(CartoKernel::DataContourSelect* select) const { CartoKernel::DataContourSelect::destroy(select); }
};
struct DeleteDeleter {
    void operator()(CartoKernel::DeleteContour* deletion) const { CartoKernel::DeleteContour::destroy(deletion); }
};
struct StoreReleaser {
    void operator()(StoreCore::DataStore* store) const { releaseDataStore(store); }
};

// Traces one DEM into one output. The output is written under a temporary
// name beside the old one and takes its place only when every line is in;
// a DEM that does not open ends the pair before the output exists.
bool traceOnePair(CartoKernel::GetContourFromDem& contour, const std::string& dem, const std::string& output)
{
    if (!contour.setDemFile(dem.c_str())) {
        StoreCore::LastError::addContext("ParaIn/Layers（DemDataStore）", dem);
        return false;
    }
    StoreTools::StagedOutput staging;
    const std::string staged = staging.stageShapefile(output);
    if (staged.empty()) {
        StoreCore::LastError::set("输出 " + output, staging.lastError());
        return false;
    }
    ensureParentDirectory(output);
    if (!contour.setUpDataStore(staged.c_str())) {
        StoreCore::LastError::addContext("输出 " + output);
        return false;
    }
    if (!contour.process()) {
        StoreCore::LastError::addContext("等高线 " + dem + " → " + output);
        return false;
    }
    if (!staging.commit())
        return StoreCore::LastError::fail("输出 " + output, staging.lastError());
    return true;
}

// The district layer of mission 5: the first of DistrictParameter's Layers
// child and the siblings after it that opens.
StoreCore::DataStore* openDistrictLayer(const MissionElement* paraIn, const std::string& base)
{
    const MissionElement* district = firstChildElement(paraIn, "DistrictParameter");
    if (district == nullptr)
        return nullptr;
    const MissionElement* element = firstChildElement(district, "Layers");
    for (; element != nullptr; element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element)
            continue;
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        if (store != nullptr)
            return store;
    }
    return nullptr;
}

// The fixed shape of the long-edge rework: an edge 1.92 times its
// neighbours' length, an angle test of 30 degrees as the operator has always
// been given it, and both angle tests.
constexpr double kDensifyEdgeRatio = 1.92;
constexpr double kDensifyAngle = 0.5236;
constexpr unsigned char kDensifyAngleMode = 3;

bool densifyOnePair(const DensifySettings& settings, StoreCore::DataStore* input, StoreCore::DataStore* output)
{
    // An empty id list stands for every feature of the input.
    const StoreCore::StoreCoreVectorT<int> everyFeature;
    if (settings.longEdges())
        return OverlayOps::DataDelaunayTopo::densityLongEdgeGeometry(input, everyFeature, output,
            settings.fuzzyTolerance, kDensifyEdgeRatio, kDensifyAngle, kDensifyAngleMode);
    return CartoKernel::SkeletonExtract::densityGeometry(input, everyFeature, output, settings.spacing);
}

} // namespace

bool FunctionsProcessing::ParseGetContourFromDemMission(const MissionElement* mission, const std::string& base)
{
    ContourFromDemSettings settings;
    if (mission == nullptr || !readContourFromDemSettings(mission, base, settings))
        return false;
    std::unique_ptr<CartoKernel::GetContourFromDem, ContourDeleter> contour(CartoKernel::GetContourFromDem::create());
    contour->setIsUseCustomContour(settings.useCustomLevels);
    if (settings.useCustomLevels) {
        for (double level : settings.customLevels)
            contour->addCoutourVal(level);
    } else {
        contour->setInterval(settings.interval);
    }
    contour->setFeildName(settings.heightField.c_str());
    const size_t pairs = std::min(settings.demPaths.size(), settings.outputPaths.size());
    bool result = false;
    for (size_t i = 0; i < pairs; ++i) {
        result = traceOnePair(*contour, settings.demPaths[i], settings.outputPaths[i]);
        if (!result)
            break;
    }
    return result;
}

bool FunctionsProcessing::ParseDataContourSelectMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    const MissionElement* inputElement = firstChildElement(paraIn, "FilePath");
    if (inputElement == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出输入图层");
    const MissionElement* outputElement = firstChildElement(paraOut, "FilePath");
    if (outputElement == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath", "未给出输出图层");
    // The required settings are read before any store is opened or created.
    ContourSelectSettings settings;
    if (!readContourSelectSettings(paraIn, settings))
        return false;

    MissionStoreSet stores;
    if (!lockMissionOutputStore(outputElement, base, -1, stores.staging(0)))
        return false;
    StoreCore::DataStore* input = nullptr;
    openMissionInputStore(inputElement, input, base);
    stores.inputs().push_back(input);
    if (input == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePath " + layerElementText(inputElement),
            "输入图层无法打开：" + StoreCore::LastError::take());
    if (!checkNotPointLayer(input, "ParaIn/FilePath " + layerElementText(inputElement)))
        return false;
    StoreCore::DataStore* output = nullptr;
    if (!createMissionOutputStore(input, outputElement, base, output, Geometries::GeometryType_Unknow, nullptr, -1,
            stores.staging(0))) {
        StoreCore::LastError::setIfNone("ParaOut/FilePath", "输出图层无法创建");
        return false;
    }
    stores.outputs().push_back(output);
    std::unique_ptr<StoreCore::DataStore, StoreReleaser> districts(openDistrictLayer(paraIn, base));

    std::unique_ptr<CartoKernel::DataContourSelect, SelectDeleter> select(CartoKernel::DataContourSelect::create());
    select->setSourceDataStore(input);
    select->setOutputDataStore(output);
    select->setHeightField(settings.heightField.c_str());
    select->setMinElevation(settings.minElevation);
    select->setMaxElevation(settings.maxElevation);
    select->setMode(settings.mode);
    select->setDatum(settings.datum);
    select->setDatumStyle(settings.datumStyle);
    select->setIntervalValue(settings.skip);
    for (const auto& landform : settings.landforms)
        select->addLandformsValue(landform.first, landform.second);
    if (districts != nullptr && !settings.districtField.empty())
        select->setDistrictParameter(districts.get(), settings.districtField.c_str());
    const bool selected = select->process();
    if (!selected)
        StoreCore::LastError::setIfNone("等高线选取", "图层中没有高程值（字段 " + settings.heightField + "）");
    if (stores.finishPair(0, selected))
        return true;
    if (selected)
        StoreCore::LastError::set("ParaOut/FilePath " + layerElementText(outputElement), stores.lastError());
    return false;
}

bool FunctionsProcessing::ParseGeometryDensifyMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    const std::vector<const MissionElement*> inputElements = flatLayerElements(paraIn);
    if (inputElements.empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出输入图层（FilePath 或 DataSource）");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraOut == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut");
    const std::vector<const MissionElement*> outputElements = flatLayerElements(paraOut);
    // Input i goes to output i: with the counts apart some input would have
    // no output or some output no input, so nothing is opened.
    if (outputElements.size() != inputElements.size())
        return StoreCore::LastError::fail("ParaOut/FilePath",
            "输出图层 " + std::to_string(outputElements.size()) + " 个，与输入图层 " +
                std::to_string(inputElements.size()) + " 个不对应");
    DensifySettings settings;
    if (!readDensifySettings(paraIn, settings))
        return false;

    MissionStoreSet stores;
    for (size_t i = 0; i < outputElements.size(); ++i) {
        if (!lockMissionOutputStore(outputElements[i], base, -1, stores.staging(i)))
            return false;
    }
    for (const MissionElement* element : inputElements) {
        StoreCore::DataStore* input = nullptr;
        openMissionInputStore(element, input, base);
        stores.inputs().push_back(input);
    }
    if (!stores.anyInput())
        return StoreCore::LastError::fail("ParaIn", noInputOpened("ParaIn", inputElements));
    bool anyOutput = false;
    for (size_t i = 0; i < outputElements.size(); ++i) {
        StoreCore::DataStore* output = nullptr;
        if (stores.input(i) != nullptr
            && !createMissionOutputStore(stores.input(i), outputElements[i], base, output,
                Geometries::GeometryType_Unknow, nullptr, -1, stores.staging(i)))
            output = nullptr;
        stores.outputs().push_back(output);
        anyOutput = anyOutput || output != nullptr;
    }
    if (!anyOutput) {
        StoreCore::LastError::setIfNone("ParaOut/FilePath", "输出图层无法创建");
        return false;
    }
    bool result = true;
    for (size_t i = 0; i < outputElements.size(); ++i) {
        if (stores.input(i) == nullptr || stores.output(i) == nullptr)
            continue;
        // A pair whose densification failed keeps its old output.
        const bool densified = densifyOnePair(settings, stores.input(i), stores.output(i));
        if (!densified)
            StoreCore::LastError::setIfNone("加密 " + layerElementText(inputElements[i]), "未能写完输出");
        if (!stores.finishPair(i, densified)) {
            if (densified)
                StoreCore::LastError::set("ParaOut/FilePath " + layerElementText(outputElements[i]),
                    stores.lastError());
            result = false;
        }
    }
    return result;
}

bool FunctionsProcessing::deleteShortContours(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    if (parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "未给出");
    std::unique_ptr<CartoKernel::DeleteContour, DeleteDeleter> deletion(CartoKernel::DeleteContour::create());
    deletion->setLineLength(readChildNumber(parameter, "LineLength", deletion->getLineLength()));
    deletion->setNodeDistance(readChildNumber(parameter, "NodeDistance", deletion->getNodeDistance()));
    deletion->setSrcDataStore(input);
    deletion->setDstDataStore(output);
    // The deletion's own answer: a part the output refused fails the pair.
    return deletion->deleteContourLine();
}

} // namespace TaskRunner
} // namespace Vel
