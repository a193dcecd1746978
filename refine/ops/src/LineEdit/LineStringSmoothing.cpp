/*
 * Smooths features one by one, without regard to borders they share, and writes them to result
 * layers. process() reads each source layer in turn, smooths a clone of the feature's geometry
 * with the one kernel the object owns, and inserts a copy built on the result layer's schema.
 * Source and result layers are paired by position. The kernel is reused for line after line, so it
 * is reset between them.
 */
#include <RefineOps/LineEdit/LineStringSmoothing.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;

namespace {

// Features read from a store must go back through DestroyFeature, which this deleter does on each
// way out of the loop body, early continue and return included.
struct LineSmoothFeatureDeleter {
    void operator()(Feature* feature) const { Feature::DestroyFeature(feature); }
};
using LineSmoothFeaturePtr = std::unique_ptr<Feature, LineSmoothFeatureDeleter>;

// Every line string of the geometry, rings included, gets the kernel's line
// in place; a line the kernel makes nothing of keeps its points.
void lineSmoothGeometry(RefineKernel::LineStringSmooth& kernel, Geometries::Geometry* geometry)
{
    // The pointers lead into the geometry itself, so changing their points changes the geometry
    // without putting it together again.
    Geometries::GeoVectorT<Geometries::LineString*> lines;
    Algorithm::GeometryUtil::getLineString(geometry, lines);
    for (Geometries::LineString* line : lines) {
        if (line == nullptr)
            continue;
        kernel.reset();
        kernel.setLineString(line);
        kernel.process();
        const Geometries::LineString* result = kernel.getSmoothedLineString();
        // The result belongs to the kernel, so its points are copied before the next reset. A null
        // or empty result, or the input line itself, leaves the points alone.
        if (result != nullptr && result != line && !result->isEmpty())
            line->getPoints() = result->getPoints();
    }
    // Done before the caller hands the geometry on, so the kernel is not left set to a line it
    // does not own.
    kernel.reset();
}

// Restores the result layer's spatial-index updating and rewinds its
// reading on every way out.
class LineSmoothWriteScope {
public:
    explicit LineSmoothWriteScope(DataStore* store) : m_store(store) { m_store->SetUpdateSpatialIndex(false); }
    ~LineSmoothWriteScope()
    {
        m_store->SetUpdateSpatialIndex(true);
        m_store->ResetReading();
    }
    // A copy would run the destructor's steps a second time, perhaps while inserts are still going
    // on.
    LineSmoothWriteScope(const LineSmoothWriteScope&) = delete;
    LineSmoothWriteScope& operator=(const LineSmoothWriteScope&) = delete;

private:
    DataStore* m_store;
};

} // namespace

LineStringSmoothing::LineStringSmoothing() : m_kernel(RefineKernel::LineStringSmooth::create()) {}

LineStringSmoothing::~LineStringSmoothing()
{
    // create() deletes an object whose kernel could not be made, and reset() uses the kernel
    // untested, hence this check.
    if (m_kernel != nullptr)
        reset();
}

LineStringSmoothing* LineStringSmoothing::create()
{
    auto* op = new (std::nothrow) LineStringSmoothing();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void LineStringSmoothing::destroy(LineStringSmoothing*& op)
{
    delete op;
    op = nullptr;
}

void LineStringSmoothing::reset()
{
    m_sources.clear();
    m_results.clear();
    m_kernel->reset();
}

void LineStringSmoothing::setSmoothStyle(std::uint64_t style)
{
    // The type is unsigned, so a negative number passed in arrives as a huge one and is ignored
    // like 11 and above; the former style stays.
    if (style <= 10)
        m_kernel->setSmoothStyle(static_cast<RefineKernel::LineStringSmoothStyle>(style));
}

// Stops at the first failure. Features inserted before it are not taken back here, so a false
// return can leave result layers partly filled.
bool LineStringSmoothing::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("line smoothing", "no source layer was given");
    if (m_results.empty())
        return LastError::fail("line smoothing", "no result layer was given");
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        if (source == nullptr)
            continue;
        // Sources beyond the last result layer share that layer: with three sources and two
        // results, sources 0, 1 and 2 go to results 0, 1 and 1. A null source is skipped but still
        // uses up its position.
        DataStore* result = m_results[i < m_results.size() ? i : m_results.size() - 1];
        if (result == nullptr)
            return LastError::fail("line smoothing", "result layer for source layer " + std::to_string(i)
                                                          + " is missing");
        LineSmoothWriteScope scope(result);
        source->ResetReading();
        while (Feature* read = source->GetNextFeature()) {
            LineSmoothFeaturePtr feature(read);
            Geometries::Geometry* geometry = feature->GetGeometry();
            // A feature without geometry is left out of the result, so the result can hold fewer
            // features than the source.
            if (geometry == nullptr)
                continue;
            // By name into the result layer's schema: its field order may
            // differ from the source's.
            Feature copy(-1, "", result->GetFeatureSchema());
            copy.FillWithFeature(feature.get(), false, false);
            const Geometries::GeometryType type = geometry->getGeometryType();
            // Points have no line to smooth, so the geometry is moved over from the read feature,
            // which is about to be destroyed, and no clone is needed.
            if (type == Geometries::GeometryType_Point || type == Geometries::GeometryType_MultiPoint) {
                copy.SetGeometry(feature->ReleaseGeometry(), true);
            } else {
                // The clone is changed, not the geometry the read feature owns, and is then handed
                // to the copy.
                Geometries::Geometry* smoothed = geometry->clone();
                lineSmoothGeometry(*m_kernel, smoothed);
                copy.SetGeometry(smoothed, true);
            }
            if (result->InsertFeature(&copy) < 0) {
                // Rewinds the source as the normal end of the loop does; the write scope sees to
                // the result layer.
                source->ResetReading();
                return LastError::fail("line smoothing",
                                       LastError::has() ? LastError::text()
                                                        : "result layer " + std::to_string(i < m_results.size() ? i : m_results.size() - 1)
                                                              + " refused a feature");
            }
        }
        source->ResetReading();
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
