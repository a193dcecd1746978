#include <TaskRunner/CityMergeRunner.h>
#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionReaders.h>

#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace TaskRunner {

bool FunctionsProcessing::ParseCityMergeRunnerMission(const MissionElement* mission, const std::string&)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务 150", "缺少 ParaIn");
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    auto text = [parameter](const char* name) { return elementText(firstChildElement(parameter, name)); };
    auto runner = std::make_unique<CityMergeRunner>();
    runner->setSrcFilePath(text("SrcFilePath").c_str());
    runner->setSrcTemplatePath(text("SrcTemplatePath").c_str());
    runner->setDstFilePath(text("DstFilePath").c_str());
    runner->setLcaName(text("LcaName").c_str());
    runner->setTemplateCounty(text("TemplateCounty").c_str());
    runner->setTemplateCity(text("TemplateCity").c_str());
    runner->setTemplateAutomatic(text("TemplateAutomatic").c_str());
    const bool result = runner->exportResult();
    if (!runner->error().empty())
        StoreCore::LastError::set(runner->error());
    return result;
}

} // namespace TaskRunner
} // namespace Vel
