/*
 * Turns two-member multi lines into separate up and down line layers, or pairs two line layers
 * into multi lines. process() picks the direction from m_processMode, and both directions match
 * their layers by position. Source layers are read block by block, and the copies made from a
 * block go through a DoubleLineBatch that inserts them together and then frees them. The first
 * failed insertion ends the run with false; blocks inserted before it are not taken back.
 */
#include <CartoOps/roadfeature/DataDoubleLineToSingle.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::MultiLineString;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

constexpr const char* kDoubleLineSplit = "double line split";
constexpr const char* kDoubleLineMerge = "double line merge";

// Features waiting for one list insertion; released whatever happens.
class DoubleLineBatch {
public:
    // The store may be null for a side that is not written; add() must then not be called.
    explicit DoubleLineBatch(DataStore* store) : m_store(store) {}
    ~DoubleLineBatch() { release(); }
    // A copied batch would destroy the same features a second time.
    DoubleLineBatch(const DoubleLineBatch&) = delete;
    DoubleLineBatch& operator=(const DoubleLineBatch&) = delete;

    // A copy of the source under the store's schema with a new FID and the
    // geometry, taken over.
    void add(const Feature& source, Geometries::Geometry* geometry)
    {
        // Cloning without the geometry avoids duplicating a line that is replaced at once.
        Feature* copy = source.CloneWithoutGeometry();
        copy->SetFeatureSchema(m_store->GetFeatureSchema());
        // The copy must not keep the source's FID in the target store.
        copy->SetFID(-1);
        copy->SetGeometry(geometry, true);
        m_features.push_back(copy);
    }

    // Succeeds without touching the store when nothing is waiting, so a block without suitable
    // lines is no error.
    bool flush(const char* step)
    {
        if (m_features.empty())
            return true;
        const bool inserted = m_store->InsertFeature(m_features);
        m_store->ResetReading();
        // The features are freed whether or not the insertion worked, so a failed block is not
        // offered again.
        release();
        // Keeps a message that is already set and supplies a general one only where there is none.
        if (!inserted)
            LastError::setIfNone(m_store->GetLayerName(), std::string(step) + ": the features were not inserted");
        return inserted;
    }

private:
    void release()
    {
        for (Feature* feature : m_features)
            Feature::DestroyFeature(feature);
        // Clearing the list lets the destructor call this again after flush() without freeing
        // anything twice.
        m_features.clear();
    }

    DataStore* m_store;
    StoreCoreVectorT<Feature*> m_features;
};

// Every feature of the store, block by block, until visit answers false.
template <class Visit>
bool doubleLineVisitBlocks(DataStore* store, Visit visit)
{
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(store);
    reader.resetReading(false);
    StoreCoreVectorT<int> fids;
    // The same two vectors are filled again for each block, so a visitor must clone whatever it
    // wants to keep beyond its call.
    StoreCoreVectorT<Feature*> features;
    while (reader.getNextBlock(fids, features))
        if (!visit(features))
            return false;
    return true;
}

} // namespace

DataDoubleLineToSingle* DataDoubleLineToSingle::create()
{
    return new (std::nothrow) DataDoubleLineToSingle();
}

void DataDoubleLineToSingle::destroy(DataDoubleLineToSingle*& op)
{
    delete op;
    op = nullptr;
}

void DataDoubleLineToSingle::addLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_lineStores.push_back(store);
}

void DataDoubleLineToSingle::addUpDataStore(DataStore* store)
{
    if (store != nullptr)
        m_upStores.push_back(store);
}

void DataDoubleLineToSingle::addDownDataStore(DataStore* store)
{
    if (store != nullptr)
        m_downStores.push_back(store);
}

void DataDoubleLineToSingle::addOtherLineDataStore(DataStore* store)
{
    if (store != nullptr)
        m_otherLineStores.push_back(store);
}

void DataDoubleLineToSingle::addMergeDataStore(DataStore* store)
{
    if (store != nullptr)
        m_mergeStores.push_back(store);
}

// Only the layer lists are emptied; m_processMode stays as it was.
void DataDoubleLineToSingle::reset()
{
    m_lineStores.clear();
    m_upStores.clear();
    m_downStores.clear();
    m_otherLineStores.clear();
    m_mergeStores.clear();
}

// The merge bit takes precedence: with it set, the swap and write bits have no effect.
bool DataDoubleLineToSingle::process()
{
    return (m_processMode & kMergeMode) != 0 ? mergeLines() : splitLines();
}

