// Writing and reading the features of one store layer, shared by the
// topology store and the triangulation store: the fields of a layer found by
// name, lists as text or BLOB, inserts in blocks, reads in stored order, and
// the reason of the last failure of this thread.
#pragma once

#include <OverlayOps/TopologyStoreFormat.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>

#include <OverlayOps/DataStoreImport.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/PrepareStatement.h>
#include <StoreCore/ResultSet.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/Variant.h>
#include <StoreCore/Notes.h>
#include <StoreCore/WriteFailures.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#include "SqlQuoting.h"

namespace Vel {
namespace OverlayOps {
namespace StoreLayers {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Variant;

// Features handed to the store per insertion.
constexpr std::size_t kInsertBlock = 1024;

// Why the last export or import of this thread failed.
inline std::string& failureText()
{
    thread_local std::string text;
    return text;
}

// Runs tasks that share nothing: the first on this thread, each other on a
// thread of its own. The reason, notes and write-failure counts a task
// leaves on its thread are handed to this thread after those of the tasks
// before it, as one thread running them in order would leave them; with
// stopAtFailure the handing over ends after the first task that fails (one
// thread would have stopped there) and the result is that of the tasks up
// to it. An exception a task throws is thrown here once all have ended.
// Tasks that get no thread run here in their turn.
inline bool runSideBySide(const std::vector<std::function<bool()> >& tasks, bool stopAtFailure)
{
    auto inOrder = [&]() {
        bool ok = true;
        for (const auto& task : tasks) {
            ok = task() && ok;
            if (!ok && stopAtFailure)
                break;
        }
        return ok;
    };
    if (tasks.size() < 2)
        return inOrder();
    struct Outcome {
        bool ok = false;
        bool hasReason = false;
        std::string reason;
        std::vector<std::string> notes;
        unsigned long long failures = 0;
        std::exception_ptr thrown;
    };
    std::vector<Outcome> outcomes(tasks.size());
    std::vector<std::thread> threads;
    try {
        for (std::size_t i = 1; i < tasks.size(); ++i)
            threads.emplace_back([&tasks, &outcomes, i]() {
                Outcome& outcome = outcomes[i];
                const unsigned long long before = StoreCore::WriteFailures::total();
                try {
                    outcome.ok = tasks[i]();
                } catch (...) {
                    outcome.thrown = std::current_exception();
                }
                outcome.hasReason = StoreCore::LastError::has();
                outcome.reason = StoreCore::LastError::text();
                outcome.notes = StoreCore::Notes::lines();
                outcome.failures = StoreCore::WriteFailures::total() - before;
            });
    } catch (const std::system_error&) {
        // No more threads to be had: the tasks without one run here in turn.
        if (threads.empty())
            return inOrder();
    }
    bool ok = false;
    try {
        ok = tasks[0]();
    } catch (...) {
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 1; i < tasks.size() && (ok || !stopAtFailure); ++i) {
        if (i > threads.size()) {
            ok = tasks[i]() && ok;
            continue;
        }
        const Outcome& outcome = outcomes[i];
        if (outcome.thrown)
            std::rethrow_exception(outcome.thrown);
        if (outcome.hasReason)
            StoreCore::LastError::set(outcome.reason);
        for (const std::string& line : outcome.notes)
            StoreCore::Notes::add(line);
        for (unsigned long long k = 0; k < outcome.failures; ++k)
            StoreCore::WriteFailures::count();
        ok = outcome.ok && ok;
    }
    return ok;
}

// A task run on a thread of its own while the caller goes on, until
// joined; run at once on the caller's thread when no thread is to be had.
// join throws what the task threw. A task never joined is joined when the
// AsideTask goes (what it threw is dropped then: the caller is leaving on a
// failure or an exception of its own), so that it ends before whatever it
// reads declared before the AsideTask.
class AsideTask {
public:
    AsideTask() = default;
    ~AsideTask()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    AsideTask(const AsideTask&) = delete;
    AsideTask& operator=(const AsideTask&) = delete;

    template <class Task>
    void start(Task task)
    {
        if (!tryStart(task))
            task();
    }

