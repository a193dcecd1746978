/*
 * Derives skeleton lines from source geometries by triangulating them and handing the triangles to
 * a kernel, with one template serving both the extracting and the optimising kernel. run() checks
 * the setup and then works feature by feature or, for the optimiser only, on all source layers
 * together. Both ways load m_triangles, call triangulateAndRun(), copy the kernel's result into an
 * output layer and reset both helpers. That order matters because the triangulator and the kernel
 * are shared members that collect input until they are reset. Near-rectangular polygons can skip
 * the triangulation in the optimiser's feature mode.
 */
#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <RefineOps/Skeleton/SkeletonLinesOptimizer.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/MinBox.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Box.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

namespace Vel {
namespace RefineOps {

using Geometries::GeometryFactory;
using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

using SkeletonGeometryPtr = std::unique_ptr<Geometries::Geometry, void (*)(const Geometries::Geometry*)>;
using SkeletonFeaturePtr = std::unique_ptr<Feature, void (*)(Feature*)>;

// Accepts null, in which case the deleter is never called. Callers can therefore wrap a result
// first and test it afterwards.
SkeletonGeometryPtr skeletonOwned(Geometries::Geometry* geometry)
{
    return SkeletonGeometryPtr(geometry, GeometryFactory::destoryGeometry);
}

Point skeletonMid(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

double skeletonDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

// A copy of the feature for the layer with the geometry (taken over),
// inserted at once.
bool skeletonInsert(const Feature& feature, const Geometries::Geometry* geometry, DataStore* layer)
{
    StoreCoreVectorT<Feature*> one;
    one.push_back(outputCopyOf(feature, layer));
    // The geometry is cloned and the feature owns the clone. The caller's original is left alone,
    // which matters because it may belong to the kernel, to the triangulator or to a smart
    // pointer.
    one.back()->SetGeometry(geometry->clone(), true);
    return insertAndRelease(layer, one);
}

} // namespace

// Either helper may come back null from its factory. A constructor cannot return an error, so
// run() tests both and reports it.
template <class Kernel>
SkeletonOperatorT<Kernel>::SkeletonOperatorT()
    : m_kernel(Kernel::create()), m_triangles(CartoKernel::TriangleGenerate::create())
{
}

template <class Kernel>
SkeletonOperatorT<Kernel>::~SkeletonOperatorT()
{
    // reset() uses both helpers without testing them, so it may be called only when both exist.
    if (m_kernel != nullptr && m_triangles != nullptr)
        reset();
}

template <class Kernel>
void SkeletonOperatorT<Kernel>::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

template <class Kernel>
void SkeletonOperatorT<Kernel>::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

template <class Kernel>
void SkeletonOperatorT<Kernel>::addOptimizeSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_optimizeSources.push_back(store);
}

template <class Kernel>
void SkeletonOperatorT<Kernel>::setDensityScale(double value)
{
    m_triangles->setDensityScale(value);
}
template <class Kernel>
void SkeletonOperatorT<Kernel>::setDensityThreshold(double value)
{
    m_triangles->setDensityThreshold(value);
}
template <class Kernel>
void SkeletonOperatorT<Kernel>::setCollinearAngleEpsilon(double value)
{
    m_triangles->setCollinearAngleEpsilon(value);
}
template <class Kernel>
void SkeletonOperatorT<Kernel>::setRedundancyVertexEpsilon(double value)
{
    m_triangles->setRedundancyVertexEpsilon(value);
}

// Drops the layers without deleting them and empties both helpers. The rectangle ratio and the
// single-entity flag keep their values.
template <class Kernel>
void SkeletonOperatorT<Kernel>::reset()
{
    m_sources.clear();
    m_optimizeSources.clear();
    m_outputs.clear();
    m_constraint = nullptr;
    m_delaunay = nullptr;
    m_kernel->reset();
    m_triangles->reset();
}

// Returns the centre line of the smallest box around a polygon that nearly fills that box, or null
// when the short cut does not apply. An area of 36 in a box of 40 gives 0.9 and passes a ratio of
// 0.8. A ratio of 0 or less turns the short cut off, and a polygon with holes never qualifies. The
// caller owns the returned line.
template <class Kernel>
Geometries::Geometry* SkeletonOperatorT<Kernel>::dealMinRect(const Geometries::Geometry* geometry) const
{
    if (!(m_minRectAreaRatio > 0) || geometry == nullptr
        || geometry->getGeometryType() != Geometries::GeometryType_Polygon
        || static_cast<const Geometries::Polygon*>(geometry)->getInteriorRingsCount() != 0)
        return nullptr;
    const Geometries::Box box = Algorithm::MinBox(geometry);
    SkeletonGeometryPtr boxPolygon = skeletonOwned(box.toPolygon());
    const auto* ring = boxPolygon != nullptr ? static_cast<const Geometries::Polygon*>(boxPolygon.get())->getExteriorRing()
                                             : nullptr;
    // A closed ring repeats its first point, so a box with four corners has five points. Fewer
    // would not describe a full box.
    if (ring == nullptr || ring->getPointsCount() <= 4)
        return nullptr;
    const double boxArea = Algorithm::GeometryAlgorithm::cacGeometryArea(boxPolygon.get());
    // The box area is tested first because it is the divisor in the second test, and a flat box
    // has none.
    if (!(boxArea > 0) || !(Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) / boxArea > m_minRectAreaRatio))
        return nullptr;
    const Point& p0 = ring->getPoint(0);
    const Point& p1 = ring->getPoint(1);
    const Point& p2 = ring->getPoint(2);
    const Point& p3 = ring->getPoint(3);
    Geometries::GeoVectorT<Point> line;
    // The line joins the middles of the two shorter sides and so runs along the box. With corners
    // (0,0), (10,0), (10,4) and (0,4) the first side is the longer one, and the line goes from
    // (0,2) to (10,2). A square takes the other branch.
    if (skeletonDistance(p0, p1) > skeletonDistance(p1, p2)) {
        line.push_back(skeletonMid(p0, p3));
        line.push_back(skeletonMid(p1, p2));
    } else {
        line.push_back(skeletonMid(p0, p1));
        line.push_back(skeletonMid(p3, p2));
    }
    return GeometryFactory::createLineString(std::move(line));
}

