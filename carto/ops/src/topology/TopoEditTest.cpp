/*
 * Checks that editing a topology in steps ends in the same result as the original build. Each
 * cycle picks arcs of the original, inserts them into an empty or cloned topology, in one test
 * after removing them there, and compares the two topologies. While m_mode is 0 the pick is
 * random. When a random cycle differs, its pick is saved, m_mode changes to a replay mode and the
 * test runs again from the saved pick; the outcome of that replay becomes the result. m_mode is a
 * member, so it stays changed for later calls.
 */
#include <CartoOps/topology/TopoEditTest.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/topology/DataStoreTopo.h>
#include <RefineKernel/TopologyVerify/TopologyIdentify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

namespace Vel {
namespace CartoKernel {

namespace {

using Algorithm::TopoArc;
using Algorithm::Topology;
using Algorithm::TopoUpdateInfo;

const char* const kEditTestSubject = "topology edit test";
// Tolerances of the original topology built from a layer.
constexpr double kEditTestFuzzyTolerance = 1e-4;
constexpr double kEditTestIntersectionEpsilon = 1e-6;
// Rebuild ratios of the updates: the first batch of test 2 never rebuilds
// the faces, the other inserts rebuild them when most arcs are new.
constexpr double kEditTestFirstBatchRatio = 99999999999.0;
constexpr double kEditTestInsertRatio = 999999.0;
// Index file lines are read up to this many characters.
constexpr size_t kEditTestLineLength = 256;

// Null becomes an empty string, so later checks need to test for empty only.
std::string editTestText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// The folder and name joined as given: the folder is a prefix.
std::string editTestLayerPath(const std::string& folder, const std::string& name)
{
    // The folder has to end in its own separator: "out/" and "arcs" give "out/arcs.shp", while
    // "out" would give "outarcs.shp".
    std::string path = folder + name + ".shp";
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string editTestSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A fresh arc on a copy of the original's line, with its id and layer id.
TopoArc* editTestNewArc(const TopoArc* original)
{
    TopoArc* arc = TopoArc::createArc(original->getLineString(), false);
    arc->setID(original->getID());
    arc->setLayerID(original->getLayerID());
    return arc;
}

// Fresh arcs for the first count selected indices that name an arc, and a
// clone of each to save.
void editTestNewArcs(const TopoEditTest::ArcList& from, const std::vector<int>& selection, size_t count,
    TopoEditTest::ArcList& inserted, TopoEditTest::ArcList& clones)
{
    // Indices may come from a file, so negative ones and those past the end are passed over. The
    // inserted arcs go to the edited topology; the clones stay with the caller, because they are
    // saved after that topology has been destroyed.
    for (size_t i = 0; i < count && i < selection.size(); ++i) {
        const int index = selection[i];
        if (index < 0 || static_cast<size_t>(index) >= from.size())
            continue;
        inserted.push_back(editTestNewArc(from[index]));
        clones.push_back(inserted.back()->clone());
    }
}

void editTestDestroyArcs(TopoEditTest::ArcList& arcs)
{
    for (TopoArc*& arc : arcs)
        TopoArc::destroyArc(arc);
    arcs.clear();
}

// An empty topology run through every build step, with the original's
// tolerances.
Topology* editTestBuiltEmpty(const Topology* original)
{
    // The caller takes over the new topology; in the tests it is endCycle that destroys it. The
    // tolerances are set before the first step that processes arcs.
    Topology* topology = Topology::createTopology();
    topology->setFuzzyTolerance(original->getFuzzyTolerance());
    topology->setIntersectionEpsilon(original->getIntersectionEpsilon());
    topology->dealArcSelfIntersection();
    topology->dealArcsIntersection();
    topology->dealRedundancyVertex();
    topology->dealNodeFitting();
    topology->dealDuplicateArcs();
    topology->dealPsudoNode();
    topology->dealLongDangleArcExtend();
    topology->dealShortDangleArc(true);
    topology->buildTopoPolygon();
    return topology;
}

// Inserts one batch and finishes it. The update info returned by the insert is handed straight to
// the post-processing of the same topology, so both calls belong together; an empty batch skips
// both.
void editTestInsert(Topology* topology, TopoEditTest::ArcList& arcs, double ratio)
{
    if (arcs.size() == 0)
        return;
    TopoUpdateInfo info = topology->updateInsertArc(arcs, true, ratio);
    topology->updateArcPostProcess(info);
}

bool editTestIdentical(Topology* original, Topology* edited)
{
    RefineKernel::TopologyIdentify identify;
    identify.setOriginalTopology(original);
    identify.setUpdateTopology(edited);
    return identify.getTopoIdentifyResult();
}

// The signature of a line: its midpoint for two points, else its second
// and second-to-last vertices.
std::vector<Geometries::Point> editTestSignature(const Geometries::LineString* line)
{
    std::vector<Geometries::Point> signature;
    const std::uint64_t count = line != nullptr ? line->getPointsCount() : 0;
    // A two-point line has no inner vertex, so (0,0), (4,2) is known by (2,1). With three points
    // both entries are the same middle vertex. A null line or one with fewer than two points gives
    // an empty signature, which matches nothing.
    if (count == 2) {
        signature.emplace_back((line->getPoint(0).getX() + line->getPoint(1).getX()) / 2,
            (line->getPoint(0).getY() + line->getPoint(1).getY()) / 2);
    } else if (count > 2) {
        signature.push_back(line->getPoint(1));
        signature.push_back(line->getPoint(count - 2));
    }
    return signature;
}

bool editTestSamePoint(const Geometries::Point& a, const Geometries::Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// Compares exactly, without a tolerance, so the coordinates must come back from the layer
// unchanged. Signatures of different size never match, which keeps two-point lines apart from
// longer ones.
bool editTestSignaturesMatch(const std::vector<Geometries::Point>& a, const std::vector<Geometries::Point>& b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i)
        same = editTestSamePoint(a[i], b[i]);
    if (same)
        return true;
    // The same line drawn in the opposite direction has its two entries swapped. A midpoint is the
    // same both ways and needs no such test.
    return a.size() == 2 && editTestSamePoint(a[0], b[1]) && editTestSamePoint(a[1], b[0]);
}

using EditTestBox = std::tuple<double, double, double, double>;

EditTestBox editTestBoxOf(const Geometries::Envelope& envelope)
{
    return EditTestBox(envelope.getMinX(), envelope.getMinY(), envelope.getMaxX(), envelope.getMaxY());
}

} // namespace

TopoEditTest::TopoEditTest() = default;

// m_check was given the layer as its source, so it goes first. The layer is released only if
// preprocess opened it; one supplied from outside is left to its owner.
TopoEditTest::~TopoEditTest()
{
    OverlayOps::DataSpatialCheck::destroy(m_check);
    if (m_ownLayer)
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_originalLayer, true);
}

TopoEditTest* TopoEditTest::create()
{
    return new TopoEditTest();
}

void TopoEditTest::destroy(TopoEditTest*& test)
{
    delete test;
    test = nullptr;
}

void TopoEditTest::addOriginalLayerFile(const char* path, const char* name)
{
    m_originalLayerPath = editTestSlashes(editTestText(path));
    m_originalLayerName = editTestText(name);
}

void TopoEditTest::setOriginalTopoLayerFile(const char* folder, const char* name)
{
    m_originalTopoFolder = editTestText(folder);
    m_originalTopoName = editTestText(name);
}

void TopoEditTest::setUpdateTopoLayerFile(const char* folder, const char* name)
{
    m_updateTopoFolder = editTestText(folder);
    m_updateTopoName = editTestText(name);
}

void TopoEditTest::setInsertArcsFile(const char* folder, const char* name)
{
    m_insertArcsFolder = editTestText(folder);
    m_insertArcsName = editTestText(name);
}

void TopoEditTest::setCurTopoIndexFalsePath(const char* path)
{
    m_indexPath = editTestSlashes(editTestText(path));
}

void TopoEditTest::setIsExportTopoLayer(bool original, bool update)
{
    m_exportOriginal = original;
    m_exportUpdate = update;
}

OverlayOps::DataSpatialCheck* TopoEditTest::preprocess()
{
    // An already present layer is used as it is and never marked as owned, so only a layer opened
    // here is released later.
    if (m_originalLayer == nullptr) {
        // Paths are UTF-8 on this system: no conversion.
        m_originalLayer = OverlayOps::DataStoreImport::importDataStore(m_originalLayerPath.c_str(),
            m_originalLayerName.c_str(), StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
        m_ownLayer = m_originalLayer != nullptr;
        if (m_originalLayer == nullptr) {
            StoreCore::LastError::setIfNone(kEditTestSubject, "the original layer " + m_originalLayerPath + " does not open");
            return nullptr;
        }
    }
    OverlayOps::DataSpatialCheck::destroy(m_check);
    m_check = OverlayOps::DataSpatialCheck::create();
    m_check->addOriginDataStore(m_originalLayer);
    m_check->setFuzzyTolerance(kEditTestFuzzyTolerance);
    m_check->setIntersectionEpsilon(kEditTestIntersectionEpsilon);
    // Features that cannot be read are noted as an error but do not end the run: the check is
    // returned and its topology is used.
    if (!m_check->buildTopology(nullptr, false))
        StoreCore::LastError::setIfNone("topology build", "some features of the original layer could not be read");
    return m_check;
}

bool TopoEditTest::testTopoEdit()
{
    // With no cycles there is nothing to compare, and this counts as success before any layer is
    // opened.
    if (m_cycles <= 0)
        return true;
    if (m_originalTopology == nullptr
        && (m_originalLayer != nullptr || (!m_originalLayerPath.empty() && !m_originalLayerName.empty()))) {
        OverlayOps::DataSpatialCheck* check = preprocess();
        m_originalTopology = check != nullptr ? check->getTopology() : nullptr;
    }
    if (m_originalTopology == nullptr)
        return StoreCore::LastError::fail(kEditTestSubject, "no original topology and no layer to build one");
    ArcList arcs;
    // Null entries are dropped, so the indices used by the tests and written to the index file are
    // positions in this shortened list and not arc ids. The arcs still belong to the original
    // topology.
    for (TopoArc* arc : m_originalTopology->getTopoArcs()) {
        if (arc != nullptr)
            arcs.push_back(arc);
    }
    IndexList indices;
    for (size_t i = 0; i < arcs.size(); ++i)
        indices.push_back(static_cast<int>(i));
    return runTest(arcs, indices);
}

// Also called by finishCycle to start the replay, with m_mode already changed. The replay cannot
// start another one, since finishCycle reports a failure when the mode is not 0, so the nesting
// ends after one level.
bool TopoEditTest::runTest(const ArcList& arcs, IndexList& indices)
{
    switch (m_type) {
    case AddAllTopoArcOnce:
        return testAddAllTopoArcOnce(arcs, indices);
    case AddAllTopoArcTwice:
        return testAddAllTopoArcTwice(arcs, indices);
    case AddRepeatedTopoArc:
        return testAddRepeatedTopoArc(arcs, indices);
    case AddAndDeleteTopoArc:
        return testAddAndDeleteTopoArc(arcs, indices);
    default:
        if (m_ownLayer) {
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(m_originalLayer, true);
            // Keeps the destructor from releasing the same layer a second time.
            m_ownLayer = false;
        }
        return StoreCore::LastError::fail(kEditTestSubject, "unknown test type " + std::to_string(m_type));
    }
}

// Returns the arc positions for one cycle in the order they are to be inserted: all of them
// shuffled in mode 0, those of the index file in mode 1, and otherwise those matched from the
// saved arcs layer.
std::vector<int> TopoEditTest::selectArcs(const ArcList& arcs)
{
    std::vector<int> selection;
    if (m_mode == 0) {
        for (size_t i = 0; i < arcs.size(); ++i)
            selection.push_back(static_cast<int>(i));
        // Fisher-Yates: every order equally likely, whatever the count.
        for (size_t i = selection.size(); i > 1; --i) {
            // The range shrinks with i. For three arcs the draws have 3 and then 2 outcomes, which
            // gives the 6 possible orders once each.
            std::uniform_int_distribution<size_t> draw(0, i - 1);
            std::swap(selection[i - 1], selection[draw(m_random)]);
        }
        return selection;
    }
    // Reached in the replay modes only, as the random mode has returned above.
    if (m_exportOriginal)
        exportTopology(m_originalTopology, m_originalTopoFolder, m_originalTopoName);
    if (m_mode == 1) {
        // A file that does not open yields an empty selection.
        std::ifstream file(m_indexPath);
        std::string line;
        while (std::getline(file, line)) {
            if (line.size() > kEditTestLineLength)
                line.resize(kEditTestLineLength);
            // atoi turns a line without a leading number into 0, which then names the first arc.
            selection.push_back(std::atoi(line.c_str()));
        }
        return selection;
    }
    return matchInsertArcs(arcs);
}

// Finds the arcs of the original that a saved arcs layer describes. The result follows the order
// of the features, which is the order saveArcs wrote them in, so a replay inserts them in the same
// sequence. Features without a match add nothing, and a layer that does not open gives an empty
// selection.
std::vector<int> TopoEditTest::matchInsertArcs(const ArcList& arcs)
{
    std::vector<int> selection;
    const std::string path = editTestLayerPath(m_insertArcsFolder, m_insertArcsName);
    StoreCore::DataStore* layer = OverlayOps::DataStoreImport::importDataStore(path.c_str(), m_insertArcsName.c_str(),
        StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, false);
    if (layer == nullptr)
        return selection;
    // Arcs by their exact envelope: a feature's candidates are the arcs
    // whose envelope equals its own.
    std::multimap<EditTestBox, int> boxes;
    for (size_t i = 0; i < arcs.size(); ++i)
        boxes.emplace(editTestBoxOf(arcs[i]->getEnvelope()), static_cast<int>(i));
    layer->ResetReading();
    while (StoreCore::Feature* feature = layer->GetNextFeature()) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        // Geometries of another type, multi-part lines included, are passed over.
        if (geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_LineString) {
            const auto* line = static_cast<const Geometries::LineString*>(geometry);
            const std::vector<Geometries::Point> signature = editTestSignature(line);
            const auto range = boxes.equal_range(editTestBoxOf(line->getEnvelope()));
            std::vector<int> candidates;
            for (auto it = range.first; it != range.second; ++it)
                candidates.push_back(it->second);
            // Several arcs can share one envelope, so the signature decides. The search starts at
            // the back, and entries with equal keys keep their insertion order, so of two equal
            // arcs the one with the higher index is taken.
            for (size_t c = candidates.size(); c-- > 0;) {
                if (editTestSignaturesMatch(editTestSignature(arcs[candidates[c]]->getLineString()), signature)) {
                    selection.push_back(candidates[c]);
                    break;
                }
            }
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true);
    return selection;
}

// Writes one index per line with no newline after the last: 4, 0, 2 becomes three lines. The whole
// selection is stored, even if the test uses only its first part, so a replay can apply the same
// ratio and get the same batch.
bool TopoEditTest::writeIndexFile(const std::vector<int>& selection) const
{
    if (m_indexPath.empty())
        return StoreCore::LastError::fail(kEditTestSubject, "no index file is set");
    // Written beside the file and renamed over it once complete.
    const std::string temporary = m_indexPath + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return StoreCore::LastError::fail(kEditTestSubject, "the index file " + m_indexPath + " cannot be written");
    bool written = true;
    for (size_t i = 0; i < selection.size(); ++i)
        written = written && std::fprintf(file, i + 1 < selection.size() ? "%d\n" : "%d", selection[i]) > 0;
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also flushes the buffer, so a full disk may show up only here.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), m_indexPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return StoreCore::LastError::fail(kEditTestSubject, "the index file " + m_indexPath + " was not written");
    }
    return true;
}

// Saves the picked arcs as a line layer with the fields of the original layer. Every arc is
// written with the attributes of one borrowed feature, as the replay looks only at geometry.
// Without a feature that has a geometry there is nothing to borrow from, and the save fails.
bool TopoEditTest::saveArcs(const ArcList& clones)
{
    if (m_originalLayer == nullptr)
        return StoreCore::LastError::fail(kEditTestSubject, "no original layer to take the arcs layer's fields from");
    const std::string path = editTestLayerPath(m_insertArcsFolder, m_insertArcsName);
    // Written under a temporary name, renamed once complete.
    const std::string stem = path.substr(0, path.size() - 4);
    // The stem is the path without its last four characters, the ".shp" that editTestLayerPath
    // appends, so the other file extensions can be added to it.
    const std::string temporaryStem = stem + "-writing";
    std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)> schema(
        m_originalLayer->GetFeatureSchema()->Clone(), &StoreCore::FeatureSchema::DestroyFeatureSchema);
    // The original layer may hold polygons or points, while arcs are lines, so the cloned schema
    // needs its own geometry type.
    schema->SetGeomType(Geometries::GeometryType_LineString);
    const std::string temporaryName = m_insertArcsName + "-writing";
    StoreCore::DataStore* layer = OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP,
        (temporaryStem + ".shp").c_str(), temporaryName.c_str(), schema.get(), m_originalLayer->GetSpatialRef(),
        m_originalLayer->GetRefFrameType(), true, false);
    if (layer == nullptr)
        return StoreCore::LastError::fail(kEditTestSubject, "the arcs layer " + path + " cannot be created");
    StoreCore::Feature* model = nullptr;
    m_originalLayer->ResetReading();
    while (StoreCore::Feature* feature = m_originalLayer->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr) {
            // Kept past the loop, so this one feature is destroyed at the end of the method and
            // not here.
            model = feature;
            break;
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    m_originalLayer->ResetReading();
    bool written = model != nullptr;
    for (size_t i = 0; i < clones.size() && written; ++i) {
        // The feature only borrows the clone's line, and the same feature object serves for each
        // insert, so its id is set back to -1 every time.
        model->SetGeometryRef(clones[i]->getLineString());
        model->SetFID(-1);
        written = layer->InsertFeature(model) >= 0;
        m_diagnostics += std::to_string(i) + " \n";
    }
    if (model != nullptr) {
        // Detaches the last borrowed line, which belongs to a clone; otherwise destroying the
        // feature could take the line with it.
        model->SetGeometryRef(nullptr);
        StoreCore::Feature::DestroyFeature(model);
    }
    layer->ResetReading();
    // The layer is released before its files are renamed, and also when an insert has failed,
    // because the call stands first in the condition.
    written = OverlayOps::DataStoreImport::releaseDataStoreAndConnection(layer, true) && written;
    if (written) {
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            const std::string from = temporaryStem + extension;
            // Parts that were not produced are skipped without an error. After a failed rename the
            // remaining parts keep their temporary names, and the save is reported as failed.
            if (std::FILE* probe = std::fopen(from.c_str(), "rb")) {
                std::fclose(probe);
                written = written && std::rename(from.c_str(), (stem + extension).c_str()) == 0;
            }
        }
    }
    if (!written)
        return StoreCore::LastError::fail(kEditTestSubject, "the arcs layer " + path + " was not written");
    return true;
}