    // Starts the task on a thread of its own; false, with the task not run,
    // when no thread is to be had. The reason, notes and write-failure
    // counts the task leaves on its thread stay there.
    template <class Task>
    bool tryStart(Task task)
    {
        try {
            m_thread = std::thread([this, task]() {
                try {
                    task();
                } catch (...) {
                    m_thrown = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_thrown) {
            const std::exception_ptr thrown = m_thrown;
            m_thrown = nullptr;
            std::rethrow_exception(thrown);
        }
    }

private:
    std::thread m_thread;
    std::exception_ptr m_thrown;
};

// Entity -> position, by open addressing: one allocation for a whole
// layer, where a node-based map makes one per entity.
template <class T>
class PositionMap {
public:
    explicit PositionMap(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * expected)
            capacity *= 2;
        m_slots.assign(capacity, Slot{nullptr, -1});
    }

    void insert(const T* entity, int position)
    {
        std::size_t i = slotOf(entity);
        while (m_slots[i].entity != nullptr && m_slots[i].entity != entity)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{entity, position};
    }

    // -1 for null, absent for an entity that is not in the map.
    int find(const T* entity, int absent) const
    {
        if (entity == nullptr)
            return -1;
        for (std::size_t i = slotOf(entity);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].entity == entity)
                return m_slots[i].position;
            if (m_slots[i].entity == nullptr)
                return absent;
        }
    }

private:
    struct Slot {
        const T* entity;
        int position;
    };
    std::size_t slotOf(const T* entity) const
    {
        const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(entity) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20) & (m_slots.size() - 1);
    }
    std::vector<Slot> m_slots;
};

// A list of integers as stored, wherever it lives.
struct IdSpan {
    const int* data = nullptr;
    std::size_t size = 0;
    IdSpan(const int* values, std::size_t count) : data(values), size(count) {}
    IdSpan(const std::vector<int>& list) : data(list.data()), size(list.size()) {}
    IdSpan(const Algorithm::AlgorithmVectorT<int>& list) : data(list.empty() ? nullptr : list.data()), size(list.size()) {}
};

inline std::size_t idListTextLength(IdSpan values)
{
    std::size_t length = values.size == 0 ? 0 : values.size - 1;
    for (std::size_t i = 0; i < values.size; ++i) {
        const int value = values.data[i];
        unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
        length += value < 0 ? 1 : 0;
        do {
            ++length;
            magnitude /= 10;
        } while (magnitude != 0);
    }
    return length;
}

// The keys of the overflow columns of the list field named listField in the
// schema, in column order (1, 2, ...). False with a reason when a column is
// missing between two that are there.
inline bool findOverflowColumns(const FeatureSchema* schema, const char* listField, std::vector<int>& keys,
                         std::string& reason)
{
    keys.clear();
    if (schema == nullptr)
        return true;
    std::vector<std::pair<int, int> > found; // (column number, key)
    for (std::uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
        const StoreCore::Field* field = schema->GetField(key);
        const int index = field != nullptr ? TopologyStoreFormat::overflowFieldIndex(field->Name(), listField) : 0;
        if (index > 0)
            found.emplace_back(index, static_cast<int>(key));
    }
    std::sort(found.begin(), found.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].first != static_cast<int>(i) + 1) {
            const StoreCore::Field* later = schema->GetField(static_cast<std::uint64_t>(found[i].second));
            reason = "overflow column " + TopologyStoreFormat::overflowFieldName(listField, static_cast<int>(i) + 1)
                + " of " + listField + " is missing while " + later->Name() + " is there";
            keys.clear();
            return false;
        }
        keys.push_back(found[i].second);
    }
    return true;
}

// The fields of one layer's store, found by name in the store's own schema.
class LayerWriter {
public:
    LayerWriter(DataStore* store, std::initializer_list<const char*> fieldNames)
        : m_store(store)
    {
        m_schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
        StoreCore::Connection* connection = store != nullptr ? store->GetConnection() : nullptr;
        m_database = connection != nullptr && connection->IsDB();
        m_blankIsAbsent = connection != nullptr && connection->GetDatastoreType() == StoreCore::DatastoreType_SHP_FDO;
        for (const char* name : fieldNames) {
            const int key = m_schema != nullptr ? m_schema->GetFieldIndex(name) : -1;
            m_keys.push_back(key);
            const StoreCore::Field* field = key >= 0 ? m_schema->GetField(static_cast<std::uint64_t>(key)) : nullptr;
            m_types.push_back(field != nullptr ? field->Datatype() : StoreCore::DataType_Invalid);
            m_lengths.push_back(field != nullptr ? field->Length() : 0);
            // A list continues in overflow columns of the layer's own, all of
            // them text columns; each piece is cut to its own column's width.
            Overflow overflow;
            if (m_types.back() == StoreCore::DataType_String && !m_database
                && findOverflowColumns(m_schema, name, overflow.keys, m_failure) && !overflow.keys.empty()) {
                overflow.widths.push_back(m_lengths.back());
                for (int overflowKey : overflow.keys) {
                    const StoreCore::Field* column = m_schema->GetField(static_cast<std::uint64_t>(overflowKey));
                    if (column->Datatype() != StoreCore::DataType_String || column->Length() <= 0)
                        m_failure = std::string("overflow column ") + column->Name() + " is not a text column";
                    overflow.widths.push_back(column->Length());
                }
            }
            m_overflow.push_back(std::move(overflow));
        }
    }

    // Why the layer's columns cannot take the lists; empty when they can.
    const std::string& failure() const { return m_failure; }

    bool writable() const
    {
        StoreCore::Connection* connection = m_store != nullptr ? m_store->GetConnection() : nullptr;
        return m_schema != nullptr && connection != nullptr && connection->GetAccessUpdate();
    }

    // Whether a list of the field fits its columns: a text column holds no
    // more characters than its width, and a cut list would read back as
    // other numbers. A list longer than its column continues in the layer's
    // overflow columns when it has enough of them.
    bool fits(std::size_t field, IdSpan values) const
    {
        if (m_types[field] != StoreCore::DataType_String || m_lengths[field] <= 0)
            return true;
        if (idListTextLength(values) <= static_cast<std::size_t>(m_lengths[field]))
            return true;
        const Overflow& overflow = m_overflow[field];
        if (overflow.keys.empty())
            return false;
        std::vector<std::string> pieces;
        return TopologyStoreFormat::splitIdListText(TopologyStoreFormat::formatIdList(values.data, values.size),
                                                    overflow.widths, pieces);
    }

    // The name of the field's column, for reasons given to the caller.
    std::string columnText(std::size_t field) const
    {
        const std::size_t overflow = m_overflow[field].keys.size();
        return std::string(m_schema->GetField(static_cast<std::uint64_t>(m_keys[field]))->Name()) + " ("
            + std::to_string(m_lengths[field]) + " characters"
            + (overflow != 0 ? " and " + std::to_string(overflow) + " overflow columns" : std::string()) + ")";
    }

    // The next feature of the block, with the store's schema and feature id
    // -1. Its geometry is borrowed: a line or polygon the topology keeps
    // alive while the layer is written, or a point of the writer's own.
    // Features and points are reused from block to block.
    Feature* newFeature(const Geometry* geometry)
    {
        Bank& bank = m_banks[m_bank];
        if (bank.used == bank.pool.size()) {
            Feature* feature = Feature::CreateFeature(-1, "");
            feature->SetFeatureSchema(m_schema);
            bank.pool.push_back(feature);
        }
        Feature* feature = bank.pool[bank.used++];
        feature->SetFID(-1);
        feature->SetGeometryRef(const_cast<Geometry*>(geometry));
        bank.features.push_back(feature);
        return feature;
    }

