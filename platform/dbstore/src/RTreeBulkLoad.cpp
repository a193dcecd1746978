#include "RTreeBulkLoad.h"

#include "LayerMeta.h"
#include "PreparedSql.h"
#include "SqlText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace Vel {
namespace DbStore {

namespace {

// The layout of a two-dimensional rtree node: a 16-bit depth (root only), a
// 16-bit cell count, then cells of a 64-bit id and four 32-bit floats, all
// big-endian.
const int kHeaderBytes = 4;
const int kCellBytes = 8 + 4 * 4;

// The module's outward rounding: one step of the float mantissa towards
// or away from zero.
const double kTowards = 1.0 - 1.0 / 8388608.0;
const double kAway = 1.0 + 1.0 / 8388608.0;

float roundDown(double d)
{
    float f = static_cast<float>(d);
    if (f > d)
        f = static_cast<float>(d * (d < 0 ? kAway : kTowards));
    return f;
}

float roundUp(double d)
{
    float f = static_cast<float>(d);
    if (f < d)
        f = static_cast<float>(d * (d < 0 ? kTowards : kAway));
    return f;
}

std::string q(const std::string& name) { return SqlText::quote(name); }

void putUInt16(unsigned char* p, int value)
{
    p[0] = static_cast<unsigned char>((value >> 8) & 0xff);
    p[1] = static_cast<unsigned char>(value & 0xff);
}

void putUInt32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((value >> (24 - 8 * i)) & 0xff);
}

void putInt64(unsigned char* p, int64_t value)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>((bits >> (56 - 8 * i)) & 0xff);
}

double centre(const RTreeBulkLoad::Entry& entry, int axis)
{
    return 0.5 * (static_cast<double>(entry.box[2 * axis]) + static_cast<double>(entry.box[2 * axis + 1]));
}

