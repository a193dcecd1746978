/*
 * Finds input features that have no neighbour within the buffer distance, filters them by size and
 * writes them to the output layers. The steps run in a fixed order under process: preProcess
 * clones the geometries, indexes them and notes who touches whom, cacCluster joins neighbours into
 * groups and keeps the groups of one, and exportResult writes those. The steps share
 * m_geometryInfos, which owns the clones, and refer to its entries by position, so entries must
 * not be moved or removed while the neighbour and isolate lists are in use.
 */
#include <OverlayOps/relate/DataSpatialIsonate.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <unordered_map>

namespace Vel {
namespace OverlayOps {

using CartoKernel::GeometryRTree;
using CartoKernel::GeometryUtilBufferNormalize;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kIsonateSubject = "isolation filter";

void isonateDestroyNormalizer(GeometryUtilBufferNormalize* p) { GeometryUtilBufferNormalize::destroy(p); }
void isonateDestroyTree(GeometryRTree* p) { GeometryRTree::destroy(p); }

// One comparison of the test codes; an unknown code answers unknown (-1).
int isonateCompare(unsigned char method, double value, double threshold)
{
    switch (method) {
    case 0: return value < threshold ? 1 : 0;
    // The comparisons are exact, without a tolerance: a computed 0.1 + 0.2 does not equal a
    // threshold of 0.3.
    case 1: return value == threshold ? 1 : 0;
    case 2: return value > threshold ? 1 : 0;
    case 3: return value <= threshold ? 1 : 0;
    case 4: return value >= threshold ? 1 : 0;
    default: return -1;
    }
}

// The two-threshold rule: each threshold above 0 is an active test of its
// value; union mode passes on the first passing test (none active: fails),
// otherwise fails on the first failing one (none active: passes). An
// unknown code fails every test in union mode and passes it otherwise.
bool isonateRule(unsigned char method, bool unionMode, double firstValue, double firstThreshold,
    double secondValue, double secondThreshold)
{
    // For example, with method 2 (greater than), an area of 50 against 100 fails and a length of
    // 30 against 20 passes: union mode answers true, the other mode false. The order of the pair
    // does not change the answer, only how early it is found.
    const std::pair<double, double> tests[2] = {{firstValue, firstThreshold}, {secondValue, secondThreshold}};
    for (const auto& test : tests) {
        if (!(test.second > 0))
            continue;
        const int answer = isonateCompare(method, test.first, test.second);
        const bool passed = answer < 0 ? !unionMode : answer == 1;
        if (unionMode && passed)
            return true;
        if (!unionMode && !passed)
            return false;
    }
    return !unionMode;
}

// Disjoint sets over positions. A parent is never larger than its child, so the walk to the root
// must end, and the root of a group is its smallest position.
struct IsonateGroups {
    std::vector<size_t> parent;