// Either side may be left out, but a side that is given must match the line layers in number.
// Three line layers with no up and three down layers are accepted; with two up layers they are
// refused.
bool DataDoubleLineToSingle::splitLines()
{
    if (m_lineStores.empty() || (m_upStores.empty() && m_downStores.empty()))
        return LastError::fail(kDoubleLineSplit, "no line layer, or neither up nor down layers");
    if ((!m_upStores.empty() && m_upStores.size() != m_lineStores.size())
        || (!m_downStores.empty() && m_downStores.size() != m_lineStores.size()))
        return LastError::fail(kDoubleLineSplit, "the up or down layers do not pair with the line layers");
    // Without the bit, member 0 goes up and member 1 down; with it, the two change places.
    const bool swap = (m_processMode & kSwapMembers) != 0;
    // A side is written only if its bit is set and it has layers. Otherwise its batch below gets a
    // null store and is never used.
    const bool writeUp = (m_processMode & kWriteUp) != 0 && !m_upStores.empty();
    const bool writeDown = (m_processMode & kWriteDown) != 0 && !m_downStores.empty();
    for (std::size_t i = 0; i < m_lineStores.size(); ++i) {
        DoubleLineBatch up(writeUp ? m_upStores[i] : nullptr);
        DoubleLineBatch down(writeDown ? m_downStores[i] : nullptr);
        const bool written = doubleLineVisitBlocks(m_lineStores[i], [&](StoreCoreVectorT<Feature*>& features) {
            for (Feature* feature : features) {
                const auto* lines = feature != nullptr ? dynamic_cast<const MultiLineString*>(feature->GetGeometry())
                                                       : nullptr;
                // Other geometries and multi lines with fewer than two members are skipped;
                // members after the second are ignored.
                if (lines == nullptr || lines->getCount() < 2)
                    continue;
                const LineString* first = lines->getLineString(swap ? 1 : 0);
                const LineString* second = lines->getLineString(swap ? 0 : 1);
                if (writeUp)
                    up.add(*feature, first->clone());
                if (writeDown)
                    down.add(*feature, second->clone());
            }
            // Flushing per block limits the copies held in memory. If the up side fails, the down
            // side is not flushed and its destructor frees what was waiting.
            return (!writeUp || up.flush(kDoubleLineSplit)) && (!writeDown || down.flush(kDoubleLineSplit));
        });
        if (!written)
            return false;
    }
    return true;
}

bool DataDoubleLineToSingle::mergeLines()
{
    if (m_lineStores.empty() || m_otherLineStores.empty() || m_mergeStores.empty())
        return LastError::fail(kDoubleLineMerge, "no line, partner or merge layer");
    if (m_otherLineStores.size() != m_lineStores.size() || m_mergeStores.size() != m_lineStores.size())
        return LastError::fail(kDoubleLineMerge, "the partner or merge layers do not pair with the line layers");
    for (std::size_t i = 0; i < m_lineStores.size(); ++i) {
        // Partners are matched by their place in the whole layer, not within a block, so all of
        // them are cloned and held until the layer is done.
        std::vector<std::unique_ptr<Geometries::Geometry, void (*)(Geometries::Geometry*)>> partners;
        doubleLineVisitBlocks(m_otherLineStores[i], [&](StoreCoreVectorT<Feature*>& features) {
            for (Feature* feature : features)
                if (const auto* line =
                        feature != nullptr ? dynamic_cast<const LineString*>(feature->GetGeometry()) : nullptr)
                    partners.emplace_back(line->clone(), [](Geometries::Geometry* g) {
                        Geometries::GeometryFactory::destoryGeometry(g);
                    });
            return true;
        });
        DoubleLineBatch merged(m_mergeStores[i]);
        // Declared outside the visitor so that the count runs on from one block to the next.
        std::size_t j = 0;
        const bool written = doubleLineVisitBlocks(m_lineStores[i], [&](StoreCoreVectorT<Feature*>& features) {
            for (Feature* feature : features) {
                const auto* line = feature != nullptr ? dynamic_cast<const LineString*>(feature->GetGeometry())
                                                      : nullptr;
                if (line == nullptr)
                    continue;
                MultiLineString* pair = Geometries::GeometryFactory::createMultiLineString();
                pair->addLineString(*line);
                // When the partners run out, the line is still written, as a multi line with one
                // member: with three lines and two partners this happens to the third.
                if (j < partners.size())
                    pair->addLineString(*static_cast<const LineString*>(partners[j].get()));
                // Counts lines only; a feature skipped above uses up no partner.
                ++j;
                merged.add(*feature, pair);
            }
            return merged.flush(kDoubleLineMerge);
        });
        if (!written)
            return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