// The centre as an unsigned key whose order is the centre's: negative
// numbers with every bit flipped, others with the sign bit set. Both zeros
// give one key, as they compare equal.
uint64_t centreKey(double centre)
{
    if (centre == 0.0)
        centre = 0.0;
    uint64_t bits;
    std::memcpy(&bits, &centre, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
}

// Sorts items[begin, end) by centre on the axis, ties by id. The centres
// are worked out once into keys put in order by a radix sort, a byte a
// pass (bytes all keys share are skipped); runs of equal centres, rare,
// are then sorted by id.
void sortByCentre(std::vector<RTreeBulkLoad::Entry>& items, size_t begin, size_t end, int axis,
    std::vector<std::pair<uint64_t, uint32_t>>& keys, std::vector<RTreeBulkLoad::Entry>& scratch)
{
    const size_t count = end - begin;
    if (count == 0)
        return;
    keys.resize(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = std::make_pair(centreKey(centre(items[begin + i], axis)), static_cast<uint32_t>(i));
    std::vector<std::pair<uint64_t, uint32_t>> other(count);
    for (int shift = 0; shift < 64; shift += 8) {
        size_t counts[257] = {};
        for (const auto& key : keys)
            ++counts[((key.first >> shift) & 0xff) + 1];
        if (counts[((keys[0].first >> shift) & 0xff) + 1] == count)
            continue;
        for (int b = 0; b < 256; ++b)
            counts[b + 1] += counts[b];
        for (const auto& key : keys)
            other[counts[(key.first >> shift) & 0xff]++] = key;
        keys.swap(other);
    }
    for (size_t run = 0; run < count;) {
        size_t next = run + 1;
        while (next < count && keys[next].first == keys[run].first)
            ++next;
        if (next - run > 1)
            std::sort(keys.begin() + static_cast<std::ptrdiff_t>(run), keys.begin() + static_cast<std::ptrdiff_t>(next),
                [&](const std::pair<uint64_t, uint32_t>& a, const std::pair<uint64_t, uint32_t>& b) {
                    return items[begin + a.second].id < items[begin + b.second].id;
                });
        run = next;
    }
    scratch.clear();
    for (const auto& key : keys)
        scratch.push_back(items[begin + key.second]);
    std::copy(scratch.begin(), scratch.end(), items.begin() + static_cast<std::ptrdiff_t>(begin));
}

// A level of at least so many entries is sorted on up to kSortThreads
// threads.
const size_t kSideBySideItems = 1 << 16;
const size_t kSortThreads = 4;

using SortKeys = std::vector<std::pair<uint64_t, uint32_t>>;

// Runs sort(part, keys, scratch) for parts 0 .. parts - 1, part 0 here with
// the caller's buffers and each other on a thread of its own with buffers
// of its own; the parts that get no thread run here after part 0. What a
// part throws is thrown here once all have ended.
template <class Sort>
void sortParts(size_t parts, SortKeys& keys, std::vector<RTreeBulkLoad::Entry>& scratch, Sort sort)
{
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> thrown(parts);
    size_t started = 1;
    for (; started < parts; ++started) {
        try {
            threads.emplace_back([&sort, &thrown, started]() {
                try {
                    SortKeys ownKeys;
                    std::vector<RTreeBulkLoad::Entry> ownScratch;
                    sort(started, ownKeys, ownScratch);
                } catch (...) {
                    thrown[started] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    try {
        sort(0, keys, scratch);
        for (size_t part = started; part < parts; ++part)
            sort(part, keys, scratch);
    } catch (...) {
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : thrown) {
        if (error)
            std::rethrow_exception(error);
    }
}

// An entry's place in the order sortByCentre gives on an axis: by centre,
// ties by id.
std::pair<uint64_t, int64_t> centreOrder(const RTreeBulkLoad::Entry& entry, int axis)
{
    return std::make_pair(centreKey(centre(entry, axis)), entry.id);
}

// Orders the items so that every run of capacity items forms one node:
// vertical slices by centre x, each slice by centre y. A large level is
// sorted by centre x in a few parts side by side that are then merged, and
// has its slices sorted side by side; as the ids are unique, the order is
// the one sortByCentre gives the whole level.
void tileOrder(std::vector<RTreeBulkLoad::Entry>& items, size_t capacity)
{
    const size_t nodes = (items.size() + capacity - 1) / capacity;
    const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const size_t sliceSize = slices * capacity;
    const size_t sliceCount = (items.size() + sliceSize - 1) / sliceSize;
    SortKeys keys;
    std::vector<RTreeBulkLoad::Entry> scratch;
    keys.reserve(items.size());
    scratch.reserve(items.size());
    const size_t hardware = std::thread::hardware_concurrency();
    const bool sideBySide = items.size() >= kSideBySideItems && hardware >= 2;
    const size_t chunks = sideBySide ? std::min(kSortThreads, hardware) : 1;
    auto chunkBegin = [&](size_t chunk) { return items.size() * chunk / chunks; };
    sortParts(chunks, keys, scratch,
        [&](size_t chunk, SortKeys& ownKeys, std::vector<RTreeBulkLoad::Entry>& ownScratch) {
            sortByCentre(items, chunkBegin(chunk), chunkBegin(chunk + 1), 0, ownKeys, ownScratch);
        });
    if (chunks > 1) {
        // The sorted chunks merged, the least head first each time; each
        // head's place is worked out once, when it becomes the head.
        std::vector<size_t> heads(chunks), ends(chunks);
        std::vector<std::pair<uint64_t, int64_t>> headOrder(chunks);
        for (size_t chunk = 0; chunk < chunks; ++chunk) {
            heads[chunk] = chunkBegin(chunk);
            ends[chunk] = chunkBegin(chunk + 1);
            if (heads[chunk] < ends[chunk])
                headOrder[chunk] = centreOrder(items[heads[chunk]], 0);
        }
        scratch.clear();
        for (size_t placed = 0; placed < items.size(); ++placed) {
            size_t best = chunks;
            for (size_t chunk = 0; chunk < chunks; ++chunk) {
                if (heads[chunk] < ends[chunk] && (best == chunks || headOrder[chunk] < headOrder[best]))
                    best = chunk;
            }
            scratch.push_back(items[heads[best]++]);
            if (heads[best] < ends[best])
                headOrder[best] = centreOrder(items[heads[best]], 0);
        }
        items.swap(scratch);
    }
    // The slices are sorted apart from one another, by ranges of slices.
    const size_t parts = sideBySide ? std::min({kSortThreads, hardware, sliceCount}) : 1;
    sortParts(parts, keys, scratch, [&](size_t part, SortKeys& ownKeys, std::vector<RTreeBulkLoad::Entry>& ownScratch) {
        for (size_t slice = sliceCount * part / parts; slice < sliceCount * (part + 1) / parts; ++slice) {
            const size_t start = slice * sliceSize;
            sortByCentre(items, start, std::min(items.size(), start + sliceSize), 1, ownKeys, ownScratch);
        }
    });
}

// Pairs (key, value) with unique keys in key order. Keys that lie close
// together (the ids of a layer, the numbers of nodes) are placed by their
// offset from the least in one pass; others are sorted.
void orderByKey(std::vector<std::pair<int64_t, int64_t>>& pairs)
{
    if (pairs.empty())
        return;
    int64_t least = pairs[0].first;
    int64_t most = least;
    for (const auto& pair : pairs) {
        least = std::min(least, pair.first);
        most = std::max(most, pair.first);
    }
    const uint64_t span = static_cast<uint64_t>(most) - static_cast<uint64_t>(least);
    if (span >= 4 * static_cast<uint64_t>(pairs.size())) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    std::vector<int64_t> slots(static_cast<size_t>(span) + 1);
    std::vector<bool> used(static_cast<size_t>(span) + 1, false);
    for (const auto& pair : pairs) {
        const size_t slot = static_cast<size_t>(static_cast<uint64_t>(pair.first) - static_cast<uint64_t>(least));
        if (used[slot]) {
            // Not unique after all: sorting keeps every pair.
            std::sort(pairs.begin(), pairs.end());
            return;
        }
        used[slot] = true;
        slots[slot] = pair.second;
    }
    size_t at = 0;
    for (size_t slot = 0; slot < slots.size(); ++slot) {
        if (used[slot])
            pairs[at++] = std::make_pair(static_cast<int64_t>(static_cast<uint64_t>(least) + slot), slots[slot]);
    }
}

class ShadowWriter {
public:
    ShadowWriter(sqlite3* db, const std::string& index, int nodeSize)
        : m_db(db)
        , m_nodeSize(nodeSize)
        , m_index(index)
    {
    }

    bool prepare(std::string& error)
    {
        return m_node.prepare(m_db, "INSERT INTO " + q(m_index + "_node") + " (nodeno, data) VALUES (?1, ?2)", &error)
            && m_rowid.prepare(m_db, insertSql(true, 1), &error) && m_parent.prepare(m_db, insertSql(false, 1), &error);
    }

    // One node; its cells are remembered for the rowid table (leaf) or the
    // parent table.
    bool node(int64_t nodeno, int depth, const RTreeBulkLoad::Entry* cells, size_t count, bool leaf,
        std::string& error)
    {
        std::vector<std::pair<int64_t, int64_t>>& owners = leaf ? m_rowids : m_parents;
        std::vector<unsigned char>& data = m_data;
        data.assign(static_cast<size_t>(m_nodeSize), 0);
        putUInt16(&data[0], depth);
        putUInt16(&data[2], static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            unsigned char* cell = &data[kHeaderBytes + i * kCellBytes];
            putInt64(cell, cells[i].id);
            for (int c = 0; c < 4; ++c) {
                uint32_t bits;
                std::memcpy(&bits, &cells[i].box[c], sizeof bits);
                putUInt32(cell + 8 + 4 * c, bits);
            }
            owners.emplace_back(cells[i].id, nodeno);
        }
        m_node.rewind();
        sqlite3_bind_int64(m_node.get(), 1, nodeno);
        sqlite3_bind_blob(m_node.get(), 2, data.data(), m_nodeSize, SQLITE_TRANSIENT);
        return done(m_node, error);
    }

    // The rowid and parent tables in key order: appends rather than
    // inserts all over their trees. A row whose key follows the one before
    // goes in without its key, which the table gives it (one more than its
    // greatest), so that SQLite appends it where a given key costs a search
    // down the tree for every row (millions of rowid rows for a large
    // layer); the first row of every run of consecutive keys goes in with
    // its key. Rows go in by runs of kRunRows through one statement of that
    // many rows: a statement run costs far more than a row it inserts.
    bool finish(std::string& error)
    {
        for (auto* owners : {&m_rowids, &m_parents}) {
            orderByKey(*owners);
            const bool rowids = owners == &m_rowids;
            PreparedSql& keyed = rowids ? m_rowid : m_parent;
            PreparedSql next, run;
            if (!next.prepare(m_db, appendSql(rowids, 1), &error))
                return false;
            const std::vector<std::pair<int64_t, int64_t>>& rows = *owners;
            size_t at = 0;
            while (at < rows.size()) {
                if (!step(keyed, rows[at].first, rows[at].second, error))
                    return false;
                size_t end = at + 1;
                while (end < rows.size() && rows[end].first == rows[end - 1].first + 1)
                    ++end;
                for (++at; end - at >= kRunRows; at += kRunRows) {
                    if (!run.ready() && !run.prepare(m_db, appendSql(rowids, kRunRows), &error))
                        return false;
                    run.reset();
                    for (size_t i = 0; i < kRunRows; ++i)
                        sqlite3_bind_int64(run.get(), static_cast<int>(i + 1), rows[at + i].second);
                    if (!done(run, error))
                        return false;
                }
                for (; at < end; ++at) {
                    next.reset();
                    sqlite3_bind_int64(next.get(), 1, rows[at].second);
                    if (!done(next, error))
                        return false;
                }
            }
        }
        return true;
    }

private:
    // 256 parameters, within the least limit SQLite may be built with.
    static const size_t kRunRows = 256;

    std::string insertSql(bool rowids, size_t rows) const
    {
        std::string sql = rowids ? "INSERT INTO " + q(m_index + "_rowid") + " (rowid, nodeno) VALUES "
                                 : "INSERT INTO " + q(m_index + "_parent") + " (nodeno, parentnode) VALUES ";
        for (size_t i = 0; i < rows; ++i)
            sql += (i == 0 ? "(?" : ", (?") + std::to_string(2 * i + 1) + ", ?" + std::to_string(2 * i + 2) + ")";
        return sql;
    }

    // Rows whose keys the table gives.
    std::string appendSql(bool rowids, size_t rows) const
    {
        std::string sql = rowids ? "INSERT INTO " + q(m_index + "_rowid") + " (nodeno) VALUES "
                                 : "INSERT INTO " + q(m_index + "_parent") + " (parentnode) VALUES ";
        for (size_t i = 0; i < rows; ++i)
            sql += (i == 0 ? "(?" : ", (?") + std::to_string(i + 1) + ")";
        return sql;
    }

    bool step(PreparedSql& stmt, int64_t a, int64_t b, std::string& error)
    {
        stmt.rewind();
        sqlite3_bind_int64(stmt.get(), 1, a);
        sqlite3_bind_int64(stmt.get(), 2, b);
        return done(stmt, error);
    }

    bool done(PreparedSql& stmt, std::string& error)
    {
        if (sqlite3_step(stmt.get()) == SQLITE_DONE)
            return true;
        error = SqlText::errorOf(m_db);
        return false;
    }

    sqlite3* m_db;
    int m_nodeSize;
    std::string m_index;
    PreparedSql m_node;
    PreparedSql m_rowid;
    PreparedSql m_parent;
    std::vector<std::pair<int64_t, int64_t>> m_rowids;
    std::vector<std::pair<int64_t, int64_t>> m_parents;
    // The bytes of the node being written.
    std::vector<unsigned char> m_data;
};

// Direct writes to the module's own tables need the defensive switch off;
// it is set back as it was when the load ends.
class ShadowWrites {
public:
    explicit ShadowWrites(sqlite3* db)
        : m_db(db)
        , m_defensive(0)
    {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, -1, &m_defensive);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    }
    ~ShadowWrites() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, m_defensive, nullptr); }
    ShadowWrites(const ShadowWrites&) = delete;
    ShadowWrites& operator=(const ShadowWrites&) = delete;

private:
    sqlite3* m_db;
    int m_defensive;
};

int rootSize(sqlite3* db, const std::string& index)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT length(data) FROM " + q(index + "_node") + " WHERE nodeno = 1"))
        return -1;
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int(stmt.get(), 0) : -1;
}

} // namespace

bool RTreeBulkLoad::roundOutward(double minX, double maxX, double minY, double maxY, Entry& entry)
{
    entry.box[0] = roundDown(minX);
    entry.box[1] = roundUp(maxX);
    entry.box[2] = roundDown(minY);
    entry.box[3] = roundUp(maxY);
    // Written this way round so that NaN fails too.
    return entry.box[0] <= entry.box[1] && entry.box[2] <= entry.box[3];
}

bool RTreeBulkLoad::isRTree(sqlite3* db, const std::string& index)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1"))
        return false;
    sqlite3_bind_text(stmt.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW || sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT)
        return false;
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    for (char& c : sql)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (sql.compare(0, 20, "create virtual table") != 0 || sql.find("using rtree(") == std::string::npos)
        return false;
    // An id and four bounds, no auxiliary columns: the cell layout above.
    PreparedSql columns;
    if (!columns.prepare(db, "SELECT count(*) FROM pragma_table_info(?1)"))
        return false;
    sqlite3_bind_text(columns.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(columns.get()) != SQLITE_ROW || sqlite3_column_int(columns.get(), 0) != 5)
        return false;
    const int size = rootSize(db, index);
    return size >= kHeaderBytes + 2 * kCellBytes && (size - kHeaderBytes) % kCellBytes == 0;
}

int64_t RTreeBulkLoad::entryCount(sqlite3* db, const std::string& index)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT count(*) FROM " + q(index + "_rowid")) || sqlite3_step(stmt.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(stmt.get(), 0);
}