bool TopoEditTest::exportTopology(Topology* topology, const std::string& folder, const std::string& name) const
{
    const std::string path = editTestLayerPath(folder, name);
    StoreCore::DataStore* node = nullptr;
    StoreCore::DataStore* arc = nullptr;
    StoreCore::DataStore* netPolygon = nullptr;
    StoreCore::DataStore* islandPolygon = nullptr;
    StoreCore::DataStore* simpleNode = nullptr;
    // A topology can be given without a layer; the export then uses an empty reference text and
    // the unknown reference type.
    const char* spatialRef = m_originalLayer != nullptr ? m_originalLayer->GetSpatialRef() : "";
    const StoreCore::SpatialReferenceType refType =
        m_originalLayer != nullptr ? m_originalLayer->GetRefFrameType() : StoreCore::SpatialReferenceType_Uknown;
    if (!OverlayOps::DataStoreTopo::createTopologyDataStore(path.c_str(), name.c_str(), StoreCore::DatastoreType_SHP,
            StoreCore::Encoding_ASCII, true, false, spatialRef, refType, node, arc, netPolygon, islandPolygon,
            simpleNode, false))
        return StoreCore::LastError::fail(kEditTestSubject, "the topology layers " + path + " cannot be created");
    const bool written = OverlayOps::DataStoreTopo::topologyExport(topology, node, arc, netPolygon, islandPolygon,
        simpleNode, true, false);
    bool released = true;
    for (StoreCore::DataStore* store : {node, arc, netPolygon, islandPolygon, simpleNode}) {
        StoreCore::DataStore* owned = store;
        // The release call stands before "&& released", so one failed release does not keep the
        // other stores from being released.
        released = OverlayOps::DataStoreImport::releaseDataStoreAndConnection(owned, true) && released;
    }
    if (!written || !released)
        return StoreCore::LastError::fail(kEditTestSubject, "the topology layers " + path + " were not written");
    return true;
}