    Feature* newFeature(const Geometries::Point& point)
    {
        Bank& bank = m_banks[m_bank];
        if (bank.points.size() < bank.used + 1)
            bank.points.push_back(Geometries::GeometryFactory::createPoint());
        Geometries::Point* own = bank.points[bank.used];
        own->setX(point.getX());
        own->setY(point.getY());
        return newFeature(static_cast<const Geometry*>(own));
    }

    void setId(Feature* feature, std::size_t field, int value)
    {
        if (m_keys[field] >= 0)
            feature->ChangeAttribute(m_keys[field], Variant(value));
    }

    void setList(Feature* feature, std::size_t field, IdSpan values)
    {
        if (m_keys[field] < 0)
            return;
        if (!m_database && m_types[field] != StoreCore::DataType_BLOB && m_overflow[field].keys.empty()
            && values.size <= kShortList) {
            putText(feature, m_keys[field], shortListText(values));
            return;
        }
        const std::string text = TopologyStoreFormat::formatIdList(values.data, values.size);
        if (m_database || m_types[field] == StoreCore::DataType_BLOB) {
            const std::vector<unsigned char> blob = TopologyStoreFormat::encodeIdListBlob(text);
            feature->ChangeAttribute(m_keys[field],
                                     blob.empty() ? Variant(static_cast<const unsigned char*>(nullptr), 0)
                                                  : Variant(blob.data(), blob.size()));
        } else if (m_overflow[field].keys.empty()) {
            putText(feature, m_keys[field], text.c_str());
        } else {
            setPieces(feature, field, text);
        }
    }

    // The list as decimal text whatever the store kind (no BLOB).
    void setListText(Feature* feature, std::size_t field, IdSpan values)
    {
        if (m_keys[field] < 0)
            return;
        if (values.size > kShortList) {
            feature->ChangeAttribute(m_keys[field],
                                     Variant(TopologyStoreFormat::formatIdList(values.data, values.size).c_str()));
            return;
        }
        feature->ChangeAttribute(m_keys[field], Variant(shortListText(values)));
    }

    void setText(Feature* feature, std::size_t field, const char* text)
    {
        if (m_keys[field] >= 0)
            feature->ChangeAttribute(m_keys[field], Variant(text));
    }

    void setReal(Feature* feature, std::size_t field, double value)
    {
        if (m_keys[field] >= 0)
            feature->ChangeAttribute(m_keys[field], Variant(value));
    }

    // Whether the layer's store is a database; the width of the field's
    // column in its store (0 when unknown).
    bool database() const { return m_database; }
    int length(std::size_t field) const { return m_lengths[field]; }
    // The width of the field's column when it is a text column, else 0.
    int textLength(std::size_t field) const
    {
        return m_keys[field] >= 0 && m_types[field] == StoreCore::DataType_String ? m_lengths[field] : 0;
    }
    // Features of the current block not yet handed to the store.
    std::size_t pending() const { return m_banks[m_bank].features.size(); }
    // The place of the next feature among those of both banks (below
    // 2 * kInsertBlock): what a caller lends a feature (a line, a polygon)
    // can be kept per place until the feature's block is in.
    std::size_t slot() const { return m_bank * kInsertBlock + pending(); }
    // The bank the next features go into: a block is filled in one bank
    // while the other's goes in (see writeLayer).
    void selectBank(std::size_t bank) { m_bank = bank; }

    // All 64 bits: as decimal text in a text column (shapefile number
    // columns hold no 64-bit integer exactly), else as a 64-bit integer.
    void setAttribute(Feature* feature, std::size_t field, std::uint64_t value)
    {
        if (m_keys[field] < 0)
            return;
        if (m_types[field] == StoreCore::DataType_String)
            feature->ChangeAttribute(m_keys[field], Variant(std::to_string(value).c_str()));
        else
            feature->ChangeAttribute(m_keys[field], Variant(static_cast<long long>(value)));
    }

    // Inserts the collected features once a block is full (or always with
    // force); false when the store refused them.
    bool flush(bool force)
    {
        if (!force && pending() < kInsertBlock)
            return true;
        return insertBank(m_bank);
    }

    // Inserts the features of the bank's block; false when the store
    // refused them.
    bool insertBank(std::size_t which)
    {
        Bank& bank = m_banks[which];
        bool ok = true;
        if (!bank.features.empty())
            ok = m_store->InsertFeature(bank.features);
        bank.features.clear();
        bank.used = 0;
        return ok;
    }

    // A list text over the plain column and the overflow columns, cut
    // between numbers (fits said it can be); every overflow column is set,
    // the features being reused from record to record.
    void setPieces(Feature* feature, std::size_t field, const std::string& text)
    {
        const Overflow& overflow = m_overflow[field];
        TopologyStoreFormat::splitIdListText(text, overflow.widths, m_pieces);
        putText(feature, m_keys[field], m_pieces[0].c_str());
        for (std::size_t k = 0; k < overflow.keys.size(); ++k)
            putText(feature, overflow.keys[k], m_pieces[k + 1].c_str());
    }

    ~LayerWriter()
    {
        for (Bank& bank : m_banks) {
            for (Feature* feature : bank.pool)
                Feature::DestroyFeature(feature);
            for (Geometries::Point* point : bank.points)
                Geometries::GeometryFactory::destoryGeometry(point);
        }
    }
    LayerWriter(const LayerWriter&) = delete;
    LayerWriter& operator=(const LayerWriter&) = delete;