bool RTreeBulkLoad::readEntries(sqlite3* db, const std::string& index, std::vector<Entry>& entries, std::string& error)
{
    PreparedSql stmt;
    if (!stmt.prepare(db, "SELECT * FROM " + q(index), &error))
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Entry entry;
        entry.id = sqlite3_column_int64(stmt.get(), 0);
        for (int c = 0; c < 4; ++c)
            entry.box[c] = static_cast<float>(sqlite3_column_double(stmt.get(), c + 1));
        entries.push_back(entry);
    }
    if (rc != SQLITE_DONE) {
        error = SqlText::errorOf(db);
        return false;
    }
    return true;
}

bool RTreeBulkLoad::load(sqlite3* db, const std::string& index, std::vector<Entry>& entries, std::string& error)
{
    const int nodeSize = rootSize(db, index);
    if (nodeSize < kHeaderBytes + 2 * kCellBytes) {
        error = "the index table " + index + " has no root node";
        return false;
    }
    const size_t capacity = static_cast<size_t>((nodeSize - kHeaderBytes) / kCellBytes);
    const ShadowWrites shadow(db);
    if (!LayerMeta::exec(db, "DELETE FROM " + q(index + "_node"), &error)
        || !LayerMeta::exec(db, "DELETE FROM " + q(index + "_rowid"), &error)
        || !LayerMeta::exec(db, "DELETE FROM " + q(index + "_parent"), &error))
        return false;
    ShadowWriter writer(db, index, nodeSize);
    if (!writer.prepare(error))
        return false;

    // Level by level from the leaves; the level that fits one node is the
    // root, always node 1.
    std::vector<Entry> items;
    items.swap(entries);
    int64_t next = 2;
    int depth = 0;
    while (items.size() > capacity) {
        tileOrder(items, capacity);
        std::vector<Entry> parents;
        parents.reserve(items.size() / capacity + 1);
        for (size_t start = 0; start < items.size(); start += capacity) {
            const size_t count = std::min(capacity, items.size() - start);
            Entry parent;
            parent.id = next++;
            std::copy(items[start].box, items[start].box + 4, parent.box);
            for (size_t i = start + 1; i < start + count; ++i) {
                parent.box[0] = std::min(parent.box[0], items[i].box[0]);
                parent.box[1] = std::max(parent.box[1], items[i].box[1]);
                parent.box[2] = std::min(parent.box[2], items[i].box[2]);
                parent.box[3] = std::max(parent.box[3], items[i].box[3]);
            }
            if (!writer.node(parent.id, 0, &items[start], count, depth == 0, error))
                return false;
            parents.push_back(parent);
        }
        items.swap(parents);
        ++depth;
    }
    return writer.node(1, depth, items.data(), items.size(), depth == 0, error) && writer.finish(error);
}