// Checks everything the later steps rely on, such as m_outputs[0] in runWholeLayers(), and then
// picks the mode. The extracting kernel always runs feature by feature, whatever m_singleEntity
// says.
template <class Kernel>
bool SkeletonOperatorT<Kernel>::run()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("skeleton lines", "no source layer was given");
    if (m_outputs.empty())
        return LastError::fail("skeleton lines", "no output layer was given");
    if (m_kernel == nullptr || m_triangles == nullptr)
        return LastError::fail("skeleton lines", "no kernel or triangulator");
    m_triangles->setFlagInGeosSeedMethod(true);
    // Only the optimiser works on whole layers.
    if (!m_singleEntity && std::is_same<Kernel, RefineKernel::SkeletonLinesOptimize>::value)
        return runWholeLayers();
    return runFeatureByFeature();
}

// Triangulates what the caller has loaded and runs the kernel on it. The source geometries, and
// the outlines for the optimiser, must have been added before. The result stays in the kernel, so
// the caller has to copy it before resetting. False is returned only when the triangles could not
// be exported, and the kernel has not run then.
template <class Kernel>
bool SkeletonOperatorT<Kernel>::triangulateAndRun(bool splitSegments, bool inPolygon)
{
    m_triangles->buildDelaunayTopo(false, true, false, 2, false, splitSegments);
    Algorithm::DelaunayTopology* triangulation = m_triangles->getDelaunayTopology();
    // The export is optional and takes place only when a Delaunay layer is set. In feature mode
    // this point is reached once for each triangulated feature.
    if (m_delaunay != nullptr && triangulation != nullptr
        && !OverlayOps::DataDelaunayTopo::exportDelaunayTiangles(m_delaunay, triangulation,
                                                                 Geometries::GeometryType_Polygon, true, true))
        return LastError::fail("Delaunay layer", LastError::has() ? LastError::text()
                                                                   : std::string("the triangles cannot be written"));
    // The kernel receives the triangulator and its topology before it starts, and again on every
    // call, since the topology has just been rebuilt.
    m_kernel->setTriangleGenerate(m_triangles.get());
    m_kernel->setDelaunayTopology(triangulation);
    // The two kernels have different entry points. The compile-time choice keeps each
    // instantiation from needing the other kernel's methods.
    if constexpr (std::is_same<Kernel, RefineKernel::SkeletonLinesOptimize>::value) {
        m_kernel->setDelaunayTriangleInPolygon(inPolygon);
        m_kernel->dealOptimizeSkeletonLines();
    } else {
        (void)inPolygon;
        m_kernel->process();
    }
    return true;
}