    explicit IsonateGroups(size_t count) : parent(count)
    {
        std::iota(parent.begin(), parent.end(), size_t(0));
    }
    size_t find(size_t i)
    {
        while (parent[i] != i) {
            // Points the entry at its grandparent while walking, which shortens the path for later
            // calls without changing any root.
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void join(size_t a, size_t b)
    {
        a = find(a);
        b = find(b);
        // Hanging the larger root under the smaller keeps the order of parents: join(2, 5) gives
        // root 2, and join(5, 1) then hangs 2 under 1, so all three answer 1.
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

} // namespace

// With these defaults filterGeometry passes nothing, because union mode without an active
// threshold fails. A threshold above 0 has to be set, or union mode turned off, before a run can
// select features.
DataSpatialIsonate::DataSpatialIsonate()
    : m_bufferDistance(0.0)
    , m_filterArea(0.0)
    , m_filterLength(0.0)
    , m_filterMethod(0)
    , m_filterUnion(true)
    , m_refFilterArea(0.0)
    , m_refFilterLength(0.0)
    , m_refFilterMethod(0)
    , m_refFilterUnion(true)
    , m_fuzzyTolerance(1e-9)
    , m_intersectionEpsilon(1e-11)
    , m_redundancyVertexTolerance(1e-9)
    , m_splitMultiGeometry(false)
    , m_bufferNormalize(GeometryUtilBufferNormalize::create(), isonateDestroyNormalizer)
    , m_geometryRTree(GeometryRTree::create(), isonateDestroyTree)
{
}

DataSpatialIsonate::DataSpatialIsonate(const DataSpatialIsonate& other) : DataSpatialIsonate()
{
    *this = other;
}

// Takes the layers and settings but not the results: the clones belong to the other object, and
// its neighbour and isolate lists are positions among them. The target therefore ends up without
// results until it is run itself. The self-assignment test matters because clearIndex would
// otherwise throw away the object's own results.
DataSpatialIsonate& DataSpatialIsonate::operator=(const DataSpatialIsonate& other)
{
    if (this == &other)
        return *this;
    clearIndex();
    m_dataStores = other.m_dataStores;
    m_refDataStores = other.m_refDataStores;
    m_outputDataStores = other.m_outputDataStores;
    m_filterSelections = other.m_filterSelections;
    m_bufferDistance = other.m_bufferDistance;
    m_filterArea = other.m_filterArea;
    m_filterLength = other.m_filterLength;
    m_filterMethod = other.m_filterMethod;
    m_filterUnion = other.m_filterUnion;
    m_refFilterArea = other.m_refFilterArea;
    m_refFilterLength = other.m_refFilterLength;
    m_refFilterMethod = other.m_refFilterMethod;
    m_refFilterUnion = other.m_refFilterUnion;
    m_fuzzyTolerance = other.m_fuzzyTolerance;
    m_intersectionEpsilon = other.m_intersectionEpsilon;
    m_redundancyVertexTolerance = other.m_redundancyVertexTolerance;
    m_splitMultiGeometry = other.m_splitMultiGeometry;
    return *this;
}

// The clones are held as raw pointers, so they have to be released explicitly; reset does this
// through clearIndex.
DataSpatialIsonate::~DataSpatialIsonate() { reset(); }

DataSpatialIsonate* DataSpatialIsonate::create() { return new (std::nothrow) DataSpatialIsonate(); }

void DataSpatialIsonate::destroy(DataSpatialIsonate*& op)
{
    delete op;
    op = nullptr;
}

void DataSpatialIsonate::addDataStore(DataStore* store)
{
    if (store != nullptr)
        m_dataStores.push_back(store);
}

void DataSpatialIsonate::addRefDataStore(DataStore* store)
{
    if (store != nullptr)
        m_refDataStores.push_back(store);
}

void DataSpatialIsonate::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputDataStores.push_back(store);
}

void DataSpatialIsonate::clearIndex()
{
    // The tree holds the same pointers as m_geometryInfos, so it is emptied before the geometries
    // are destroyed. The lists of positions go too, since they would point into an empty array.
    if (m_geometryRTree)
        m_geometryRTree->clear();
    for (Indexed& indexed : m_geometryInfos)
        GeometryFactory::destoryGeometry(indexed.geometry);
    m_geometryInfos.clear();
    m_neighbourGeometries.clear();
    m_isolateGeometries.clear();
}

void DataSpatialIsonate::reset()
{
    m_dataStores.clear();
    m_refDataStores.clear();
    m_outputDataStores.clear();
    m_filterSelections.clear();
    clearIndex();
}

// Answers (layer, fid) pairs, where layer is the position among the added input layers. They come
// in reading order, because cacCluster leaves the positions sorted. The result is empty before a
// run and after reset.
std::vector<std::pair<int, int> > DataSpatialIsonate::getIsolated() const
{
    std::vector<std::pair<int, int> > out;
    for (size_t position : m_isolateGeometries)
        out.emplace_back(m_geometryInfos[position].layer, m_geometryInfos[position].fid);
    return out;
}

bool DataSpatialIsonate::process()
{
    if (m_dataStores.empty())
        return LastError::fail(kIsonateSubject, "no input layer is set");
    if (m_outputDataStores.empty())
        return LastError::fail(kIsonateSubject, "no output layer is set");
    if (m_filterSelections.refused())
        return LastError::fail(kIsonateSubject, m_filterSelections.refusal());
    if (!preProcess()) {
        LastError::addContext(kIsonateSubject);
        return false;
    }
    // The answer is not needed: false only says that no geometry was read, and exportResult then
    // has nothing to write and succeeds.
    cacCluster();
    if (!exportResult()) {
        LastError::addContext(kIsonateSubject);
        return false;
    }
    return true;
}

bool DataSpatialIsonate::preProcess()
{
    if (m_dataStores.empty())
        return false;
    for (size_t i = 0; i < m_dataStores.size(); ++i) {
        DataStore* store = m_dataStores[i];
        const int layer = static_cast<int>(i);
        const bool read = readBlocks(store, m_filterSelections.find(store), [&](int fid, Feature& feature) {
            // The geometry is cloned because it has to outlive the feature being read. List and
            // tree receive the same pointer, and buildSpatialInfo relies on that to turn a tree
            // hit back into a position.
            m_geometryInfos.push_back({feature.GetGeometry()->clone(), fid, layer});
            m_geometryRTree->insert(m_geometryInfos.back().geometry, fid, layer);
            return true;
        });
        if (!read) {
            const char* name = store->GetLayerName();
            LastError::addContext("reading input layer", name != nullptr ? name : "");
            return false;
        }
    }
    return buildSpatialInfo(m_bufferDistance);
}

bool DataSpatialIsonate::buildSpatialInfo(double distance)
{
    m_bufferNormalize->setFuzzyTolerance(m_fuzzyTolerance);
    m_bufferNormalize->setIntersectionEpsilon(m_intersectionEpsilon);
    m_bufferNormalize->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // Looks up by address, not by shape: two features with equal geometries have separate clones
    // and so keep separate positions.
    std::unordered_map<const Geometry*, size_t> positionOf;
    for (size_t i = 0; i < m_geometryInfos.size(); ++i)
        positionOf[m_geometryInfos[i].geometry] = i;
    m_neighbourGeometries.assign(m_geometryInfos.size(), std::vector<size_t>());
    GeometryRTree::GeometryList found;
    for (size_t i = 0; i < m_geometryInfos.size(); ++i) {
        const Geometry* geometry = m_geometryInfos[i].geometry;
        // A distance of 0 or less searches with the geometry itself, so only features that
        // intersect it count as neighbours. If a buffer was wanted but could not be built, the
        // neighbour list of this feature stays empty.
        Geometry* buffer = distance > 0 ? m_bufferNormalize->getBuffer(geometry, distance) : nullptr;
        const Geometry* query = distance > 0 ? buffer : geometry;
        found.clear();
        if (query != nullptr)
            m_geometryRTree->search(query, StoreCore::SpatialOperations_Intersects, found, false);
        for (Geometry* neighbour : found) {
            auto position = positionOf.find(neighbour);
            if (position != positionOf.end())
                m_neighbourGeometries[i].push_back(position->second);
        }
        // The buffer is made for this one search and freed here; the geometry itself stays with
        // m_geometryInfos.
        if (buffer != nullptr)
            GeometryFactory::destoryGeometry(buffer);
    }
    return true;
}

bool DataSpatialIsonate::cacCluster()
{
    if (m_neighbourGeometries.empty())
        return false;
    const size_t count = m_neighbourGeometries.size();
    IsonateGroups groups(count);
    std::vector<bool> grouped(count, false);
    for (size_t i = 0; i < count; ++i) {
        // A search normally finds its own geometry too, which is how a lone feature becomes a
        // group of one. With the lists {0, 1}, {1} and {2}, positions 0 and 1 form a group of two
        // and only 2 is isolated. Groups also grow through chains: if A reaches B and B reaches C,
        // all three are one group, even when A and C are far apart.
        for (size_t j : m_neighbourGeometries[i]) {
            grouped[j] = true;
            groups.join(m_neighbourGeometries[i][0], j);
        }
    }
    std::vector<size_t> sizes(count, 0);
    for (size_t i = 0; i < count; ++i)
        if (grouped[i])
            ++sizes[groups.find(i)];

    std::vector<size_t> selected(m_isolateGeometries.begin(), m_isolateGeometries.end());
    for (size_t i = 0; i < count; ++i) {
        // Positions that no search has hit are left out here, not taken as isolated.
        if (!grouped[i] || sizes[groups.find(i)] != 1)
            continue;
        const Geometry* geometry = m_geometryInfos[i].geometry;
        if (!filterGeometry(geometry))
            continue;
        // With reference layers set, one passing measure from any of them is enough; a feature for
        // which they yield no measure is dropped.
        if (!m_refDataStores.empty()) {
            bool passed = false;
            for (DataStore* reference : m_refDataStores) {
                StoreCoreVectorT<double> measures;
                DataOverlayStatics::spatialIntersectFilter3(reference, geometry, measures, 0.0, 0.0, false, true);
                for (double measure : measures)
                    passed = passed || filterRefGeometry(measure);
            }
            if (!passed)
                continue;
        }
        selected.push_back(i);
    }
    // The list began with positions selected earlier, so duplicates are removed after sorting to
    // keep a feature from being written twice.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    m_isolateGeometries = selected;
    return true;
}

bool DataSpatialIsonate::filterGeometry(const Geometry* geometry) const
{
    if (geometry == nullptr)
        return false;
    // A size is computed only if its threshold is active; the 0.0 put in otherwise is not looked
    // at, since isonateRule skips that test.
    const double area = m_filterArea > 0 ? Algorithm::GeometryAlgorithm::cacGeometryArea(geometry) : 0.0;
    const double length = m_filterLength > 0 ? Algorithm::GeometryAlgorithm::cacGeometryLength(geometry) : 0.0;
    return isonateRule(m_filterMethod, m_filterUnion, area, m_filterArea, length, m_filterLength);
}

// Holds the one measure against both thresholds. With method 4 (at least), thresholds 10 and 20
// and a measure of 15, union mode passes and the other mode fails.
bool DataSpatialIsonate::filterRefGeometry(double value) const
{
    return isonateRule(m_refFilterMethod, m_refFilterUnion, value, m_refFilterArea, value, m_refFilterLength);
}

bool DataSpatialIsonate::exportResult()
{
    if (m_dataStores.empty() || m_outputDataStores.empty())
        return LastError::fail(kIsonateSubject, "no input or output layer to write with");
    // Finding no isolated feature is a normal outcome and counts as success.
    if (m_isolateGeometries.empty())
        return true;
    DataGeometryOutput writer;
    // indexed.layer is a position in m_dataStores, so the writer must be given that same list in
    // the same order.
    writer.setSourceLayers(m_dataStores);
    writer.setResultLayers(m_outputDataStores);
    writer.setUniqueGeometryInfo(false);
    for (size_t position : m_isolateGeometries) {
        const Indexed& indexed = m_geometryInfos[position];
        writer.addGeometry(indexed.geometry, indexed.fid, indexed.layer);
    }
    if (!writer.outPutGeometry()) {
        LastError::addContext("writing the isolated features");
        return false;
    }
    return true;
}

} // namespace OverlayOps
} // namespace Vel