// Decides what follows a comparison and takes over the clones, destroying them on each path. An
// identical cycle just logs its number. A differing random cycle saves its pick, sets replayed and
// returns the outcome of the replay; a differing replay is a failure.
bool TopoEditTest::finishCycle(int cycle, bool identical, const std::vector<int>& selection, ArcList& clones,
    const ArcList& arcs, IndexList& indices, bool& replayed)
{
    replayed = false;
    if (identical) {
        editTestDestroyArcs(clones);
        m_diagnostics += std::to_string(cycle) + " \n";
        return true;
    }
    if (m_mode != 0) {
        editTestDestroyArcs(clones);
        return StoreCore::LastError::fail(kEditTestSubject,
            "cycle " + std::to_string(cycle) + " of the replay differs from the original topology");
    }
    bool saved;
    // The index file stores positions and is read back in mode 1; the arcs layer stores geometry
    // and is matched back in mode 2. The mode has to be set before runTest below, or the rerun
    // would shuffle again.
    if (m_isFile) {
        saved = writeIndexFile(selection);
        m_mode = 1;
    } else {
        saved = saveArcs(clones);
        m_mode = 2;
    }
    // The clones have served their purpose once saved, and are freed before the replay makes its
    // own.
    editTestDestroyArcs(clones);
    replayed = true;
    if (!saved)
        return false;
    return runTest(arcs, indices);
}