    DataStore* store() const { return m_store; }

private:
    // A list of at most kShortList numbers as decimal text (as formatIdList
    // writes it) in the writer's own buffer, without a string of its own.
    const char* shortListText(IdSpan values)
    {
        char* out = m_text;
        for (std::size_t i = 0; i < values.size; ++i) {
            if (i > 0)
                *out++ = ',';
            const int value = values.data[i];
            unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
            if (value < 0)
                *out++ = '-';
            char digits[10];
            int length = 0;
            do {
                digits[length++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            while (length > 0)
                *out++ = digits[--length];
        }
        *out = '\0';
        return m_text;
    }

    // A list text into the column of the key. In a shapefile an empty text
    // and no value are the same blank cell: the value is left out (the
    // features are reused, so one set before is removed), which spares its
    // copy and its cell, most of all the empty overflow columns that every
    // record of a layer carries once one record needs them.
    void putText(Feature* feature, int key, const char* text)
    {
        if (m_blankIsAbsent && *text == '\0')
            feature->DeleteAttribute(key);
        else
            feature->ChangeAttribute(key, Variant(text));
    }

    DataStore* m_store;
    FeatureSchema* m_schema = nullptr;
    bool m_database = false;
    bool m_blankIsAbsent = false;
    std::vector<int> m_keys;
    std::vector<StoreCore::DataType> m_types;
    std::vector<int> m_lengths;
    // The overflow columns of each field (none for most), and the widths of
    // the plain column and of each overflow column, which their pieces are
    // cut to.
    struct Overflow {
        std::vector<int> keys;
        std::vector<int> widths;
    };
    std::vector<Overflow> m_overflow;
    std::vector<std::string> m_pieces;
    std::string m_failure;
    // Lists up to this many numbers are written into m_text: each takes at
    // most 11 characters and a comma.
    static constexpr std::size_t kShortList = 16;
    char m_text[kShortList * 12 + 1];
    // Features and points are reused from block to block of a bank.
    struct Bank {
        std::vector<Feature*> pool;
        std::vector<Geometries::Point*> points;
        std::size_t used = 0;
        // The features of the bank's block, in pool order.
        StoreCore::StoreCoreVectorT<Feature*> features;
    };
    Bank m_banks[2];
    std::size_t m_bank = 0;
};

// Fills the blocks of records on a second thread, a block ahead of this
// thread inserting them: block b in bank b % 2, filled once this thread has
// inserted block b - 2. The features are the same and go in the same order
// as when one thread does both; every failure and exception stays on this
// thread (a fill that throws is thrown here). False with nothing written
// when no thread is to be had.
template <class Record, class Fill>
bool writeBlocksAhead(LayerWriter& writer, const std::vector<Record>& records, Fill& fill, bool& ok)
{
    const std::size_t blocks = (records.size() + kInsertBlock - 1) / kInsertBlock;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t filled = 0, inserted = 0;
    bool stop = false;
    std::exception_ptr thrown;
    std::thread filler;
    try {
        filler = std::thread([&]() {
            for (std::size_t b = 0; b < blocks; ++b) {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&]() { return stop || b < inserted + 2; });
                    if (stop)
                        return;
                }
                try {
                    writer.selectBank(b % 2);
                    const std::size_t end = std::min(records.size(), (b + 1) * kInsertBlock);
                    for (std::size_t i = b * kInsertBlock; i < end; ++i)
                        fill(records[i]);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    thrown = std::current_exception();
                    stop = true;
                    changed.notify_all();
                    return;
                }
                const std::lock_guard<std::mutex> lock(mutex);
                filled = b + 1;
                changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    auto finish = [&]() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            changed.notify_all();
        }
        filler.join();
    };
    try {
        for (std::size_t b = 0; b < blocks; ++b) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&]() { return stop || filled > b; });
                if (filled <= b)
                    break;
            }
            ok = writer.insertBank(b % 2) && ok;
            const std::lock_guard<std::mutex> lock(mutex);
            inserted = b + 1;
            changed.notify_all();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    writer.selectBank(0);
    if (thrown)
        std::rethrow_exception(thrown);
    return true;
}

// Writes the records of one layer; fill makes the feature of each record.
// With ahead, a layer of more than one block is filled on a second thread
// while this one inserts (see writeBlocksAhead): fill may then touch nothing
// but the writer and what it alone reads or writes.
template <class Record, class Fill>
bool writeLayer(LayerWriter& writer, const std::vector<Record>& records, Fill fill, bool ahead = false)
{
    if (records.empty())
        return true;
    DataStore* store = writer.store();
    // Every layer is indexed once after the last block: the providers catch a
    // deferred index up in one go (SQLite packs its R-tree in one transaction).
    const bool updateIndex = store->GetUpdateSpatialIndex();
    store->SetUpdateSpatialIndex(false);
    // A save that fails where the store returns nothing (ResetReading,
    // switching index updates back on) shows in the count of write failures.
    const unsigned long long failures = StoreCore::WriteFailures::total();
    bool ok = true;
    const bool inBlocksAhead = ahead && records.size() > kInsertBlock && std::thread::hardware_concurrency() > 1
        && writeBlocksAhead(writer, records, fill, ok);
    if (!inBlocksAhead) {
        for (const Record& record : records) {
            fill(record);
            ok = writer.flush(false) && ok;
        }
        ok = writer.flush(true) && ok;
    }
    store->SetUpdateSpatialIndex(updateIndex);
    store->ResetReading();
    return ok && StoreCore::WriteFailures::total() == failures;
}

// Reads the features of one layer in stored order, finding each field by
// name in the features' schema.
class LayerReader {
public:
    LayerReader(DataStore* store, std::initializer_list<const char*> fieldNames)
        : m_store(store), m_names(fieldNames)
    {
        StoreCore::Connection* connection = store->GetConnection();
        m_database = connection != nullptr && connection->IsDB();
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        store->ResetReading();
    }
    ~LayerReader() { Feature::DestroyFeature(m_feature); }
    LayerReader(const LayerReader&) = delete;
    LayerReader& operator=(const LayerReader&) = delete;

