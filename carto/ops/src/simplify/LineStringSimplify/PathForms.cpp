/*
 * Gives the line simplifications a form that writes to a path, with the source either an open
 * store or a path as well. The named forms only fix the method number and the usual settings and
 * forward to one of the two simplifyGeneral forms here. Those check the arguments, let a
 * PathFormRun open and create the layers, call the store form that does the work and pass its
 * answer through finish. The checks come before the run, so a wrong argument does not leave a new
 * result layer behind.
 */
#include <CartoOps/simplify/LineStringSimplify.h>

#include "../../common/PathFormRun.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kSimplifyPathOperation = "line simplification";
// Same values as the constants behind the named store forms in LineFilters.cpp; the two pairs have
// to stay equal for both ways to give the same lines.
constexpr double kPathFacadeFuzzyTolerance = 1e-9;
constexpr double kPathFacadeIntersectionEpsilon = 1e-10;

} // namespace

// Form for a source that the caller keeps open. It has no parameter for the acute angle and passes
// 0.0 on.
bool LineStringSimplify::simplifyGeneral(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath,
    double sourceScale, double targetScale, double sov, int method, bool removeShortRing, bool removeShortLine,
    double fuzzyTolerance, double intersectionEpsilon, int stepCount)
{
    if (source == nullptr)
        return StoreCore::LastError::fail(kSimplifyPathOperation, "no source layer");
    // The store form tests the method again, but by then the result layer would already have been
    // created.
    if (!isKnownMethod(method))
        return StoreCore::LastError::fail(kSimplifyPathOperation, "unknown method " + std::to_string(method));
    PathFormRun run(kSimplifyPathOperation);
    DataStore* result = run.create(source, resultPath);
    if (result == nullptr)
        return run.finish(false);
    // The caller's list is passed on directly, so an empty one comes back filled. That is sound
    // here because the source stays open after the call and the FIDs keep their meaning.
    return run.finish(simplifyGeneral(source, fids, result, sourceScale, targetScale, sov, method, removeShortRing,
        removeShortLine, fuzzyTolerance, intersectionEpsilon, stepCount, 0.0));
}

// Form for two paths, where the run holds both layers and neither outlives the call.
bool LineStringSimplify::simplifyGeneral(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath,
    double sourceScale, double targetScale, double sov, int method, bool removeShortRing, bool removeShortLine,
    double fuzzyTolerance, double intersectionEpsilon, int stepCount)
{
    // Tested before the source is opened, since a run without a place for its result is wasted
    // work.
    if (resultPath == nullptr || resultPath[0] == '\0')
        return StoreCore::LastError::fail(kSimplifyPathOperation, "the result path is empty");
    if (!isKnownMethod(method))
        return StoreCore::LastError::fail(kSimplifyPathOperation, "unknown method " + std::to_string(method));
    PathFormRun run(kSimplifyPathOperation);
    DataStore* source = run.open(sourcePath);
    // The new layer is modelled on the source, so a source that fails to open also means no
    // result, and one test covers both cases.
    DataStore* result = source != nullptr ? run.create(source, resultPath) : nullptr;
    if (result == nullptr)
        return run.finish(false);
    // The caller's list is not filled: its FIDs would name features of a
    // store that is gone when the call returns.
    StoreCoreVectorT<int> listed = fids;
    return run.finish(simplifyGeneral(source, listed, result, sourceScale, targetScale, sov, method, removeShortRing,
        removeShortLine, fuzzyTolerance, intersectionEpsilon, stepCount, 0.0));
}

// This and the other named forms remove short rings, keep short lines and use no step count. They
// fail in the same way as the general form they call.
bool LineStringSimplify::simplify(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(source, fids, resultPath, sourceScale, targetScale, sov, 0, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// Unlike the form above, this one leaves the caller's list as it was, even when it is empty.
bool LineStringSimplify::simplify(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(sourcePath, fids, resultPath, sourceScale, targetScale, sov, 0, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// Method 1. The overload is chosen by the type of the first argument: a store goes to the form
// that borrows the source, a path to the one that opens it.
bool LineStringSimplify::simplifyUsingCircle(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(source, fids, resultPath, sourceScale, targetScale, sov, 1, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

bool LineStringSimplify::simplifyUsingCircle(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(sourcePath, fids, resultPath, sourceScale, targetScale, sov, 1, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// Method 2; the number has to match the one in the store form of the same name in LineFilters.cpp,
// or the two would run different algorithms.
bool LineStringSimplify::simplifyUsingGradual(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(source, fids, resultPath, sourceScale, targetScale, sov, 2, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

bool LineStringSimplify::simplifyUsingGradual(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(sourcePath, fids, resultPath, sourceScale, targetScale, sov, 2, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// Method 3. As in all named forms, sov is a direct tolerance when either scale is zero, and is
// combined with the scales when both are given.
bool LineStringSimplify::simplifyDouglasPeucker(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(source, fids, resultPath, sourceScale, targetScale, sov, 3, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

bool LineStringSimplify::simplifyDouglasPeucker(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(sourcePath, fids, resultPath, sourceScale, targetScale, sov, 3, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// Method 4, the highest number with a named form. Methods 5 to 8 and the own methods can be
// reached through simplifyGeneral only.
bool LineStringSimplify::simplifyUsingLiOpenShaw(DataStore* source, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(source, fids, resultPath, sourceScale, targetScale, sov, 4, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

// The FIDs given here must be those of the layer at sourcePath; an empty list takes the whole
// layer.
bool LineStringSimplify::simplifyUsingLiOpenShaw(const char* sourcePath, StoreCoreVectorT<int>& fids, const char* resultPath, double sourceScale,
    double targetScale, double sov)
{
    return simplifyGeneral(sourcePath, fids, resultPath, sourceScale, targetScale, sov, 4, true, false,
        kPathFacadeFuzzyTolerance, kPathFacadeIntersectionEpsilon, 0);
}

} // namespace CartoKernel
} // namespace Vel
