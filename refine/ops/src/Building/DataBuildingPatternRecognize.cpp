/*
 * Finds buildings that stand in grids or in straight rows and writes copies of them, with pattern
 * class and pattern number, to the first output layer. process indexes the sources, prepares the
 * two result fields and then hands sets of polygons to recognise, which loads the kernel and
 * passes its findings to writeMember. With district layers each district area forms one set, and
 * the buildings left over are grouped by distance in processNoDistrict; without districts that
 * pass takes them all. Layer numbers are positions in m_sources throughout, and the two pattern
 * counters run on over the whole call.
 */
#include <RefineOps/Building/DataBuildingPatternRecognize.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

const char* const kPatternSubject = "building pattern recognition";
// These values are written to the classify field of the output, so changing them changes the data
// that readers of the layer get.
const int kPatternCollinear = 1;
const int kPatternGrid = 2;

} // namespace

DataBuildingPatternRecognize::DataBuildingPatternRecognize()
    : m_kernel(RefineKernel::BuildingPatternRecognize::create()), m_index(OverlayOps::DataGeometryRtree::create())
{
}

// Kernel and index may be null after construction; they are tested once here, and the unique_ptr
// frees the half-made object in that case.
DataBuildingPatternRecognize* DataBuildingPatternRecognize::create()
{
    std::unique_ptr<DataBuildingPatternRecognize> made(new (std::nothrow) DataBuildingPatternRecognize());
    if (made == nullptr || made->m_kernel == nullptr || made->m_index == nullptr)
        return nullptr;
    return made.release();
}

void DataBuildingPatternRecognize::destroy(DataBuildingPatternRecognize*& recognize)
{
    delete recognize;
    recognize = nullptr;
}

// The place in this list becomes the layer number in the index, in the FID lists and in m_handled.
// A null store takes no place.
void DataBuildingPatternRecognize::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataBuildingPatternRecognize::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataBuildingPatternRecognize::addDistrictLayer(DataStore* store)
{
    if (store != nullptr)
        m_districts.push_back(store);
}

// The width is kept twice: the kernel uses its own copy, and processNoDistrict needs the member as
// the search distance for its groups.
void DataBuildingPatternRecognize::setMaxBufferWidth(double value)
{
    m_maxBufferWidth = value;
    m_kernel->setMaxBufferWidth(value);
}

// Field names and m_maxBufferWidth are not touched here, only the layers and the working state.
void DataBuildingPatternRecognize::reset()
{
    m_sources.clear();
    m_outputs.clear();
    m_districts.clear();
    m_kernel->reset();
    m_index->reset();
    m_handled.clear();
}

bool DataBuildingPatternRecognize::preProcess()
{
    if (m_sources.empty())
        return LastError::fail(kPatternSubject, "no source layer was given");
    m_index->reset();
    m_index->setSourceLayers(m_sources);
    m_index->setMemeoryEntityInfo(true);
    // Parts of a multi-geometry enter the tree singly, so several entries can share one layer and
    // FID. The options have to be set before the tree is built below.
    m_index->setMultiGeoToSingle(true);
    m_index->setRecordFeature(true);
    m_index->buildGeometryRtree();
    return m_index->getGeometryRtree() != nullptr;
}

// Finds the output field or makes it, and notes index and type for writeMember. An empty name is
// no error: the field goes back to its default state, so nothing is carried over from an earlier
// run.
bool DataBuildingPatternRecognize::prepareField(const std::string& name, int width, ResultField& field)
{
    field = ResultField();
    if (name.empty())
        return true;
    // A reference to the list entry, so that m_outputs follows if the schema change puts another
    // store pointer in its place.
    DataStore*& output = m_outputs[0];
    field.index = findFieldIndex(output, name.c_str());
    if (field.index < 0) {
        if (!StoreTools::DataStoreSchemaModify::dataInsertField(output, name.c_str(), width))
            return LastError::fail("output layer", LastError::has() ? LastError::text()
                                                                    : "the field \"" + name + "\" cannot be made");
        // The index is looked up again because the new field was not in the schema at the first
        // search.
        field.index = findFieldIndex(output, name.c_str());
        field.type = StoreCore::DataType_String;
    } else if (const StoreCore::Field* existing = output->GetFeatureSchema()->GetField(field.index)) {
        // An existing field keeps its own type, and writeMember converts the number to it: the
        // class 2 becomes the text "2" or the number 2.
        field.type = existing->Datatype();
    }
    return field.index >= 0 || LastError::fail("output layer", "the field \"" + name + "\" cannot be found");
}