    bool next()
    {
        Feature::DestroyFeature(m_feature);
        m_feature = m_store->GetNextFeature();
        if (m_feature == nullptr)
            return false;
        ++m_record;
        if (m_feature->GetFeatureSchema() != m_schema) {
            m_schema = m_feature->GetFeatureSchema();
            m_keys.clear();
            m_overflowKeys.assign(m_names.size(), std::vector<int>());
            m_failure.clear();
            for (std::size_t i = 0; i < m_names.size(); ++i) {
                m_keys.push_back(m_schema != nullptr ? m_schema->GetFieldIndex(m_names[i]) : -1);
                if (m_keys.back() >= 0)
                    findOverflowColumns(m_schema, m_names[i], m_overflowKeys[i], m_failure);
            }
        }
        return true;
    }

    // Why a list could not be read; empty when it could.
    const std::string& failure() const { return m_failure; }

    const Geometry* geometry() const { return m_feature->GetGeometry(); }

    const Variant* value(std::size_t field) const { return valueAt(m_keys[field]); }

    const Variant* valueAt(int key) const
    {
        if (key < 0)
            return nullptr;
        const StoreCore::AttributeMap& values = m_feature->Attributemap();
        return values.find(key) ? &values.at(key) : nullptr;
    }

    // The id of the field: -1 without the field; a number column's value;
    // a text column's text, which must be a whole decimal number (an empty
    // text too is refused: the writer never leaves one).
    bool id(std::size_t field, int& out) const
    {
        out = -1;
        const Variant* v = value(field);
        if (v == nullptr)
            return true;
        if (v->type() != StoreCore::DataType_String) {
            out = v->toInt32();
            return true;
        }
        const char* text = v->toString();
        if (TopologyStoreFormat::parseId(text != nullptr ? text : "", out))
            return true;
        return fail(std::string("field ") + m_names[field] + " holds \"" + shown(text)
            + "\", not a whole decimal number");
    }

    // The list of the field: its plain column's numbers followed by those of
    // its overflow columns in order. False when a number does not parse or
    // an overflow column is missing between two that are there.
    bool list(std::size_t field, std::vector<int>& values) const
    {
        values.clear();
        bool ok = m_failure.empty();
        if (!ok) {
            const char* layer = m_store->GetLayerName();
            failureText() = std::string(layer != nullptr ? layer : "layer") + ": " + m_failure;
            return false;
        }
        if (!appendList(value(field), values))
            return fail(std::string("field ") + m_names[field] + " holds \"" + listText(value(field))
                + "\", not a list of whole decimal numbers");
        for (std::size_t k = 0; k < m_overflowKeys[field].size(); ++k) {
            const int key = m_overflowKeys[field][k];
            if (!appendList(valueAt(key), values)) {
                const StoreCore::Field* column = m_schema->GetField(static_cast<std::uint64_t>(key));
                return fail(std::string("overflow field ") + column->Name() + " holds \"" + listText(valueAt(key))
                    + "\", not a list of whole decimal numbers");
            }
        }
        return true;
    }

    // Leaves "<layer>: record <n>, <what>" as the import's failure.
    bool fail(const std::string& what) const
    {
        const char* layer = m_store->GetLayerName();
        failureText() = std::string(layer != nullptr ? layer : "layer") + ": record " + std::to_string(m_record)
            + ", " + what;
        return false;
    }

    // A text as shown in a failure: cut to its first 40 bytes.
    static std::string shown(const char* text)
    {
        const std::string whole = text != nullptr ? text : "";
        return whole.size() > 40 ? whole.substr(0, 40) + "..." : whole;
    }

    std::string listText(const Variant* v) const
    {
        if (v == nullptr)
            return std::string();
        if (v->type() == StoreCore::DataType_BLOB || (m_database && v->type() != StoreCore::DataType_String)) {
            std::uint64_t length = 0;
            const unsigned char* bytes = v->toByteBuffer(length);
            std::string text;
            TopologyStoreFormat::decodeIdListBlob(bytes, bytes != nullptr ? length : 0, text);
            return shown(text.c_str());
        }
        return shown(v->toString());
    }

    bool appendList(const Variant* v, std::vector<int>& values) const
    {
        if (v == nullptr)
            return true;
        // The column's own form decides: BLOB lists from databases, texts
        // from files, whatever the store is.
        if (v->type() == StoreCore::DataType_BLOB || (m_database && v->type() != StoreCore::DataType_String)) {
            std::uint64_t length = 0;
            const unsigned char* bytes = v->toByteBuffer(length);
            std::string text;
            return TopologyStoreFormat::decodeIdListBlob(bytes, bytes != nullptr ? length : 0, text)
                && TopologyStoreFormat::parseIdList(text.c_str(), values);
        }
        return TopologyStoreFormat::parseIdList(v->toString(), values);
    }

