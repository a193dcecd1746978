// The split-polygon merge by class value.

#include <RefineOps/SplitMerge/DataSplitPolygonMerge.h>

#include <RefineOps/Frame/DataOperatorFrame.h>
#include <RefineOps/LandUse/LandUseCodes.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/aggregate/PolygonMerge.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/LandUse/LevelTreeProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kSplitMergeSubject = "split-polygon merge";
// Layer ids of the built topology: the order the layers are added.
constexpr int kSplitLineLayerId = 0;
constexpr int kSplitPolygonLayerId = 1;

// The feature of the split-polygon layer a net polygon stands for; -1 when
// none.
int splitMergeFeatureOf(const NetPolygon* polygon)
{
    int fid = -1;
    int layer = -1;
    if (!Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, fid, layer))
        return -1;
    if (layer == kSplitPolygonLayerId)
        return fid;
    // A face whose every arc is also a split line names the line first.
    int other = -1;
    int otherLayer = -1;
    if (Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo1(polygon, fid, layer, other, otherLayer)
        && otherLayer == kSplitPolygonLayerId)
        return other;
    return -1;
}

// Decides by one point inside the face whether the face lies in the feature. Testing whether the
// two shapes touch would not do, as a neighbouring face shares the feature's border. Without a
// face, a feature or an inner point the answer is no.
bool splitMergeFaceInFeature(const NetPolygon* polygon, const Geometries::Geometry* feature)
{
    const Geometries::Polygon* face = polygon->getPolygonWithIsland();
    if (face == nullptr || feature == nullptr)
        return false;
    Geometries::Geometry* inside = GeosBridge::GeometryAlgo::getInteriorPoint(face);
    const bool in = inside != nullptr && GeosBridge::GeometryAlgo::intersects(feature, inside);
    Geometries::GeometryFactory::destoryGeometry(inside);
    return in;
}

// The working record for one polygon beside a split line. fid stays -1 while no feature is known,
// and valued is set once a class value is assigned. splitLength sums the split-line arcs around
// the polygon and is the base of the length ratio in dealMerge. The pointers refer to parts of the
// topology and are not owned.
struct SplitMergePiece {
    NetPolygon* polygon = nullptr;
    int fid = -1;
    bool valued = false;
    int value = 0;
    std::vector<TopoArc*> splitArcs;
    double splitLength = 0;
};

double splitMergeArcLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    return line != nullptr ? line->getLength() : 0.0;
}

} // namespace

// Lets the smart pointer give the object back through its class's own destroy function instead of
// a plain delete.
void DataSplitPolygonMerge::CheckRelease::operator()(OverlayOps::DataSpatialCheck* check) const
{
    OverlayOps::DataSpatialCheck::destroy(check);
}

void DataSplitPolygonMerge::TreeRelease::operator()(RefineKernel::LevelTreeProcessor* tree) const
{
    RefineKernel::LevelTreeProcessor::destroy(tree);
}

