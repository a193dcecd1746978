#pragma once

#include <string>

namespace Vel {
namespace TaskRunner {

// Prepares the data and the batch mission files of a city made of counties.
// The source folder holds one subfolder per county, each with the county's
// layers as shapefile sets under the same names.
//
// The data merge writes every layer named in the first county folder, merged
// over all counties, as one shapefile into the destination folder; the layer
// named by LcaName is instead copied per county into a destination subfolder
// named after the county.
//
// The template preparation reads three templates: the automatic link file
// <template folder>/<TemplateAutomatic>.xml, and in the series folder
// <template folder>/<A>系列/<B><C> (parts of the automatic template's name,
// "25-50万 XYZ(x)" giving A 25, B 25-50w, C XYZ) the county template
// <TemplateCounty>.xml and the city template <TemplateCity>.xml. It writes
// one county mission file <K>_<county>.xml per county (K: TemplateCounty up
// to its first "_") whose <ChildPath> lines name the county, the city mission
// file <Y>_<city folder name>.xml (Y: TemplateCity up to its first "_") with
// a mission 301 merging the per-county LcaName copies before its first
// mission, and adds links to all of them after every line of the automatic
// template that names the county template (dropping the links an earlier run
// added, so that a second run leaves the same file).
//
// Counties are taken in name order. Paths may use "\" or "/"; texts are UTF-8
// (the local code page here), paths written into the files use "/". Files
// are replaced only once completely written.
class CityMergeRunner {
public:
    static CityMergeRunner* create();
    // Deletes a runner made by create and sets the pointer to null; null is
    // left alone.
    static void destroy(CityMergeRunner*& runner);

    CityMergeRunner() = default;
    CityMergeRunner(const CityMergeRunner&) = default;
    CityMergeRunner& operator=(const CityMergeRunner&) = default;

    // Each setter copies the text; null is taken as "".
    void setSrcFilePath(const char* text);
    void setSrcTemplatePath(const char* text);
    void setDstFilePath(const char* text);
    void setLcaName(const char* text);
    void setTemplateCounty(const char* text);
    void setTemplateCity(const char* text);
    void setTemplateAutomatic(const char* text);
    // Does nothing.
    void reset() {}

    // Both jobs. False, touching nothing, when the source, destination or
    // template folder text is empty; false when either job failed (both run).
    bool exportResult();
    // The data merge. False when the source folder is missing or the
    // destination folder cannot be made (with its parents). A layer that
    // cannot be merged or copied does not stop the others, but fails the job
    // and is named in error(); so does a county's set of a layer that cannot
    // be read whole (its index or table missing, the store not opening,
    // features it lists that cannot be read), which leaves the merged layer
    // of an earlier run as it was.
    bool exportDataResult();
    // The template preparation. False, writing nothing, when the template or
    // source folder, or one of the three templates, is missing, or when the
    // names lack the parts the series folder and file names are made of.
    bool exportTemplateResult();

    // Why the last job failed, or what it could not do; empty otherwise.
    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& reason);
    void note(const std::string& reason);

    std::string m_srcFilePath;
    std::string m_srcTemplatePath;
    std::string m_dstFilePath;
    std::string m_lcaName;
    std::string m_templateCounty;
    std::string m_templateCity;
    std::string m_templateAutomatic;
    std::string m_error;
};

} // namespace TaskRunner
} // namespace Vel
