/*
 * Thins classes of points so that each cluster keeps few members. Source layers are split into
 * classes by the text of the named fields, and classes with the same text in different layers are
 * joined. process runs the steps: classify copies the points and notes layer index and FID for
 * each, samplePositions picks from each class, searchLayerFeaId regroups the picks by feature, and
 * write reads the sources again and fills the destinations. The point copies belong to m_pointMap;
 * the class lists and the sample only borrow them, so they are freed after write.
 */
#include <CartoOps/settlement/PointSample.h>

#include "../support/FeatureBlocks.h"
#include "../common/TextHelpers.h"
#include "SettlementClusters.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreTools/DataStoreRead.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;
using StoreCore::DataStore;
using StoreCore::Feature;

namespace {

typedef Algorithm::RTree<std::size_t, double, 2, double, 8, 4> SampleTree;

void sampleInsert(SampleTree& tree, const Point& point, std::size_t id)
{
    const double at[2] = {point.getX(), point.getY()};
    tree.insertRect(at, at, id);
}

// The test is a box, not a circle: with buffer 10 a kept point 8 away in both x and y is a hit
// although it lies about 11.3 away. hits is cleared first, so the answer concerns this search
// alone.
bool sampleBoxHits(const SampleTree& tree, const Point& point, double buffer, std::vector<std::size_t>& hits)
{
    const double low[2] = {point.getX() - buffer, point.getY() - buffer};
    const double high[2] = {point.getX() + buffer, point.getY() + buffer};
    hits.clear();
    tree.searchRect(low, high, hits);
    return !hits.empty();
}

// The spread of a large cluster: its farthest pair, then the members
// balanced between the two ends whose buffer box holds no kept member.
void sampleSpread(const std::vector<const Point*>& points, const std::vector<std::size_t>& members, double buffer,
                  std::vector<std::size_t>& kept)
{
    // j and k index members, and members holds indices into points, hence the double lookup below.
    std::size_t j = 0;
    std::size_t k = 0;
    settlementFarthestPair(points, members, j, k);
    // Distances here are compared with the squared buffer, so Point::Distance must be called with
    // false throughout.
    const double squared = buffer * buffer;
    const Point& pj = *points[members[j]];
    const Point& pk = *points[members[k]];
    // When even the farthest pair is closer than the buffer, one member stands for the cluster:
    // with buffer 10 and ends 6 apart, 36 is below 100 and only members[k] is kept.
    if (Point::Distance(pj, pk, false) < squared) {
        kept.push_back(members[k]);
        return;
    }
    kept.push_back(members[j]);
    kept.push_back(members[k]);
    std::vector<std::pair<double, std::size_t>> candidates;
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (m == j || m == k)
            continue;
        const Point& pm = *points[members[m]];
        // The weight is smallest halfway between the ends. With ends at 0 and 100 on a line and
        // buffer 10, members at 50, 45 and 30 weigh 0, 1000 and 4000 (|900 - 4900|). So 50 is
        // tried first and kept, 45 falls into its box and is dropped, and 30 is kept.
        const double dj = Point::Distance(pj, pm, false);
        const double dk = Point::Distance(pk, pm, false);
        if (dj >= squared && dk >= squared)
            candidates.emplace_back(std::abs(dj - dk), m);
    }
    // Equal weights keep the members' order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    // The tree holds kept members only, and each new one is added at once, so which members stay
    // depends on the candidates' order.
    SampleTree tree;
    sampleInsert(tree, pj, members[j]);
    sampleInsert(tree, pk, members[k]);
    std::vector<std::size_t> hits;
    for (const auto& candidate : candidates) {
        const std::size_t position = members[candidate.second];
        if (sampleBoxHits(tree, *points[position], buffer, hits))
            continue;
        kept.push_back(position);
        sampleInsert(tree, *points[position], position);
    }
}

} // namespace

PointSample::~PointSample()
{
    clearPoints();
}

PointSample* PointSample::create()
{
    return new PointSample();
}

void PointSample::destroy(PointSample*& op)
{
    delete op;
    op = nullptr;
}

// Layers, field names and points of an earlier run go, while m_bufferDis and m_pointNum stay. The
// layers themselves are not freed.
void PointSample::reset()
{
    m_sources.clear();
    m_destinations.clear();
    clearPoints();
    m_fieldNames.clear();
}

void PointSample::addSrcDataStore(DataStore* store)
{
    // The place in this list is the layer index stored in LayerFid and, in write, picks the
    // destination. A dropped null takes no index.
    if (store != nullptr)
        m_sources.push_back(store);
}

void PointSample::addDstDataStore(DataStore* store)
{
    if (store != nullptr)
        m_destinations.push_back(store);
}

