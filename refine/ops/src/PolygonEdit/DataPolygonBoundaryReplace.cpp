/*
 * Rebuilds polygon boundaries along nearby reference lines. process() checks the layers and, for
 * each polygon layer, either copies it whole when there are no lines or calls processLayer(). That
 * method passes the settings and restrict points to the kernel, then tries the lines found around
 * each polygon part one after another, each on the result of the last accepted one. Every part
 * ends up as one feature of the paired result layer, changed or not, if there is such a layer.
 */
#include <RefineOps/PolygonEdit/DataPolygonBoundaryReplace.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/EntityBuild/PolygonBoundaryReplace.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The line share along a replaced boundary that makes a line count as
// running along it.
constexpr double kReplaceAlongLengthRatio = 0.05;

// Lets unique_ptr release geometries through the factory instead of a plain delete.
struct ReplaceGeometryRelease {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using ReplaceGeometryPtr = std::unique_ptr<Geometry, ReplaceGeometryRelease>;

// Takes over geometry: it becomes part of the copy, which insertAndRelease disposes of. The caller
// must not use or free it afterwards, even when false comes back.
bool replaceInsertOne(DataStore* layer, const Feature& source, Geometry* geometry)
{
    StoreCoreVectorT<Feature*> features;
    Feature* copy = outputCopyOf(source, layer);
    copy->SetGeometry(geometry, true);
    features.push_back(copy);
    return insertAndRelease(layer, features);
}

} // namespace

DataPolygonBoundaryReplace* DataPolygonBoundaryReplace::create()
{
    // Gives null when memory runs out, so callers have to check the result.
    return new (std::nothrow) DataPolygonBoundaryReplace();
}

void DataPolygonBoundaryReplace::destroy(DataPolygonBoundaryReplace*& op)
{
    delete op;
    op = nullptr;
}

DataPolygonBoundaryReplace::~DataPolygonBoundaryReplace() { reset(); }

void DataPolygonBoundaryReplace::addLineLayer(DataStore* store)
{
    // A null layer is ignored without an error. The loops in process() and processLayer() use the
    // entries unchecked.
    if (store != nullptr)
        m_lines.push_back(store);
}

void DataPolygonBoundaryReplace::addPolygonLayer(DataStore* store)
{
    if (store != nullptr)
        m_polygons.push_back(store);
}

void DataPolygonBoundaryReplace::addRestrictPointLayer(DataStore* store)
{
    if (store != nullptr)
        m_restrictPoints.push_back(store);
}

void DataPolygonBoundaryReplace::reset()
{
    m_lines.clear();
    m_polygons.clear();
    m_restrictPoints.clear();
    m_results.clear();
    // The kernel is made on the first processLayer() call, so an object that was never run, or ran
    // without lines, has none. The destructor comes through here too.
    if (m_kernel != nullptr)
        m_kernel->reset();
}

bool DataPolygonBoundaryReplace::process()
{
    LastError::clear();
    if (m_results.empty())
        return LastError::fail("boundary replacement", "no result layer was given");
    if (m_polygons.empty())
        return LastError::fail("boundary replacement", "no polygon layer was given");
    // Without lines nothing can change: the copy is the whole result, and
    // the parts are not written a second time.
    if (m_lines.empty()) {
        for (std::size_t i = 0; i < m_polygons.size(); ++i)
            if (!copyWholeLayer(m_polygons[i], pairedLayer(LayerPairing::clamped, i, m_polygons.size(), m_results))) {
                LastError::addContext("boundary replacement", "polygon layer " + std::to_string(i));
                return false;
            }
        return true;
    }
    // The first layer that fails ends the run; results of the layers before it are not taken back.
    for (std::size_t i = 0; i < m_polygons.size(); ++i)
        if (!processLayer(m_polygons[i], i)) {
            LastError::addContext("boundary replacement", "polygon layer " + std::to_string(i));
            return false;
        }
    return true;
}