    // A text column holds the decimal text of the 64 bits; a 64-bit integer
    // column the bits; a 32-bit column (layers of older writers) a signed
    // value widened with its sign.
    bool attribute(std::size_t field, std::uint64_t& out) const
    {
        out = 0;
        const Variant* v = value(field);
        if (v == nullptr)
            return true;
        switch (v->type()) {
        case StoreCore::DataType_String: {
            const char* text = v->toString();
            if (text == nullptr || *text == '\0')
                return true;
            // Digits after an optional '-' only: strtoll would take spaces
            // and a '+' too.
            const char* digits = *text == '-' ? text + 1 : text;
            bool whole = *digits != '\0';
            for (const char* p = digits; whole && *p != '\0'; ++p)
                whole = *p >= '0' && *p <= '9';
            char* end = nullptr;
            errno = 0;
            if (*text == '-') {
                const long long signedValue = std::strtoll(text, &end, 10);
                out = static_cast<std::uint64_t>(signedValue);
            } else {
                out = std::strtoull(text, &end, 10);
            }
            if (whole && end != text && *end == '\0' && errno != ERANGE)
                return true;
            return fail(std::string("field ") + m_names[field] + " holds \"" + shown(text)
                + "\", not a whole decimal number");
        }
        case StoreCore::DataType_Int64:
        case StoreCore::DataType_UInt64:
            out = v->toUInt64();
            return true;
        case StoreCore::DataType_Double:
            out = static_cast<std::uint64_t>(static_cast<long long>(v->toDouble()));
            return true;
        default:
            out = static_cast<std::uint64_t>(static_cast<long long>(v->toInt32()));
            return true;
        }
    }

private:
    DataStore* m_store;
    std::vector<const char*> m_names;
    bool m_database = false;
    Feature* m_feature = nullptr;
    FeatureSchema* m_schema = nullptr;
    std::vector<int> m_keys;
    std::vector<std::vector<int> > m_overflowKeys;
    mutable std::string m_failure;
    // The record read last, counted from 1 in stored order.
    long long m_record = 0;
};

// Reads chosen columns of a database layer straight from its table in
// stored order (by feature id), one cell at a time by column index: no
// feature, attribute map or value copy per row. It opens only where it
// reads what the feature reader would: a UTF-8 database store whose schema
// has every field asked for, of the kind asked for, and no overflow
// columns for it; otherwise open() is false and the caller reads features.
// A NULL cell is a missing value, as a feature without the attribute.
class TableRows {
public:
    // Geometry: the stored bytes of the layer's geometry column as they are.
    enum Kind { Integer, Real, Text, Geometry };
    struct Column {
        const char* name;
        Kind kind;
    };

    // Feature ids after first up to last.
    struct IdRange {
        long long after, last;
    };

    // The rows of the store's table, all of them or those of range only,
    // read through the store's connection or through another connection
    // to the same database.
    TableRows(DataStore* store, std::initializer_list<Column> columns, const IdRange* range = nullptr,
              StoreCore::DBConnection* through = nullptr)
        : m_store(store)
    {
        StoreCore::Connection* connection = store != nullptr ? store->GetConnection() : nullptr;
        StoreCore::DBConnection* database = connection != nullptr && connection->IsDB()
            ? dynamic_cast<StoreCore::DBConnection*>(connection)
            : nullptr;
        if (database != nullptr && through != nullptr)
            database = through;
        const FeatureSchema* schema = store->GetFeatureSchema();
        const char* table = store->GetLayerName();
        if (database == nullptr || schema == nullptr || table == nullptr || *table == '\0'
            || connection->GetEncoding() != StoreCore::Encoding_UTF8 || *schema->GetFIDColumn() == '\0')
            return;
        std::string sql = "SELECT ";
        for (const Column& column : columns) {
            const int key = schema->GetFieldIndex(column.name);
            const StoreCore::Field* field = key >= 0 ? schema->GetField(static_cast<std::uint64_t>(key)) : nullptr;
            std::vector<int> overflow;
            std::string unused;
            if (field == nullptr || !kindMatches(column.kind, field->Datatype())
                || !findOverflowColumns(schema, column.name, overflow, unused) || !overflow.empty())
                return;
            // The cast gives the cell as the feature reader takes it for the
            // field's type: an integer, a real or UTF-8 text.
            static const char* const kCasts[] = {"INTEGER", "REAL", "TEXT"};
            sql += std::string(m_names.empty() ? "" : ", ")
                + (column.kind == Geometry ? quoted(column.name)
                                           : "CAST(" + quoted(column.name) + " AS " + kCasts[column.kind] + ")");
            m_names.push_back(column.name);
        }
        sql += " FROM " + quoted(table);
        if (range != nullptr)
            sql += " WHERE " + quoted(schema->GetFIDColumn()) + " > " + std::to_string(range->after) + " AND "
                + quoted(schema->GetFIDColumn()) + " <= " + std::to_string(range->last);
        sql += " ORDER BY " + quoted(schema->GetFIDColumn());
        m_errorBefore = StoreCore::LastError::text();
        m_statement = database->CreatePrepareStatement(sql.c_str());
        m_rows = m_statement != nullptr ? m_statement->ExecuteQuery() : nullptr;
        m_values.resize(m_names.size());
    }
    ~TableRows()
    {
        if (m_rows != nullptr)
            m_rows->Dispose();
        if (m_statement != nullptr)
            m_statement->Dispose();
    }
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    bool open() const { return m_rows != nullptr; }
    // True when the rows broke off before the end of the table: what was
    // read is not the whole layer, and failureText() says why.
    bool broken() const { return m_broken; }

    // False after the last row, and when the rows broke off (see broken).
    bool next()
    {
        if (!m_rows->Next()) {
            // The result set leaves a reason when its rows break off (a
            // damaged file, an I/O error); the end of the table leaves none.
            if (StoreCore::LastError::text() != m_errorBefore) {
                const char* layer = m_store->GetLayerName();
                failureText() = std::string(layer != nullptr ? layer : "layer") + ": after record "
                    + std::to_string(m_record) + ": " + StoreCore::LastError::text();
                m_broken = true;
            }
            return false;
        }
        ++m_record;
        for (std::size_t i = 0; i < m_values.size(); ++i)
            m_rows->GetValue(static_cast<int>(i) + 1, m_values[i]);
        return true;
    }