// Writes the box centre line in place of a computed skeleton where that is possible. The return
// value reports whether writing worked, while written tells whether the short cut was taken. True
// with written still false means that the caller must go on to triangulate.
template <class Kernel>
bool SkeletonOperatorT<Kernel>::rectangleShortCut(Feature& feature, DataStore* output, bool& written)
{
    written = false;
    SkeletonGeometryPtr line = skeletonOwned(dealMinRect(feature.GetGeometry()));
    if (line == nullptr)
        return true;
    // The centre line can leave the polygon where its outline is dented, so it is cut to the
    // inside. If that breaks it into several parts or leaves no line, the short cut is given up.
    SkeletonGeometryPtr clipped = skeletonOwned(GeosBridge::GeometryAlgo::intersection(feature.GetGeometry(), line.get()));
    if (clipped == nullptr || clipped->getGeometryType() != Geometries::GeometryType_LineString)
        return true;
    written = true;
    return skeletonInsert(feature, clipped.get(), output);
}

// Gives every feature a triangulation of its own, so that its skeleton depends only on its
// geometry and, for the optimiser, on the constraint outlines that intersect it.
template <class Kernel>
bool SkeletonOperatorT<Kernel>::runFeatureByFeature()
{
    constexpr bool optimiser = std::is_same<Kernel, RefineKernel::SkeletonLinesOptimize>::value;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        DataStore* output = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_outputs);
        DataStore* cleaned = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_optimizeSources);
        DataOperatorFrame writes;
        writes.beginWrite(output);
        writes.beginWrite(cleaned);
        source->ResetReading();
        bool ok = true;
        while (ok) {
            SkeletonFeaturePtr feature(source->GetNextFeature(), Feature::DestroyFeature);
            if (feature == nullptr)
                break;
            const Geometries::Geometry* geometry = feature->GetGeometry();
            if (geometry == nullptr)
                continue;
            // With a constraint layer the rectangle short cut is not tried, because its line would
            // take no account of the outlines.
            if (optimiser && m_constraint != nullptr) {
                StoreCoreVectorT<int> fids = StoreTools::DataStoreFilter::spatialFilterQuery(
                    m_constraint, geometry, StoreCore::SpatialOperations_Intersects, false);
                StoreCoreVectorT<Feature*> outlines;
                if (!fids.empty())
                    m_constraint->GetFeature(fids, outlines);
                for (Feature* outline : outlines) {
                    // The enclosing condition is an ordinary one, so its body is compiled for both
                    // kernels. This inner test removes the outline call from the extracting
                    // version.
                    if constexpr (optimiser)
                        if (outline != nullptr && outline->GetGeometry() != nullptr)
                            m_kernel->addOutlineGeometry(outline->GetGeometry(), false);
                    // The queried features belong to this loop, so each is released here whether
                    // its geometry was used or not.
                    Feature::DestroyFeature(outline);
                }
            } else if (optimiser) {
                bool written = false;
                ok = rectangleShortCut(*feature, output, written);
                // Nothing has been loaded into the helpers yet, so skipping the resets at the end
                // of the loop is harmless. A feature handled by the short cut adds nothing to the
                // cleaned layer.
                if (written || !ok)
                    continue;
            }
            m_triangles->addSourceGeometry(geometry, -1.0);
            ok = triangulateAndRun(true, true);
            // A missing result is not an error. The feature then simply gets no skeleton line.
            if (ok && m_kernel->getResultSkeletonLines() != nullptr)
                ok = skeletonInsert(*feature, m_kernel->getResultSkeletonLines(), output);
            // The source geometries as the triangulator now holds them go to the cleaned layer,
            // one output feature for each. They have to be read before the reset below.
            if (ok && cleaned != nullptr)
                for (const Geometries::Geometry* piece : m_triangles->getSourceGeometries())
                    if (ok && piece != nullptr)
                        ok = skeletonInsert(*feature, piece, cleaned);
            // Both resets run after a failure too. Without them the next feature would be
            // triangulated together with this one.
            m_triangles->reset();
            m_kernel->reset();
        }
        source->ResetReading();
        if (!ok) {
            LastError::addContext("source layer " + std::to_string(i));
            return false;
        }
    }
    return true;
}