bool DataPolygonBoundaryReplace::processLayer(DataStore* polygonLayer, std::size_t layerIndex)
{
    // The buffer tool is made anew for each polygon layer, while the kernel below is made once and
    // used again for later layers.
    KernelPtr<CartoKernel::GeometryUtilBufferNormalize> buffer = makeStandardBuffer(polygonLayer);
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::PolygonBoundaryReplace::create());
    if (buffer == nullptr || m_kernel == nullptr)
        return LastError::fail("boundary replacement", "the kernel could not be made");
    // The settings live in this object and are handed over for each polygon layer, so the kernel
    // works with their current values.
    m_kernel->setBufferEpsilon(m_bufferDistance);
    m_kernel->setLengthEpsilon(m_lengthEpsilon);
    m_kernel->setAngleEpsilon(m_angleEpsilon);
    m_kernel->setDistanceRatio(m_distanceRatio);
    m_kernel->setProcessMode(m_processMode);
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setSmoothLengthEpsilon(m_smoothLengthEpsilon);
    // The cast makes the count unsigned, so m_smoothPointCount has to be zero or more.
    m_kernel->setSmoothPointCount(static_cast<std::size_t>(m_smoothPointCount));

    for (DataStore* points : m_restrictPoints) {
        // A restrict layer of another geometry type is passed over without an error. Multipoints
        // are allowed because each feature is split into single points below.
        const Geometries::GeometryType type = points->GetFeatureSchema()->GetGeomType();
        if (type != Geometries::GeometryType_Point && type != Geometries::GeometryType_MultiPoint)
            continue;
        const bool ok = OverlayOps::readBlocks(points, nullptr, [&](int, Feature& feature) {
            Geometries::GeoVectorT<const Geometry*> singles;
            Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), singles);
            for (const Geometry* single : singles)
                if (single != nullptr && single->getGeometryType() == Geometries::GeometryType_Point)
                    m_kernel->addRestrictPoint(*static_cast<const Geometries::Point*>(single));
            return true;
        });
        if (!ok)
            return false;
    }

    DataStore* result = pairedLayer(LayerPairing::clamped, layerIndex, m_polygons.size(), m_results);
    DataOperatorFrame writes;
    for (DataStore* layer : m_results)
        writes.beginWrite(layer);
    writes.beginWrite(m_resultLine);
    return OverlayOps::readBlocks(polygonLayer, nullptr, [&](int, Feature& feature) {
        Geometries::GeoVectorT<const Geometry*> singles;
        Algorithm::GeometryUtil::getSingleGeometry(feature.GetGeometry(), singles);
        for (const Geometry* single : singles) {
            // Parts that are not polygons are dropped and reach no result layer.
            if (single == nullptr || single->getGeometryType() != Geometries::GeometryType_Polygon)
                continue;
            const auto* part = static_cast<const Geometries::Polygon*>(single);
            ReplaceGeometryPtr buffered(m_bufferDistance > 0 ? buffer->getBuffer(part, m_bufferDistance) : nullptr);
            const Geometry* searchArea = buffered != nullptr ? buffered.get() : part;
            // Holds the part as changed so far; null means that no line has been accepted yet.
            ReplaceGeometryPtr replaced;
            // The lines accepted for this part, as pairs of line layer index and FID. The index is
            // needed because two layers can use the same FID.
            std::set<std::pair<std::size_t, int>> used;
            for (std::size_t k = 0; k < m_lines.size(); ++k) {
                // The search always uses the area of the original part, so earlier replacements do
                // not alter which lines are tried.
                StoreCoreVectorT<int> ids = OverlayOps::DataOverlayStatics::spatialIntersectFilter(
                    m_lines[k], searchArea, m_areaRatio, m_lengthRatio, false);
                if (ids.empty())
                    continue;
                StoreCoreVectorT<Feature*> lineFeatures;
                m_lines[k]->GetFeature(ids, lineFeatures);
                // Turns false when an accepted line cannot be written. The loops then skip the
                // remaining lines instead of returning, so that the line features are still
                // released below.
                bool ok = true;
                for (Feature* lineFeature : lineFeatures) {
                    if (lineFeature == nullptr || !ok)
                        continue;
                    Geometries::GeoVectorT<Geometry*> lineParts;
                    Algorithm::GeometryUtil::getSingleGeometry(lineFeature->GetGeometry(), lineParts);
                    for (Geometry* linePart : lineParts) {
                        if (!ok || linePart == nullptr
                            || (linePart->getGeometryType() != Geometries::GeometryType_LineString
                                && linePart->getGeometryType() != Geometries::GeometryType_LinearRing))
                            continue;
                        m_kernel->setRefLineString(static_cast<Geometries::LineString*>(linePart));
                        // Replacements build on each other: if line A was accepted, line B is
                        // tried on the polygon A produced. If B is then rejected, A's polygon
                        // stays.
                        m_kernel->setReplacePolygon(replaced != nullptr
                                                        ? static_cast<const Geometries::Polygon*>(replaced.get())
                                                        : part);
                        m_kernel->process();
                        // The polygon still belongs to the kernel, so it has to be cloned before
                        // clear() is called. Null means this line gave no replacement.
                        if (const Geometries::Polygon* changed = m_kernel->getBoundaryReplacePolygon()) {
                            bool accept = true;
                            // In this mode a changed polygon counts only if no line outside the
                            // used ones and the current one runs along it.
                            if ((m_processMode & kModeUsedLinesOnly) != 0) {
                                // Say {0, 7} is used and {1, 3} is being tried. If the filter
                                // finds just these two along the changed polygon, it is accepted.
                                // If it also finds {0, 9}, or FID 7 in layer 1, it is rejected and
                                // the previous state stays.
                                for (std::size_t j = 0; j < m_lines.size() && accept; ++j)
                                    for (int id : OverlayOps::DataOverlayStatics::spatialIntersectFilter(
                                             m_lines[j], changed, 0, kReplaceAlongLengthRatio, false))
                                        if (!(j == k && id == lineFeature->FID()) && used.count({j, id}) == 0)
                                            accept = false;
                                if (accept) {
                                    used.insert({k, lineFeature->FID()});
                                    // Accepted lines are written in this mode only. The feature
                                    // carries the fields of the line but just the single part that
                                    // was used, not its whole geometry.
                                    if (m_resultLine != nullptr)
                                        ok = replaceInsertOne(m_resultLine, *lineFeature, linePart->clone());
                                }
                            }
                            if (accept)
                                replaced.reset(changed->clone());
                        }
                        // Clears the kernel after every trial, accepted or not, before the next
                        // line is set.
                        m_kernel->clear();
                    }
                }
                // Released before ok is checked, so the early return below leaks no line features.
                for (Feature* lineFeature : lineFeatures)
                    Feature::DestroyFeature(lineFeature);
                if (!ok)
                    return false;
            }
            // Each part is its own feature: a feature of several parts
            // never repeats its whole geometry.
            Geometry* written = replaced != nullptr ? replaced.release() : part->clone();
            if (result != nullptr && !replaceInsertOne(result, feature, written))
                return false;
            // Without a result layer nothing has taken over the geometry, so it is freed here.
            // With one, replaceInsertOne has already disposed of it, on failure too.
            if (result == nullptr)
                GeometryFactory::destoryGeometry(written);
        }
        return true;
    });
}

} // namespace RefineOps
} // namespace Vel