bool RTreeBulkLoad::move(sqlite3* db, const std::string& from, const std::string& to, std::string& error)
{
    // The rows are held while the old table is dropped before the new one is
    // made: the new one takes the pages the old one gave up, so that the
    // move needs no more room in the database than a rename.
    struct Row {
        sqlite3_int64 key;
        sqlite3_int64 value;
        std::string blob;
    };
    // A rename costs about the same whatever the index holds (it rewrites
    // and checks the schema); the move grows with the entries. Past this
    // many entries the index is renamed.
    constexpr int64_t kMovedEntries = 10000;
    const auto rename = [&]() {
        return LayerMeta::exec(db, "ALTER TABLE main." + q(from) + " RENAME TO " + q(to), &error);
    };
    const int64_t entries = entryCount(db, from);
    if (entries < 0 || entries > kMovedEntries)
        return rename();
    static const char* const kTables[] = {"_node", "_rowid", "_parent"};
    // Every shadow table has two columns: an integer key and the node blob
    // (_node) or a node number (_rowid, _parent).
    std::vector<Row> rows[3];
    for (int t = 0; t < 3; ++t) {
        PreparedSql read;
        if (!read.prepare(db, "SELECT * FROM main." + q(from + kTables[t]), &error))
            return false;
        // An index with columns of its own beyond the box (none of the
        // layers' indexes has any) is renamed as it is.
        if (sqlite3_column_count(read.get()) != 2)
            return rename();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(read.get())) == SQLITE_ROW) {
            Row row{sqlite3_column_int64(read.get(), 0), 0, std::string()};
            if (t == 0) {
                const void* bytes = sqlite3_column_blob(read.get(), 1);
                row.blob.assign(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(read.get(), 1)));
            } else {
                row.value = sqlite3_column_int64(read.get(), 1);
            }
            rows[t].push_back(std::move(row));
        }
        if (step != SQLITE_DONE) {
            error = SqlText::errorOf(db);
            return false;
        }
    }
    if (!LayerMeta::exec(db, "DROP TABLE main." + q(from), &error)
        || !LayerMeta::exec(db, "CREATE VIRTUAL TABLE main." + q(to) + " USING rtree(id, minx, maxx, miny, maxy)",
            &error))
        return false;
    const ShadowWrites shadow(db);
    for (int t = 0; t < 3; ++t) {
        PreparedSql write;
        if (!LayerMeta::exec(db, "DELETE FROM main." + q(to + kTables[t]), &error)
            || !write.prepare(db, "INSERT INTO main." + q(to + kTables[t]) + " VALUES (?1, ?2)", &error))
            return false;
        for (const Row& row : rows[t]) {
            sqlite3_bind_int64(write.get(), 1, row.key);
            if (t == 0)
                sqlite3_bind_blob(write.get(), 2, row.blob.data(), static_cast<int>(row.blob.size()), SQLITE_STATIC);
            else
                sqlite3_bind_int64(write.get(), 2, row.value);
            if (sqlite3_step(write.get()) != SQLITE_DONE) {
                error = SqlText::errorOf(db);
                return false;
            }
            sqlite3_reset(write.get());
        }
    }
    return true;
}

} // namespace DbStore
} // namespace Vel