// Takes ownership of edited and destroys it once compared, before any replay starts. Returns true
// when the caller's loop must stop, with the value to return in result; false means the cycle was
// identical and the next one may run.
bool TopoEditTest::endCycle(int cycle, Topology* edited, const std::vector<int>& selection, ArcList& clones,
    const ArcList& arcs, IndexList& indices, bool& result)
{
    const bool identical = editTestIdentical(m_originalTopology, edited);
    Topology::destroyTopology(edited);
    bool replayed = false;
    result = finishCycle(cycle, identical, selection, clones, arcs, indices, replayed);
    return replayed || !result;
}

// Shared by the tests that insert a single batch. Like endCycle, it takes over edited. The edited
// topology is exported only in a replay, and before endCycle, which destroys it.
bool TopoEditTest::insertAndEndCycle(int cycle, Topology* edited, const std::vector<int>& selection, size_t count,
                                    const ArcList& arcs, IndexList& indices, bool& result)
{
    ArcList inserted;
    ArcList clones;
    editTestNewArcs(arcs, selection, count, inserted, clones);
    editTestInsert(edited, inserted, kEditTestInsertRatio);
    if (m_mode != 0 && m_exportUpdate)
        exportTopology(edited, m_updateTopoFolder, m_updateTopoName);
    return endCycle(cycle, edited, selection, clones, arcs, indices, result);
}