void PointSample::addField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_fieldNames.emplace_back(name);
}

// The keys of m_pointMap own the points, so they are destroyed before the map is emptied.
// m_classMap holds the same pointers and must be cleared with it.
void PointSample::clearPoints()
{
    for (auto& entry : m_pointMap)
        Geometries::GeometryFactory::destoryGeometry(const_cast<Point*>(entry.first));
    m_pointMap.clear();
    m_classMap.clear();
}

// Turns positions within one class into entries of out, keyed by layer and FID. Entries are
// appended to, so the chosen members of one multipoint gather under one key. Returns false only if
// an input is empty.
bool PointSample::searchLayerFeaId(PointMap& pointMap, std::vector<const Point*>& points,
                                   std::vector<std::size_t>& positions, SampleMap& out)
{
    if (pointMap.empty() || points.empty() || positions.empty())
        return false;
    for (std::size_t position : positions) {
        if (position >= points.size())
            continue;
        const auto found = pointMap.find(points[position]);
        if (found != pointMap.end())
            out[found->second].push_back(points[position]);
    }
    return true;
}

// Returns indices into points. Isolated points are all kept; a cluster of up to pointNum members
// gives the one nearest its centroid, a larger one goes to sampleSpread. With pointNum 5, a
// cluster of 3 gives one point, while a cluster of 9 can give several, spaced by the buffer.
std::vector<std::size_t> PointSample::samplePositions(const std::vector<const Point*>& points, double buffer,
                                                      std::uint64_t pointNum)
{
    std::vector<std::size_t> kept;
    if (points.size() == 1) {
        kept.push_back(0);
        return kept;
    }
    std::vector<std::vector<std::size_t>> clusters;
    std::vector<std::size_t> isolated;
    settlementClusters(points, buffer, isolated, clusters);
    kept = isolated;
    for (const std::vector<std::size_t>& members : clusters) {
        if (members.size() == 1) {
            kept.push_back(members[0]);
        } else if (members.size() <= pointNum) {
            double x = 0.0;
            double y = 0.0;
            for (std::size_t m : members) {
                x += points[m]->getX();
                y += points[m]->getY();
            }
            // For members at x 0, 10 and 2 on one line the mean is 4 and the member at 2 is taken.
            // The centroid itself won't do, because a sampled point must lead back to a feature.
            // On a tie the earlier member stays.
            const Point centroid(x / static_cast<double>(members.size()), y / static_cast<double>(members.size()));
            std::size_t best = members[0];
            double bestDistance = Point::Distance(*points[best], centroid, false);
            for (std::size_t m : members) {
                const double distance = Point::Distance(*points[m], centroid, false);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = m;
                }
            }
            kept.push_back(best);
        } else {
            sampleSpread(points, members, buffer, kept);
        }
    }
    return kept;
}

bool PointSample::classify()
{
    StoreCore::StoreCoreVectorT<const char*> names;
    for (const std::string& name : m_fieldNames)
        names.push_back(name.c_str());
    std::size_t keyless = 0;
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        DataStore* source = m_sources[i];
        if (source == nullptr || source->GetFeatureSchema() == nullptr)
            continue;
        StoreCore::StoreCoreVectorT<int> counts;
        StoreCore::StoreCoreVectorT<char*> fidTexts;
        StoreCore::StoreCoreVectorT<char*> keys = OverlayOps::DataStoreExtract::classifyField(source, names, counts, fidTexts);
        std::vector<std::string> keyTexts;
        std::vector<std::string> fidLists;
        // The two lists belong together by index. They are copied to strings so that the returned
        // texts can be freed at once; a missing text becomes an empty one.
        for (std::size_t c = 0; c < keys.size(); ++c) {
            keyTexts.emplace_back(keys[c] != nullptr ? keys[c] : "");
            fidLists.emplace_back(c < fidTexts.size() && fidTexts[c] != nullptr ? fidTexts[c] : "");
        }
        for (char* text : keys)
            OverlayOps::DataStoreExtract::freeString(text);
        for (char* text : fidTexts)
            OverlayOps::DataStoreExtract::freeString(text);
        if (keyTexts.empty())
            continue;
        StoreCore::StoreCoreVectorT<int> all = source->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        std::unordered_map<int, Feature*> byFid;
        StoreCore::StoreCoreVectorT<Feature*> features;
        source->GetFeature(all, features);
        for (Feature* feature : features)
            if (feature != nullptr)
                byFid.emplace(feature->FID(), feature);
        for (std::size_t c = 0; c < keyTexts.size(); ++c) {
            const std::vector<std::string> tokens = splitString(fidLists[c], ",");
            if (tokens.empty())
                continue;
            std::vector<const Point*> classPoints;
            for (const std::string& token : tokens) {
                const int fid = stringToInt(token);
                const auto found = byFid.find(fid);
                if (found == byFid.end() || found->second->GetGeometry() == nullptr)
                    continue;
                Geometries::GeoVectorT<const Geometries::Geometry*> parts;
                Algorithm::GeometryUtil::getSingleGeometry(
                    static_cast<const Geometries::Geometry*>(found->second->GetGeometry()), parts);
                for (const Geometries::Geometry* part : parts) {
                    if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Point)
                        continue;
                    // A copy is needed because the source features are destroyed before sampling
                    // begins. The pair of layer index and FID keeps feature 7 of one layer apart
                    // from feature 7 of another; members of a multipoint share one pair.
                    const Point* copy = Geometries::GeometryFactory::createPoint(*static_cast<const Point*>(part));
                    m_pointMap.emplace(copy, LayerFid(i, static_cast<std::size_t>(fid)));
                    classPoints.push_back(copy);
                }
            }
            if (splitString(keyTexts[c], ",").empty()) {
                keyless += classPoints.size();
                continue;
            }
            // The first layer with this key text opens the class and later layers find it again,
            // so their points are sampled together.
            std::vector<const Point*>& entry = m_classMap[keyTexts[c]];
            entry.insert(entry.end(), classPoints.begin(), classPoints.end());
        }
        for (Feature* feature : features)
            Feature::DestroyFeature(feature);
    }
    if (keyless != 0)
        StoreCore::Notes::add("point sampling: " + std::to_string(keyless)
                              + " points of classes without a key text are not written");
    return !m_classMap.empty();
}