// Merges the geometries of all source layers into one triangulation and writes at most one
// feature, to the first output layer.
template <class Kernel>
bool SkeletonOperatorT<Kernel>::runWholeLayers()
{
    // The values of the one feature written come from the first feature of
    // the last source layer; without one nothing is written.
    SkeletonFeaturePtr templateFeature(nullptr, Feature::DestroyFeature);
    for (DataStore* source : m_sources) {
        // Cleared for each layer, so a filled layer followed by an empty one leaves no template.
        templateFeature.reset();
        source->ResetReading();
        bool first = true;
        while (Feature* read = source->GetNextFeature()) {
            if (read->GetGeometry() != nullptr)
                m_triangles->addSourceGeometry(read->GetGeometry(), -1.0);
            // The first feature is kept even if it has no geometry, since only its values are
            // needed. It passes to the smart pointer, while the others are destroyed right after
            // use.
            if (first) {
                templateFeature.reset(read);
                first = false;
            } else {
                Feature::DestroyFeature(read);
            }
        }
        source->ResetReading();
    }
    if constexpr (std::is_same<Kernel, RefineKernel::SkeletonLinesOptimize>::value) {
        if (m_constraint != nullptr) {
            m_constraint->ResetReading();
            while (Feature* read = m_constraint->GetNextFeature()) {
                if (read->GetGeometry() != nullptr)
                    m_kernel->addOutlineGeometry(read->GetGeometry(), false);
                Feature::DestroyFeature(read);
            }
            m_constraint->ResetReading();
        }
    }
    bool ok = triangulateAndRun(false, false);
    // Writing begins only when there is both a template to copy and a result to store. Otherwise
    // the output is left untouched and the run still counts as successful.
    if (ok && templateFeature != nullptr && m_kernel->getResultSkeletonLines() != nullptr) {
        DataOperatorFrame writes;
        writes.beginWrite(m_outputs[0]);
        ok = skeletonInsert(*templateFeature, m_kernel->getResultSkeletonLines(), m_outputs[0]);
    }
    // Reached on success and on failure alike, so a later run() does not start with the geometries
    // of this one.
    m_triangles->reset();
    m_kernel->reset();
    return ok;
}

// The member functions are defined in this source file, so other code can link only against the
// kernels instantiated here. A further kernel needs its own line, and the type comparisons above
// would treat it like the extracting one.
template class SkeletonOperatorT<RefineKernel::SkeletonLineExtract>;
template class SkeletonOperatorT<RefineKernel::SkeletonLinesOptimize>;

// Returns null when memory runs out instead of throwing, so the caller has to test the pointer.
DataSkeletonLineExtract* DataSkeletonLineExtract::create()
{
    return new (std::nothrow) DataSkeletonLineExtract();
}

void DataSkeletonLineExtract::destroy(DataSkeletonLineExtract*& op)
{
    delete op;
    op = nullptr;
}

SkeletonLinesOptimizer* SkeletonLinesOptimizer::create()
{
    return new (std::nothrow) SkeletonLinesOptimizer();
}

// Takes the pointer by reference and clears it, so a second call with the same variable does
// nothing.
void SkeletonLinesOptimizer::destroy(SkeletonLinesOptimizer*& op)
{
    delete op;
    op = nullptr;
}

} // namespace RefineOps
} // namespace Vel