// Copies one pattern member to the output. A member that can't be traced back to its source
// feature is skipped with true; false means that the copy or the insert failed and ends the run.
bool DataBuildingPatternRecognize::writeMember(std::uint64_t member, int patternClass, std::size_t number)
{
    int layer = -1;
    int fid = -1;
    // Layer and FID come back from what recognise filed with addPolygonInfo under the same polygon
    // number.
    if (!m_kernel->getPolygonInfo(member, layer, fid))
        return true;
    const StoreCore::Feature* source = m_index->search(fid, layer);
    if (source == nullptr)
        return true;
    DataStore* output = m_outputs[0];
    // Values by field name: the output's schema need not be the source's.
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(outputCopyOf(*source, output),
                                                                          StoreCore::Feature::DestroyFeature);
    // The geometry comes from the source feature and not from the polygon given to the kernel, so
    // a multi-geometry is copied whole.
    Geometry* geometry = source->GetGeometry() != nullptr ? source->GetGeometry()->clone() : nullptr;
    if (copy == nullptr || geometry == nullptr)
        return LastError::fail(kPatternSubject, "no memory for a pattern member");
    copy->SetGeometry(geometry, true);
    // Class and number are written as decimal texts in the field's type.
    if (m_classify.index >= 0)
        copy->AddAttribute(m_classify.index, StoreTools::DataStoreStream::getVariantValue(
                                                 m_classify.type, std::to_string(patternClass).c_str()));
    if (m_identify.index >= 0)
        copy->AddAttribute(m_identify.index, StoreTools::DataStoreStream::getVariantValue(
                                                 m_identify.type, std::to_string(number).c_str()));
    // The copy stays owned by the unique_ptr and is destroyed on return, whether or not the store
    // took it.
    if (output->InsertFeature(copy.get()) < 0)
        return LastError::fail("output layer", LastError::has() ? LastError::text()
                                                                : std::string("a pattern member was refused"));
    return true;
}

// Runs the kernel on one set of polygons and writes first its grids, then its rows. The counters
// belong to the caller and go up across sets. Grids and rows count separately, both from 0, so a
// pattern is identified by class and number together: grid 0 and row 0 can both exist.
bool DataBuildingPatternRecognize::recognise(const CartoKernel::GeometryRTree::GeometryList& parts,
                                             std::size_t& gridNumber, std::size_t& collinearNumber,
                                             bool recordHandled)
{
    CartoKernel::GeometryRTree* tree = m_index->getGeometryRtree();
    // Clears the polygons of the previous set; they would otherwise take part in this one.
    m_kernel->reset();
    for (Geometry* part : parts) {
        // The static_cast below relies on this type test.
        if (part == nullptr || part->getGeometryType() != Geometries::GeometryType_Polygon)
            continue;
        int fid = -1;
        int layer = -1;
        if (!tree->search(part, fid, layer))
            continue;
        const std::uint64_t index = m_kernel->addSrsPolygon(static_cast<Geometries::Polygon*>(part), false);
        m_kernel->addPolygonInfo(index, layer, fid);
        // Noted before the kernel runs, so a building counts as handled even if it turns out to
        // belong to no pattern.
        if (recordHandled)
            m_handled[layer].insert(fid);
    }
    m_kernel->process();
    for (std::uint64_t g = 0; g < m_kernel->getGridCount(); ++g) {
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> rows;
        if (!m_kernel->getGridInfo(g, rows))
            continue;
        // A member stands in a row and a column of its grid: written once.
        std::set<std::uint64_t> written;
        for (const auto& row : rows)
            for (std::uint64_t member : row)
                if (written.insert(member).second && !writeMember(member, kPatternGrid, gridNumber))
                    return false;
        ++gridNumber;
    }
    for (std::uint64_t c = 0; c < m_kernel->getCollinearCount(); ++c) {
        Algorithm::AlgorithmVectorT<std::uint64_t> members;
        // A row without information is passed over before the counter moves, so it leaves no gap
        // in the numbers.
        if (!m_kernel->getCollinearInfo(c, members))
            continue;
        for (std::uint64_t member : members)
            if (!writeMember(member, kPatternCollinear, collinearNumber))
                return false;
        ++collinearNumber;
    }
    return true;
}

