/*
 * Runs the steps of contour generalization, each as one call on a kernel made for that call alone.
 * What one step hands to the next goes through the layers named by its paths, not through memory.
 * Most steps pass their paths straight to the kernel; the frame and single-line steps need an open
 * store and get it from a PathFormRun. contourStep turns the kernel's answer into a bool and sees
 * to it that a refusal has a recorded reason.
 */
#include <CartoOps/simplify/LineStringSimplify.h>

#include "../../common/PathFormRun.h"

#include <IsolineKernel/kernel/IsolineKernel.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <functional>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

using ContourKernel = IsolineKernel::IsolineKernel;

// One kernel call on a fresh kernel; a refused call leaves the kernel's
// reason under the step's name.
bool contourStep(const char* step, const std::function<bool(ContourKernel&)>& call)
{
    // Lives until the function returns, so its error text can still be read after the call was
    // refused.
    ContourKernel kernel;
    if (call(kernel))
        return true;
    const std::string why = kernel.getLastError();
    // setIfNone keeps an error that was recorded deeper down, which is likely to be more exact
    // than this one. An empty kernel text is replaced so that the user does not see a bare step
    // name.
    StoreCore::LastError::setIfNone(std::string("contour step ") + step,
        why.empty() ? "the contour kernel refused the step" : why);
    return false;
}

} // namespace

bool LineStringSimplify::simplifyContours_StepInsertFrame(const char* path, double, double, double, double)
{
    PathFormRun run("contour step insert frame");
    // This step has no output path: the kernel adds to the opened layer itself, hence the true
    // that the single-line step leaves out.
    StoreCore::DataStore* store = run.open(path, true);
    if (store == nullptr)
        return run.finish(false);
    const bool inserted = contourStep("insert frame", [&](ContourKernel& k) { return k.insertFrame(store); });
    // The layer is released before the answer, so the sides are in the file
    // when the next step opens it.
    return run.finish(inserted) && inserted;
}

bool LineStringSimplify::simplifyContours_StepMulti2Single(const char* inputPath, const char* outputPath)
{
    PathFormRun run("contour step single lines");
    StoreCore::DataStore* store = run.open(inputPath);
    if (store == nullptr)
        return run.finish(false);
    const bool split = contourStep("single lines", [&](ContourKernel& k) { return k.singleContours(store, outputPath); });
    // finish stands on the left of && so that it runs after a refused split too.
    return run.finish(split) && split;
}

bool LineStringSimplify::simplifyContours_StepConnectContour(const char* inputPath, const char* outputPath)
{
    return contourStep("connect contours",
        [&](ContourKernel& k) { return k.connnectContoursUsingTopo(inputPath, outputPath); });
}

bool LineStringSimplify::simplifyContours_StepAdjustOrientation(const char* inputPath, const char* outputPath)
{
    return contourStep("adjust orientation",
        [&](ContourKernel& k) { return k.adjustContoursOrientation(inputPath, outputPath); });
}

bool LineStringSimplify::simplifyContours_StepValleyOrRidgePoints(const char* inputPath, const char* outputPath,
    bool valley)
{
    // The flag picks the name and the kernel call together, so a recorded error tells valley from
    // ridge.
    return contourStep(valley ? "valley points" : "ridge points", [&](ContourKernel& k) {
        return valley ? k.getValleyPoints(inputPath, outputPath) : k.getRidgePoints(inputPath, outputPath);
    });
}

bool LineStringSimplify::simplifyContours_StepValleyOrRidgeLines(const char* inputPath, const char* outputPath,
    bool valley)
{
    return contourStep(valley ? "valley lines" : "ridge lines", [&](ContourKernel& k) {
        return valley ? k.getValleyLines(inputPath, outputPath) : k.getRidgeLines(inputPath, outputPath);
    });
}

bool LineStringSimplify::simplifyContours_StepConnectTerrainLines(const char* inputPath, const char* outputPath)
{
    return contourStep("connect terrain lines",
        [&](ContourKernel& k) { return k.connectTerrainLines(inputPath, outputPath); });
}

bool LineStringSimplify::simplifyContours_StepSelectTerrainLines(const char* inputPath, const char* outputPath,
    bool firstVariant)
{
    // Both variants report under the same step name; the error text does not show which one ran.
    return contourStep("select terrain lines", [&](ContourKernel& k) {
        return firstVariant ? k.selectTerrainLines(inputPath, outputPath)
                            : k.selectTerrainLinesDifferent(inputPath, outputPath);
    });
}

bool LineStringSimplify::simplifyContours_StepGeneralizeContours(const char* firstPath, const char* secondPath,
    const char* outputPath, bool firstVariant)
{
    // Both variants take the two inputs in the same order, followed by the output path.
    return contourStep("generalize contours", [&](ContourKernel& k) {
        return firstVariant ? k.generalizeContours(firstPath, secondPath, outputPath)
                            : k.generalizeContoursDifferent(firstPath, secondPath, outputPath);
    });
}

} // namespace CartoKernel
} // namespace Vel
