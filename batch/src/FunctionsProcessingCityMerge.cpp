#include <TaskRunner/CityMergeRunner.h>
#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>

#include <StoreCore/LastError.h>

#include <memory>

namespace Vel {
namespace TaskRunner {

bool FunctionsProcessing::ParseCityMergeRunnerMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务 150", "缺少 ParaIn");
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    auto text = [parameter](const char* name) { return elementText(firstChildElement(parameter, name)); };
    // Relative folders are the base's, as every other store path of a
    // mission: read against the working folder they would depend on where
    // the run was started.
    // A database base counts by its folder.
    const std::string baseFolder = isDatabasePath(base) ? folderOfPath(base) : base;
    auto folder = [&text, &baseFolder](const char* name) {
        const std::string path = text(name);
        if (path.empty() || baseFolder.empty() || isAbsoluteMissionPath(path))
            return path;
        return baseFolder + (baseFolder.back() == '/' ? "" : "/") + path;
    };
    // The runner refuses a merge without any of its three folders; the
    // mission names the element that lacks one.
    for (const char* required : {"SrcFilePath", "SrcTemplatePath", "DstFilePath"}) {
        if (text(required).empty())
            return StoreCore::LastError::fail(std::string("ParaIn/Parameter/") + required, "没有给出文件夹");
    }
    auto runner = std::make_unique<CityMergeRunner>();
    runner->setSrcFilePath(folder("SrcFilePath").c_str());
    runner->setSrcTemplatePath(folder("SrcTemplatePath").c_str());
    runner->setDstFilePath(folder("DstFilePath").c_str());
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