// Groups buildings by distance and recognises each group. With all set, everything found in the
// extent is a candidate and the FID lists matter only by their count; otherwise just the listed
// FIDs take part. The lists must match the sources one to one, since the position of a list is its
// layer number.
bool DataBuildingPatternRecognize::processNoDistrict(const StoreList& sources,
                                                     const std::vector<StoreCoreVectorT<int>>& fids, bool all,
                                                     std::size_t& gridNumber, std::size_t& collinearNumber)
{
    // Nothing to recognise is no failure of the run.
    if (sources.empty() || fids.size() != sources.size())
        return true;
    Geometries::Envelope extent;
    bool any = false;
    for (DataStore* store : sources) {
        if (store == nullptr)
            continue;
        const Geometries::Envelope box = store->GetExtent(false);
        if (!box.isValid())
            continue;
        // The first valid box is taken as it is and later ones widen it, so the result never
        // depends on what a default envelope holds.
        if (any)
            extent.expandToInclude(box);
        else
            extent = box;
        any = true;
    }
    CartoKernel::GeometryRTree* tree = m_index->getGeometryRtree();
    CartoKernel::GeometryRTree::GeometryList found;
    if (!any || !tree->search(extent, found))
        return true;
    CartoKernel::GeometryRTree::GeometryList candidates;
    if (all) {
        candidates = found;
    } else {
        // Candidates in the order of the FID lists, all parts of a feature.
        std::map<std::pair<int, int>, std::vector<Geometry*>> partsOf;
        for (Geometry* part : found) {
            int fid = -1;
            int layer = -1;
            if (tree->search(part, fid, layer))
                partsOf[std::make_pair(layer, fid)].push_back(part);
        }
        // With the list 7, 3, 7 for a layer and two parts for feature 7, the candidates are both
        // parts of 7 and then those of 3; the second 7 finds nothing any more.
        for (std::size_t layer = 0; layer < fids.size(); ++layer)
            for (int fid : fids[layer]) {
                const auto parts = partsOf.find(std::make_pair(static_cast<int>(layer), fid));
                if (parts == partsOf.end())
                    continue;
                for (Geometry* part : parts->second)
                    candidates.push_back(part);
                // A FID listed twice joins once.
                partsOf.erase(parts);
            }
    }
    if (candidates.empty())
        return true;
    CartoKernel::GeometryRTree::GroupList groups;
    CartoKernel::GeometryRTree::GeometryList items;
    CartoKernel::GeometryRTree::GroupList neighbours;
    // Buildings are gathered into groups by m_maxBufferWidth, the same distance that the kernel
    // got. Only the groups are used afterwards.
    tree->searchOverlayGroup(candidates, groups, m_maxBufferWidth, items, neighbours, 0);
    for (const CartoKernel::GeometryRTree::GeometryList& group : groups)
        if (!recognise(group, gridNumber, collinearNumber, false))
            return false;
    return true;
}

// Checks the input, indexes the sources, prepares the output and then runs the districts followed
// by the rest. The first member that can't be written stops the run with false; members inserted
// before that have already gone to the output.
bool DataBuildingPatternRecognize::process()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail(kPatternSubject, "no source layer was given");
    if (m_outputs.empty())
        return LastError::fail(kPatternSubject, "no output layer was given");
    if (!preProcess())
        return LastError::fail(kPatternSubject, LastError::has() ? LastError::text()
                                                                 : std::string("the buildings cannot be indexed"));
    m_handled.clear();
    if (!prepareField(m_classifyField, 16, m_classify) || !prepareField(m_identifyField, 32, m_identify))
        return false;
    // Writing begins after both fields are prepared, as that may change the output's schema or its
    // pointer. The frame object lives to the end of the function and so spans all passes.
    DataOperatorFrame writing;
    writing.beginWrite(m_outputs[0]);

    std::size_t gridNumber = 0;
    std::size_t collinearNumber = 0;
    std::vector<StoreCoreVectorT<int>> fids;
    // No condition and no area: this takes the FIDs of the whole layer.
    for (DataStore* store : m_sources)
        fids.push_back(store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects));
    if (m_districts.empty())
        return processNoDistrict(m_sources, fids, true, gridNumber, collinearNumber);

    CartoKernel::GeometryRTree* tree = m_index->getGeometryRtree();
    // m_handled is filled in this loop but read only after it, so a building touching two
    // districts is examined in both.
    for (DataStore* district : m_districts) {
        StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(district);
        reader.resetReading(false);
        StoreCoreVectorT<int> ids;
        while (reader.getNextBlock(ids, features))
            for (StoreCore::Feature* feature : features) {
                const Geometry* area = feature != nullptr ? feature->GetGeometry() : nullptr;
                if (area == nullptr)
                    continue;
                CartoKernel::GeometryRTree::GeometryList parts;
                tree->search(area, StoreCore::SpatialOperations_Intersects, parts, true);
                // The district's hits go to the kernel as one set, without the grouping by
                // distance used in the last pass.
                if (!parts.empty() && !recognise(parts, gridNumber, collinearNumber, true))
                    return false;
            }
    }
    // The last pass takes only the buildings no district handed over.
    for (std::size_t layer = 0; layer < fids.size(); ++layer) {
        const auto handled = m_handled.find(static_cast<int>(layer));
        if (handled == m_handled.end())
            continue;
        StoreCoreVectorT<int> rest;
        for (int fid : fids[layer])
            if (handled->second.count(fid) == 0)
                rest.push_back(fid);
        fids[layer] = rest;
    }
    // False for all makes the shortened lists count; with true the handled buildings would be
    // found again by the extent.
    return processNoDistrict(m_sources, fids, false, gridNumber, collinearNumber);
}

} // namespace RefineOps
} // namespace Vel
