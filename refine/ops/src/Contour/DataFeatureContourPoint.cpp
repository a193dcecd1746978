/*
 * Picks out the contours on which a feature-point finder reports points and writes those contours
 * whole to an output layer. process() checks the inputs, hands the tolerances to the finder and
 * runs the source layers one by one through processLayer(). That method turns a layer into flat
 * lists of points, heights and FIDs, lets the finder work on them and copies the features whose
 * FIDs come back. The finder is shared by all layers, so it is reset after each one.
 */
#include <RefineOps/Contour/DataFeatureContourPoint.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Point.h>
#include <OverlayOps/operator/OperatorFrame.h>
#include <RefineKernel/PointAnalysis/FeatureContourPoint.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <new>
#include <set>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

DataFeatureContourPoint* DataFeatureContourPoint::create()
{
    return new (std::nothrow) DataFeatureContourPoint();
}

void DataFeatureContourPoint::destroy(DataFeatureContourPoint*& op)
{
    delete op;
    op = nullptr;
}

DataFeatureContourPoint::DataFeatureContourPoint() : m_finder(RefineKernel::FeatureContourPoint::create()) {}

DataFeatureContourPoint::~DataFeatureContourPoint() = default;

// The layer lists are emptied without deleting the stores. The height field name and the
// tolerances stay as set.
void DataFeatureContourPoint::reset()
{
    m_sources.clear();
    m_outputs.clear();
    if (m_finder != nullptr)
        m_finder->reset();
}

void DataFeatureContourPoint::addSourceDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataFeatureContourPoint::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

bool DataFeatureContourPoint::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("contour feature points", "no contour layer was given");
    if (m_outputs.empty())
        return LastError::fail("contour feature points", "no output layer was given");
    if (m_heightField.empty())
        return LastError::fail("contour feature points", "no height field was given");
    if (m_finder == nullptr)
        return LastError::fail("contour feature points", "the feature-point finder could not be made");
    // Passed on at every run, so values changed since the last run take effect.
    m_finder->setRedundancyVertexEpsilon(m_redundancyVertexEpsilon);
    m_finder->setExtremalDeltaDis(m_extremalDeltaDis);
    m_finder->setExtremalDeltaHeight(m_extremalDeltaHeight);
    bool anyWithField = false;
    bool ok = true;
    for (std::size_t i = 0; i < m_sources.size() && ok; ++i) {
        // A layer without the height field is passed over, not treated as an error, unless no
        // layer has it.
        const int field = findFieldIndex(m_sources[i], m_heightField.c_str());
        if (field < 0)
            continue;
        anyWithField = true;
        // Paired by the place in the full source list, so a skipped layer does not shift the
        // outputs of those after it.
        DataStore* output = pairedLayer(LayerPairing::clamped, i, m_sources.size(), m_outputs);
        ok = processLayer(m_sources[i], field, output);
        if (!ok)
            LastError::addContext("contour feature points of source layer", std::to_string(i));
        // FIDs tell contours apart only within one layer, so nothing may remain in the finder for
        // the next.
        m_finder->reset();
    }
    // Reached after a failed layer too, so that writing is closed on both paths.
    m_writes.endWrites();
    if (ok && !anyWithField)
        return LastError::fail("contour feature points",
                               "no source layer has the height field \"" + m_heightField + "\"");
    return ok;
}

bool DataFeatureContourPoint::processLayer(DataStore* source, int heightField, DataStore* output)
{
    // The three lists run in parallel: entry k of each describes the same vertex. A contour with
    // FID 7, height 50 and three vertices adds three entries, each with 50 and 7.
    Geometries::GeoVectorT<Geometries::Point> points;
    Geometries::GeoVectorT<double> heights;
    Geometries::GeoVectorT<unsigned long long> ids;
    const bool read = OverlayOps::readBlocks(source, nullptr, [&](int fid, Feature& feature) {
        // A negative FID would turn into a huge number in the unsigned id list below.
        if (fid < 0)
            return true;
        double height = 0;
        if (heightField >= 0 && feature.Attributemap().find(heightField)) {
            char* text = StoreTools::DataStoreStream::getVariantString(feature.Attributemap().at(heightField));
            // The number at the start of the text counts, so "12.5 m" gives 12.5. Text without a
            // leading number gives 0, as does a missing value.
            height = text != nullptr ? std::strtod(text, nullptr) : 0;
            StoreTools::DataStoreStream::freeString(text);
        }
        Geometries::GeoVectorT<const Geometries::Point*> vertices;
        Algorithm::GeometryUtil::getPoint(feature.GetGeometry(), vertices, false);
        for (const Geometries::Point* vertex : vertices) {
            points.push_back(*vertex);
            heights.push_back(height);
            ids.push_back(static_cast<unsigned long long>(fid));
        }
        return true;
    });
    if (!read)
        return false;
    if (points.empty())
        return true;
    m_finder->addPoints(points, heights, ids);
    m_finder->process();
    Geometries::GeoVectorT<Geometries::Point> found;
    Geometries::GeoVectorT<double> foundHeights;
    Geometries::GeoVectorT<unsigned long long> foundIds;
    // Just the ids are used from here on: the output is the contours, not the points found on
    // them.
    m_finder->getFeaturePoints(found, foundHeights, foundIds);
    // A contour with several feature points is written once.
    std::set<unsigned long long> seen;
    StoreCoreVectorT<int> fids;
    // The order of first appearance is kept, so ids 7, 3, 7 fetch features 7 and 3.
    for (unsigned long long id : foundIds)
        if (seen.insert(id).second)
            fids.push_back(static_cast<int>(id));
    if (fids.empty() || output == nullptr)
        return true;
    StoreCoreVectorT<Feature*> fetched;
    source->GetFeature(fids, fetched);
    StoreCoreVectorT<Feature*> copies;
    for (Feature* feature : fetched) {
        if (feature != nullptr && feature->GetGeometry() != nullptr) {
            Feature* copy = outputCopyOf(*feature, output);
            // The geometry is cloned because the fetched feature is destroyed a few lines below.
            copy->SetGeometry(feature->GetGeometry()->clone(), true);
            copies.push_back(copy);
        }
        Feature::DestroyFeature(feature);
    }
    m_writes.beginWrite(output);
    return insertAndRelease(output, copies);
}

} // namespace RefineOps
} // namespace Vel