DataSplitPolygonMerge* DataSplitPolygonMerge::create()
{
    auto* op = new (std::nothrow) DataSplitPolygonMerge();
    // Both helpers must exist, as the setters use them without a test. If one is missing the
    // half-built object is deleted, so the destructor must cope with a null helper.
    if (op != nullptr && (op->m_check == nullptr || op->m_levelTree == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

void DataSplitPolygonMerge::destroy(DataSplitPolygonMerge*& op)
{
    delete op;
    op = nullptr;
}

DataSplitPolygonMerge::DataSplitPolygonMerge()
    : m_check(OverlayOps::DataSpatialCheck::create()), m_levelTree(RefineKernel::LevelTreeProcessor::create())
{
}

DataSplitPolygonMerge::~DataSplitPolygonMerge()
{
    // reset comes first because it clears the stores and the topology through m_check, which must
    // still exist then.
    reset();
    m_check.reset();
    m_levelTree.reset();
}

// These settings are held by the topology builder, not by this class, so they have to be made
// before dealMerge builds the topology.
void DataSplitPolygonMerge::setFuzzyTolerance_Source(double value) { m_check->setFuzzyTolerance(value); }
void DataSplitPolygonMerge::setIntersectionEpsilon_Source(double value) { m_check->setIntersectionEpsilon(value); }
void DataSplitPolygonMerge::setRedundancyVertexTolerance_Source(double value)
{
    m_check->setRedundancyVertexTolerance(value);
}
void DataSplitPolygonMerge::setTesselationMode(bool value) { m_check->setTesselationMode(value); }
void DataSplitPolygonMerge::setTopoProcessType(int value)
{
    // Sign-extended, as the builder's type is unsigned 64-bit.
    m_check->setTopoProcessType(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}
void DataSplitPolygonMerge::setPrecision(int value) { m_check->setPrecision(value); }

// Loads the level tree and reports the reader's own message on failure. It must run before
// setCompressLevel, which checks its argument against the depth of the loaded tree.
bool DataSplitPolygonMerge::setTreeFilePath(const char* path)
{
    if (m_levelTree == nullptr)
        m_levelTree.reset(RefineKernel::LevelTreeProcessor::create());
    m_levelTree->setTreeFilePath(path);
    if (m_levelTree->readFromXMLFile(false))
        return true;
    return LastError::fail(kSplitMergeSubject, "the tree file \"" + std::string(path != nullptr ? path : "")
                                                   + "\" could not be read: " + m_levelTree->getErrorMessage());
}

void DataSplitPolygonMerge::setCompressLevel(int level)
{
    // A level outside the tree falls back to 0. With a depth of 3, the levels 0 to 2 are kept,
    // while 3 and -1 become 0. The sign is tested before the cast, which would turn -1 into a huge
    // number.
    m_compressLevel = level >= 0 && static_cast<std::uint64_t>(level) < m_levelTree->getTreeDepth() ? level : 0;
}

void DataSplitPolygonMerge::addCodeValue(const char* code, int value)
{
    // 0 is not accepted as a class value; such entries are ignored without a message, as is a null
    // code.
    if (value == 0 || code == nullptr)
        return;
    // The first value for a code stays. A repeat is noted in the diagnostics and doesn't count
    // towards the largest value.
    if (!m_classValues.emplace(code, value).second) {
        m_diagnostics.push_back(std::string("重复！") + code + ".");
        return;
    }
    // dealMerge gives this value to polygons whose class is unknown, which places them last in the
    // merge order.
    m_largestClassValue = std::max(m_largestClassValue, value);
}

void DataSplitPolygonMerge::getCompressedAttribute(std::string& code, int level)
{
    // The code is rewritten in place. An unknown code is recorded as a diagnostic and doesn't stop
    // the merge.
    if (!compressLandUseCode(*m_levelTree, code, level))
        m_diagnostics.push_back("UnKnown Code:" + code);
}

Algorithm::Topology* DataSplitPolygonMerge::getTopology() const { return m_check->getTopology(); }

bool DataSplitPolygonMerge::buildTopology()
{
    // The topology comes from the two layers when both are given, otherwise from the topology
    // store. A single layer is not enough for the first way.
    if (m_splitLineLayer != nullptr && m_splitPolygonLayer != nullptr) {
        // The line layer must be added before the polygon layer, as the two layer id constants
        // above depend on this order.
        m_check->addOriginDataStore(m_splitLineLayer);
        m_check->addOriginDataStore(m_splitPolygonLayer);
        m_check->setMemeoryLinkFIDs(true);
        m_check->setLinkArcStyle(7);
        // Unreadable input is recorded but isn't fatal: the result depends on whether a topology
        // exists afterwards.
        if (!m_check->buildTopology(nullptr, false))
            LastError::setIfNone(kSplitMergeSubject, "some split lines or polygons could not be read");
        return getTopology() != nullptr;
    }
    if (m_topoConnection.empty())
        return LastError::fail(kSplitMergeSubject, "neither split layers nor a topology store were given");
    m_check->setImportTopoConnectionString(m_topoConnection.c_str());
    if (!m_check->importTopology() || getTopology() == nullptr) {
        LastError::setIfNone(kSplitMergeSubject, "the topology store could not be loaded");
        LastError::addContext("topology store", m_topoConnection);
        return false;
    }
    Algorithm::Topology* topology = getTopology();
    const Algorithm::TopologyParameters& built = m_check->getTopologyParameters();
    // The loaded topology gets the builder's tolerances and precision, so that later work on it
    // uses the same values.
    topology->setFuzzyTolerance(built.fuzzyTolerance);
    topology->setIntersectionEpsilon(built.intersectionEpsilon);
    topology->setRedundancyVertexTolerance(built.redundancyVertexTolerance);
    topology->setPrecision(built.precision);
    topology->setMemeoryLinkFIDs(true);
    topology->setLinkArcStyle(7);
    // Polygons that came with the store are used as they are: the topology is flagged as built and
    // its arcs as searched on both sides.
    if (topology->getNetPolygonsSize() != 0) {
        topology->setTopoBuilded(true);
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                arc->setSearchFlag(Algorithm::SearchFlag_BothDone);
    }
    topology->setSplitArcCheckDuplicate(false);
    m_check->setSplitArcCheckDuplicate(false);
    return true;
}

void DataSplitPolygonMerge::initialize()
{
    // Without a polygon layer, a field name or a matching field the maps stay empty. dealMerge
    // then values no polygon and produces no results.
    if (m_splitPolygonLayer == nullptr || m_codeFieldName.empty())
        return;
    const int field = findFieldIndex(m_splitPolygonLayer, m_codeFieldName.c_str());
    if (field < 0)
        return;
    StoreCoreVectorT<int> fids =
        m_splitPolygonLayer->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    StoreCoreVectorT<Feature*> features;
    m_splitPolygonLayer->GetFeature(fids, features);
    for (Feature* feature : features) {
        if (feature->GetGeometry() != nullptr && feature->Attributemap().find(field)) {
            char* text = StoreTools::DataStoreStream::getVariantString(feature->Attributemap().at(field));
            // The first record of a feature id wins. The geometry is stored together with its
            // code, so both maps hold the same ids; dealMerge relies on this when it calls at().
            // The geometry is cloned because the feature is destroyed at the end of this turn.
            if (text != nullptr && m_codeByFID.emplace(feature->FID(), text).second)
                m_geometryByFID.emplace(feature->FID(), feature->GetGeometry()->clone());
            // The map has made its own string from the text by now, so the buffer can be released.
            StoreTools::DataStoreStream::freeString(text);
        }
        Feature::DestroyFeature(feature);
    }
}

bool DataSplitPolygonMerge::dealMerge()
{
    // reset empties the builder's topology but keeps the object: an empty
    // one is built again.
    if ((getTopology() == nullptr || getTopology()->getTopoArcsSize() == 0) && !buildTopology())
        return false;
    initialize();
    Algorithm::Topology* topology = getTopology();

    // The polygons beside split-line arcs with polygons on both sides, in
    // creation order.
    std::map<std::uint64_t, SplitMergePiece> bySerial;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || !Algorithm::TopologyEntityBuild::hasTargetLayerID(arc, kSplitLineLayerId, false))
            continue;
        // An arc with a polygon on one side alone separates nothing that could be merged.
        if (arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr)
            continue;
        for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
            bySerial[side->getSerial()].polygon = side;
    }
    // The pointers lead into bySerial. They stay valid because a map doesn't move its entries and
    // nothing is added to it after this point.
    std::map<const NetPolygon*, SplitMergePiece*> pieceOf;
    std::vector<SplitMergePiece*> valued;
    for (auto& entry : bySerial) {
        SplitMergePiece& piece = entry.second;
        // All split-line arcs around the polygon count here, including those with nothing on their
        // far side.
        for (TopoArc* arc : piece.polygon->getTopoArcs())
            if (Algorithm::TopologyEntityBuild::hasTargetLayerID(arc, kSplitLineLayerId, false)) {
                piece.splitArcs.push_back(arc);
                piece.splitLength += splitMergeArcLength(arc);
            }
        piece.fid = splitMergeFeatureOf(piece.polygon);
        if (piece.fid < 0)
            continue;
        const auto code = m_codeByFID.find(piece.fid);
        // Without a code the polygon takes no part; it is written as it is.
        if (code == m_codeByFID.end())
            continue;
        // A face may be bounded by a feature's arcs and still lie outside it, such as a gap it
        // encloses. That face must not take the feature's code.
        if (!splitMergeFaceInFeature(piece.polygon, m_geometryByFID.at(piece.fid))) {
            piece.fid = -1;
            continue;
        }
        piece.valued = true;
        // The default for a code that the tree or the value table doesn't know. With values 3, 5
        // and 9, an unknown class gets 9.
        piece.value = m_largestClassValue;
        if (m_levelTree->isValid(code->second.c_str(), false)) {
            std::string compressed = code->second;
            getCompressedAttribute(compressed);
            const auto value = m_classValues.find(compressed);
            if (value != m_classValues.end())
                piece.value = value->second;
        }
        pieceOf.emplace(piece.polygon, &piece);
        valued.push_back(&piece);
    }
    // The lowest value chooses its partners first. A stable sort keeps polygons of equal value in
    // creation order, so the result is repeatable.
    std::stable_sort(valued.begin(), valued.end(),
                     [](const SplitMergePiece* a, const SplitMergePiece* b) { return a->value < b->value; });

    std::set<const NetPolygon*> merged;
    for (SplitMergePiece* piece : valued) {
        // A polygon already taken by an earlier one neither leads a merge nor joins a second.
        if (merged.count(piece->polygon) != 0)
            continue;
        std::vector<SplitMergePiece*> partners;
        for (TopoArc* arc : piece->splitArcs) {
            NetPolygon* other = arc->getLeftPolygon() == piece->polygon ? arc->getRightPolygon() : arc->getLeftPolygon();
            if (other == nullptr || merged.count(other) != 0)
                continue;
            const auto found = pieceOf.find(other);
            if (found == pieceOf.end())
                continue;
            SplitMergePiece* q = found->second;
            // With two or more split arcs, the shared arc must make up enough of the neighbour's
            // split length. An arc of 3 against a total of 10 gives 0.3, which fails at a limit of
            // 0.5. Arcs are judged singly, not summed per neighbour. A polygon with one split arc
            // skips this test.
            if (piece->splitArcs.size() >= 2
                && (q->splitLength <= 0 || splitMergeArcLength(arc) / q->splitLength < m_lengthRatioEpsilon))
                continue;
            // Polygons of equal value stay apart. A neighbour reached over several arcs is taken
            // once, or its shape would enter the union twice.
            if (q->value == piece->value || std::find(partners.begin(), partners.end(), q) != partners.end())
                continue;
            partners.push_back(q);
        }
        const Geometries::Polygon* own = piece->polygon->getPolygonWithIsland();
        // Without a shape it isn't marked as handled.
        if (own == nullptr)
            continue;
        Geometries::Geometry* result = nullptr;
        if (!partners.empty()) {
            Geometries::GeoVectorT<Geometries::Geometry*> parts;
            // The union works on copies, which are destroyed right after it; the faces themselves
            // belong to the topology.
            parts.push_back(own->clone());
            for (SplitMergePiece* q : partners)
                if (const Geometries::Polygon* theirs = q->polygon->getPolygonWithIsland())
                    parts.push_back(theirs->clone());
            result = CartoKernel::PolygonMerge::mergePolygons(parts);
            for (Geometries::Geometry* part : parts)
                Geometries::GeometryFactory::destoryGeometry(part);
            if (result == nullptr) {
                // The partners stay for later polygons rather than vanish.
                m_diagnostics.push_back("the union of the polygon " + std::to_string(piece->fid)
                                        + " with its partners failed: it stays alone");
                partners.clear();
            }
        }
        if (result == nullptr)
            result = own->clone();
        // The list now owns the geometry, and clearResults frees it. The id is that of the leading
        // polygon, whose attributes the output will carry.
        m_results.emplace_back(result, piece->fid);
        merged.insert(piece->polygon);
        m_handledFIDs.insert(piece->fid);
        // Partners count as handled, so the export doesn't write them a second time beside the
        // union that contains them.
        for (SplitMergePiece* q : partners) {
            merged.insert(q->polygon);
            m_handledFIDs.insert(q->fid);
        }
    }
    return true;
}

// Writes the merged shapes first and then the features that took no part, so it needs a preceding
// dealMerge. Having no results at all is an error.
bool DataSplitPolygonMerge::exportResultData()
{
    if (m_results.empty())
        return LastError::fail(kSplitMergeSubject, "there are no results to write");
    if (m_resultLayer == nullptr || m_splitPolygonLayer == nullptr)
        return LastError::fail(kSplitMergeSubject, "no result or split-polygon layer was given");
    StoreCoreVectorT<Feature*> features;
    for (const auto& result : m_results) {
        Feature* source = m_splitPolygonLayer->GetFeature(result.second);
        // A feature that can no longer be read is left out and the rest goes on.
        if (source == nullptr)
            continue;
        Feature* copy = outputCopyOf(*source, m_resultLayer);
        Feature::DestroyFeature(source);
        // A clone is handed over, so m_results keeps its own geometry for clearResults to free.
        copy->SetGeometry(result.first->clone(), true);
        features.push_back(copy);
    }
    DataOperatorFrame writes;
    writes.beginWrite(m_resultLayer);
    if (!insertAndRelease(m_resultLayer, features)) {
        LastError::addContext(kSplitMergeSubject, "result layer");
        return false;
    }
    StoreCoreVectorT<int> handled;
    for (int fid : m_handledFIDs)
        handled.push_back(fid);
    // Features not handled are copied over, so polygons without a code or a usable face aren't
    // lost from the result layer.
    if (!copyUnhandledFeatures(m_splitPolygonLayer, handled, m_resultLayer)) {
        LastError::addContext(kSplitMergeSubject, "result layer");
        return false;
    }
    m_resultLayer->ResetReading();
    return true;
}

void DataSplitPolygonMerge::clearResults()
{
    // The geometries are held as plain pointers, so they must be destroyed before the list is
    // cleared. The handled ids go with them, as both describe the same merge.
    for (auto& result : m_results)
        Geometries::GeometryFactory::destoryGeometry(result.first);
    m_results.clear();
    m_handledFIDs.clear();
}

void DataSplitPolygonMerge::reset()
{
    // The layers are merely forgotten, as this class doesn't own them.
    m_splitLineLayer = nullptr;
    m_splitPolygonLayer = nullptr;
    m_resultLayer = nullptr;
    m_largestClassValue = 0;
    m_topoConnection.clear();
    m_codeByFID.clear();
    // These are the clones made by initialize, and they have to be destroyed before the map drops
    // its pointers.
    for (auto& entry : m_geometryByFID)
        Geometries::GeometryFactory::destoryGeometry(entry.second);
    m_geometryByFID.clear();
    // Null is possible here: create deletes an object whose builder could not be made, and the
    // destructor calls this method.
    if (m_check != nullptr) {
        m_check->clearDataStores();
        m_check->clearTopology(true);
    }
    clearResults();
}

} // namespace RefineOps
} // namespace Vel