    // -1 for a NULL cell; the low 32 bits of the stored integer, as the
    // feature reader's 32-bit id.
    int id(std::size_t column) const
    {
        const Variant& v = m_values[column];
        return v.type() == StoreCore::DataType_Invalid ? -1 : static_cast<int>(v.toInt64());
    }
    double real(std::size_t column) const
    {
        const Variant& v = m_values[column];
        return v.type() == StoreCore::DataType_Double ? v.toDouble() : 0.0;
    }
    // Null for a NULL cell.
    const char* text(std::size_t column) const { return m_values[column].toString(); }
    // The bytes of a BLOB cell with their count; null for any other cell.
    const unsigned char* bytes(std::size_t column, std::uint64_t& length) const
    {
        length = 0;
        return m_values[column].type() == StoreCore::DataType_BLOB ? m_values[column].toByteBuffer(length) : nullptr;
    }

    // Appends the list of the column to values; false, with the reason as
    // the feature reader words it, when it is not a list of whole decimal
    // numbers.
    bool appendList(std::size_t column, std::vector<int>& values) const
    {
        const char* text = this->text(column);
        if (TopologyStoreFormat::parseIdList(text, values))
            return true;
        const char* layer = m_store->GetLayerName();
        failureText() = std::string(layer != nullptr ? layer : "layer") + ": record " + std::to_string(m_record)
            + ", field " + m_names[column] + " holds \"" + LayerReader::shown(text)
            + "\", not a list of whole decimal numbers";
        return false;
    }

private:
    static bool kindMatches(Kind kind, StoreCore::DataType type)
    {
        switch (kind) {
        case Integer:
            // Types whose value the feature reader keeps whole in 32 bits.
            return type == StoreCore::DataType_Int32 || type == StoreCore::DataType_UInt32
                || type == StoreCore::DataType_Int64 || type == StoreCore::DataType_UInt64;
        case Real:
            return type == StoreCore::DataType_Double;
        case Text:
            return type == StoreCore::DataType_String;
        case Geometry:
            return type == StoreCore::DataType_Geometry;
        }
        return false;
    }
    static std::string quoted(const char* name) { return SqlQuoting::identifier(name); }

    DataStore* m_store;
    std::vector<const char*> m_names;
    StoreCore::PrepareStatement* m_statement = nullptr;
    StoreCore::ResultSet* m_rows = nullptr;
    std::vector<Variant> m_values;
    long long m_record = 0;
    std::string m_errorBefore;
    bool m_broken = false;
};

// The least and greatest feature id of a database layer's table; false
// when they cannot be read (not a database layer, an empty table).
inline bool featureIdBounds(DataStore* store, long long& least, long long& most)
{
    StoreCore::Connection* connection = store != nullptr ? store->GetConnection() : nullptr;
    auto* database = connection != nullptr && connection->IsDB() ? dynamic_cast<StoreCore::DBConnection*>(connection)
                                                                  : nullptr;
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    const char* table = store != nullptr ? store->GetLayerName() : nullptr;
    if (database == nullptr || schema == nullptr || table == nullptr || *table == '\0'
        || *schema->GetFIDColumn() == '\0')
        return false;
    const std::string fid = SqlQuoting::identifier(schema->GetFIDColumn());
    // One bound a query: the database finds a lone min or max of the key
    // at one end of the table, where both in one query read every row.
    auto bound = [&](const char* which, long long& out) {
        const std::string sql = std::string("SELECT ") + which + "(" + fid + ") FROM " + SqlQuoting::identifier(table);
        StoreCore::PrepareStatement* statement = database->CreatePrepareStatement(sql.c_str());
        StoreCore::ResultSet* rows = statement != nullptr ? statement->ExecuteQuery() : nullptr;
        bool found = false;
        if (rows != nullptr && rows->Next()) {
            Variant value;
            rows->GetValue(1, value);
            found = value.type() != StoreCore::DataType_Invalid;
            out = found ? value.toInt64() : 0;
        }
        if (rows != nullptr)
            rows->Dispose();
        if (statement != nullptr)
            statement->Dispose();
        return found;
    };
    return bound("min", least) && bound("max", most);
}

// A second read-only connection to the database of a layer opened for
// reading only, opened by the database library as it opens any (its locks
// are kept per file, whatever the connections); closed when it goes. Null
// when the layer's connection may write (writes of its own not yet
// committed would not be seen through another), when the layer is not in a
// database file of its own name, or when the connection cannot be opened.
class SecondConnection {
public:
    explicit SecondConnection(DataStore* store)
    {
        StoreCore::Connection* connection = store != nullptr ? store->GetConnection() : nullptr;
        const char* text = connection != nullptr && connection->IsDB() && !connection->GetAccessUpdate()
            ? connection->GetConnectionString()
            : nullptr;
        // An in-memory database is another database on every connection.
        if (text == nullptr || *text == '\0' || std::string(text).find(":memory:") != std::string::npos)
            return;
        StoreCore::Connection* copy = connection->Clone();
        if (copy == nullptr)
            return;
        copy->SetAccessUpdate(false);
        if (copy->Open() != StoreCore::ConnectionState_Open || !copy->IsDB()) {
            copy->Dispose();
            return;
        }
        m_connection = copy;
        m_database = dynamic_cast<StoreCore::DBConnection*>(copy);
        if (m_database == nullptr) {
            copy->Dispose();
            m_connection = nullptr;
        }
    }
    ~SecondConnection()
    {
        if (m_connection != nullptr) {
            m_connection->Close();
            m_connection->Dispose();
        }
    }
    SecondConnection(const SecondConnection&) = delete;
    SecondConnection& operator=(const SecondConnection&) = delete;

    StoreCore::DBConnection* get() const { return m_database; }

private:
    StoreCore::Connection* m_connection = nullptr;
    StoreCore::DBConnection* m_database = nullptr;
};