bool PointSample::write(SampleMap& sampled)
{
    bool written = true;
    for (std::size_t i = 0; i < m_sources.size() && written; ++i) {
        DataStore* source = m_sources[i];
        // One destination takes everything. Otherwise source i goes to destination i and surplus
        // sources to the last: with three sources and two destinations, the third goes to the
        // second. The list must not be empty, as size() - 1 would wrap; process checks this.
        DataStore* destination =
            m_destinations.size() == 1 ? m_destinations[0] : m_destinations[std::min(i, m_destinations.size() - 1)];
        if (source == nullptr || destination == nullptr)
            continue;
        StoreCore::FeatureSchema* schema = destination->GetFeatureSchema();
        BulkInsert sink(destination);
        // The block lists outlive the reader that fills them.
        StoreCore::StoreCoreVectorT<int> fids;
        StoreCore::StoreCoreVectorT<Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(source);
        reader.resetReading(false);
        while (written && reader.getNextBlock(fids, features)) {
            for (Feature* feature : features) {
                // A negative FID would wrap to a huge number in the cast below.
                if (feature == nullptr || feature->FID() < 0)
                    continue;
                const auto found = sampled.find(LayerFid(i, static_cast<std::size_t>(feature->FID())));
                if (found == sampled.end())
                    continue;
                // One clone serves all sampled points of the feature and carries its attributes.
                // FID and geometry are set anew before each insertion, so three chosen members of
                // a multipoint give three features.
                std::unique_ptr<Feature, void (*)(Feature*)> copy(feature->Clone(), &Feature::DestroyFeature);
                copy->SetFeatureSchema(schema);
                for (const Point* point : found->second) {
                    copy->SetFID(-1);
                    copy->SetGeometry(Geometries::GeometryFactory::createPoint(*point), true);
                    if (!sink.insert(*copy)) {
                        written = false;
                        break;
                    }
                }
                if (!written)
                    break;
            }
        }
    }
    return written;
}

bool PointSample::process()
{
    static const char* const operation = "point sampling";
    if (m_sources.empty() || m_destinations.empty())
        return StoreCore::LastError::fail(operation, "no source or destination layer set");
    if (m_fieldNames.empty())
        return StoreCore::LastError::fail(operation, "no classifying field named");
    // classify appends to the maps, so leftovers of an earlier run are removed first.
    clearPoints();
    if (!classify()) {
        clearPoints();
        return StoreCore::LastError::fail(operation, "the source layers give no class");
    }
    SampleMap sampled;
    for (auto& entry : m_classMap) {
        std::vector<const Point*>& points = entry.second;
        std::vector<std::size_t> positions = samplePositions(points, m_bufferDis, m_pointNum);
        searchLayerFeaId(m_pointMap, points, positions, sampled);
    }
    bool done = false;
    if (sampled.empty())
        StoreCore::LastError::set(operation, "no point was sampled");
    else
        done = write(sampled);
    clearPoints();
    return done;
}

} // namespace CartoKernel
} // namespace Vel