// Inserts the whole selection in one batch into an empty topology, so the shuffled order must not
// influence the result.
bool TopoEditTest::testAddAllTopoArcOnce(const ArcList& arcs, IndexList& indices)
{
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        const std::vector<int> selection = selectArcs(arcs);
        bool result = true;
        if (insertAndEndCycle(cycle, editTestBuiltEmpty(m_originalTopology), selection, selection.size(), arcs,
                              indices, result))
            return result;
    }
    return true;
}

bool TopoEditTest::testAddAllTopoArcTwice(const ArcList& arcs, IndexList& indices)
{
    std::set<std::vector<int>> tried;
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        const std::vector<int> selection = selectArcs(arcs);
        // With 10 arcs and a ratio of 0.35 the first batch has 3, the fraction being cut off. The
        // upper bound keeps the iterators below in range when a replayed selection is shorter than
        // that.
        const size_t half = std::min(selection.size(), static_cast<size_t>(arcs.size() * m_addRatio));
        std::vector<int> firstBatch(selection.begin(), selection.begin() + static_cast<std::ptrdiff_t>(half));
        std::sort(firstBatch.begin(), firstBatch.end());
        // The batch was sorted first, so {3,1} and {1,3} count as the same split and are tried
        // once. A skipped cycle still counts towards m_cycles. The test applies to replays too,
        // where an unchanged selection therefore runs only once.
        if (!tried.insert(firstBatch).second)
            continue;
        Topology* edited = editTestBuiltEmpty(m_originalTopology);
        ArcList first;
        ArcList rest;
        ArcList clones;
        editTestNewArcs(arcs, selection, half, first, clones);
        const std::vector<int> later(selection.begin() + static_cast<std::ptrdiff_t>(half), selection.end());
        // Clones of the second batch are appended to those of the first, so a saved layer keeps
        // the order of both and can be split again at the same place.
        editTestNewArcs(arcs, later, later.size(), rest, clones);
        editTestInsert(edited, first, kEditTestFirstBatchRatio);
        if (m_mode != 0 && m_exportUpdate)
            exportTopology(edited, m_updateTopoFolder, m_updateTopoName);
        editTestInsert(edited, rest, kEditTestInsertRatio);
        // A separate name keeps the state after the first batch from being overwritten by the
        // final one.
        if (m_mode != 0 && m_exportUpdate)
            exportTopology(edited, m_updateTopoFolder, m_updateTopoName + "final");
        bool result = true;
        if (endCycle(cycle, edited, selection, clones, arcs, indices, result))
            return result;
    }
    return true;
}