inline const Geometries::Point* asPoint(const Geometry* geometry)
{
    return geometry != nullptr && geometry->getGeometryType() == Geometries::GeometryType_Point
        ? static_cast<const Geometries::Point*>(geometry)
        : nullptr;
}

struct SchemaDeleter {
    void operator()(FeatureSchema* schema) const { FeatureSchema::DestroyFeatureSchema(schema); }
};
using SchemaPtr = std::unique_ptr<FeatureSchema, SchemaDeleter>;

// Widths and types of one store kind: ids are 32-bit numbers of width 10
// in files and 12 in databases, lists texts in files and BLOBs in databases.
struct ColumnKinds {
    int idWidth;
    StoreCore::DataType listType;
    bool folder;
};

constexpr int kListWidth = 1024;
// The decimal text of any 64-bit attribute.
constexpr int kAttributeTextWidth = 20;

using TextColumns = TopologyStoreFormat::TextColumns;

// The schema of one layer: the FID field first, then the given fields, then
// the overflow columns and the geometry field.
class SchemaBuilder {
public:
    SchemaBuilder(const char* name, Geometries::GeometryType geometryType, StoreCore::Encoding encoding,
                  ColumnKinds kinds)
        : m_schema(FeatureSchema::CreateFeatureSchema(name)), m_kinds(kinds)
    {
        m_schema->SetStringEncoding(encoding);
        m_schema->SetGeomType(geometryType);
        StoreCore::Field* fid = StoreCore::Field::CreateField(StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField(), "",
                                        StoreCore::DataType_UInt32, kinds.idWidth, 0, "");
        fid->SetPrimaryKey(true);
        fid->SetNotNULL(true);
        m_schema->AddField(0, fid, true);
        m_schema->SetFIDColumn(StoreCore::SpatialLayerMeta::GetSpatialTableOfFIDField());
    }

    SchemaBuilder& id(std::uint64_t key, const char* name)
    {
        return add(key, name, StoreCore::DataType_UInt32, m_kinds.idWidth);
    }
    SchemaBuilder& list(std::uint64_t key, const char* name) { return add(key, name, m_kinds.listType, kListWidth); }
    // A list field as wide as the columns give its plain column, else of the
    // widest list width.
    SchemaBuilder& list(std::uint64_t key, const char* name, TopologyStoreFormat::ListField field,
                        const TextColumns& columns)
    {
        const std::vector<int>& widths = columns.lists[field];
        return add(key, name, m_kinds.listType, widths.empty() ? kListWidth : widths.front());
    }
    // A double value of width 32 with the decimals kept by file stores.
    SchemaBuilder& real(std::uint64_t key, const char* name, int precision)
    {
        return add(key, name, StoreCore::DataType_Double, 32, precision);
    }
    // The 64-bit arc attribute: a shapefile number column cannot hold 64
    // bits exactly, so files keep its decimal text, textWidth characters
    // wide (0: as wide as any such text).
    SchemaBuilder& attribute(std::uint64_t key, const char* name, int textWidth = 0)
    {
        return m_kinds.folder
            ? add(key, name, StoreCore::DataType_String, textWidth > 0 ? textWidth : kAttributeTextWidth)
            : add(key, name, StoreCore::DataType_Int64, kAttributeTextWidth);
    }
    // The overflow columns the columns give a list field, of their widths;
    // they take the keys from the geometry key on, ahead of the geometry
    // field.
    SchemaBuilder& overflow(TopologyStoreFormat::ListField field, const TextColumns& columns)
    {
        const std::vector<int>& widths = columns.lists[field];
        for (std::size_t k = 1; k < widths.size(); ++k)
            m_overflow.emplace_back(
                TopologyStoreFormat::overflowFieldName(TopologyStoreFormat::listFieldName(field), static_cast<int>(k)),
                widths[k]);
        return *this;
    }
    SchemaPtr geometry(std::uint64_t key)
    {
        for (const auto& column : m_overflow)
            add(key++, column.first.c_str(), m_kinds.listType, column.second);
        add(key, StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField(), StoreCore::DataType_Geometry,
            m_kinds.idWidth);
        m_schema->SetGeometryColumn(StoreCore::SpatialLayerMeta::GetSpatialTableOfGeometryField());
        return std::move(m_schema);
    }

private:
    SchemaBuilder& add(std::uint64_t key, const char* name, StoreCore::DataType type, int width, int precision = 0)
    {
        m_schema->AddField(key, StoreCore::Field::CreateField(name, "", type, width, precision, ""), true);
        return *this;
    }

    SchemaPtr m_schema;
    ColumnKinds m_kinds;
    // Overflow columns: name and width.
    std::vector<std::pair<std::string, int> > m_overflow;
};

// Opens the layer name of the store at connection through a connection of
// the provider (shared when asked) with the encoding. out is null when the
// layer did not open; false when no connection could be made.
inline bool openLayer(const std::string& provider, const std::string& connection, const std::string& name,
                      StoreCore::Encoding encoding, bool update, bool shared, DataStore*& out)
{
    out = nullptr;
    if (connection.empty())
        return false;
    bool wasShared = false;
    StoreCore::Connection* layerConnection =
        shared ? StoreCore::DataDriverManager::createConnectionShared(provider.c_str(), connection.c_str(), update,
                                                                      wasShared)
               : StoreCore::DataDriverManager::createConnection(provider.c_str(), connection.c_str(), update);
    if (layerConnection == nullptr)
        return false;
    layerConnection->SetEncoding(encoding);
    out = DataStoreImport::importDataStore(layerConnection, name.c_str());
    // A connection without its layer would stay open for nobody.
    if (out == nullptr)
        StoreCore::DataDriverManager::releaseConnection(layerConnection);
    return true;
}

} // namespace StoreLayers
} // namespace OverlayOps
} // namespace Vel