// Inserts arcs that the topology already has into a clone of the original; the duplicates must
// leave it identical.
bool TopoEditTest::testAddRepeatedTopoArc(const ArcList& arcs, IndexList& indices)
{
    std::set<std::vector<int>> tried;
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        const std::vector<int> selection = selectArcs(arcs);
        // Compares the full order, not just the set of arcs, so only an exact repeat of a shuffle
        // is skipped. Replays use the same selection each cycle and are meant to pass, hence the
        // test for mode 0.
        if (m_mode == 0 && !tried.insert(selection).second)
            continue;
        // A saved arcs layer holds just the arcs that were inserted, so all of them are used. An
        // index file holds the full selection, and the ratio cuts it down again.
        const size_t count = m_mode == 2
            ? selection.size()
            : std::min(selection.size(), static_cast<size_t>(arcs.size() * m_addRatio));
        bool result = true;
        if (insertAndEndCycle(cycle, m_originalTopology->clone(), selection, count, arcs, indices, result))
            return result;
    }
    return true;
}

// Removes a share of the arcs from a clone of the original and inserts fresh copies of them, after
// which the clone must equal the original again.
bool TopoEditTest::testAddAndDeleteTopoArc(const ArcList& arcs, IndexList& indices)
{
    std::set<std::vector<int>> tried;
    for (int cycle = 0; cycle < m_cycles; ++cycle) {
        const std::vector<int> selection = selectArcs(arcs);
        if (m_mode == 0 && !tried.insert(selection).second)
            continue;
        // Written before the edit begins, so the selection is on disk even if the edit never
        // returns. A failed write ends the test.
        if (!m_indexPath.empty() && !writeIndexFile(selection))
            return false;
        Topology* edited = m_originalTopology->clone();
        ArcList cloneArcs;
        // Nulls are dropped just as in testTopoEdit, so a selected index names the same arc here
        // as long as the clone keeps the order of the arcs.
        for (TopoArc* arc : edited->getTopoArcs()) {
            if (arc != nullptr)
                cloneArcs.push_back(arc);
        }
        const size_t count = std::min(selection.size(), static_cast<size_t>(arcs.size() * m_removeRatio));
        ArcList removed;
        ArcList inserted;
        ArcList clones;
        for (size_t i = 0; i < count; ++i) {
            const int index = selection[i];
            if (index < 0 || static_cast<size_t>(index) >= cloneArcs.size())
                continue;
            removed.push_back(cloneArcs[index]);
            // The copy takes its line, id and layer id from the arc while that arc is still part
            // of the topology, so it has to be made before the removal below.
            inserted.push_back(editTestNewArc(cloneArcs[index]));
            clones.push_back(inserted.back()->clone());
        }
        if (removed.size() > 0) {
            // The pointers in removed are not used after this call; the insert further down works
            // with the fresh copies.
            TopoUpdateInfo info = edited->updateRemoveArc(removed, true);
            edited->updateArcPostProcess(info);
        }
        if (m_mode != 0 && m_exportUpdate)
            exportTopology(edited, m_updateTopoFolder, m_updateTopoName);
        editTestInsert(edited, inserted, kEditTestInsertRatio);
        if (m_mode != 0 && m_exportUpdate)
            exportTopology(edited, m_updateTopoFolder, m_updateTopoName + "final");
        bool result = true;
        if (endCycle(cycle, edited, selection, clones, arcs, indices, result))
            return result;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
