#include <Algorithm/index/RTree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Vel::Algorithm::RTree;
using Vel::Algorithm::RTreeRect;

namespace {

struct Box
{
    double minX, minY, maxX, maxY;
};

// Opens the tree's nodes to the tests and checks the structural invariants.
template <class Id>
class Probe : public RTree<Id>
{
public:
    using Node = typename RTree<Id>::Node;
    using RTree<Id>::m_rootNode;
    using RTree<Id>::m_results;
    using RTree<Id>::m_unitVolume;

    void insert(const Box& box, Id id)
    {
        const double lo[2] = {box.minX, box.minY};
        const double hi[2] = {box.maxX, box.maxY};
        this->insertRect(lo, hi, id);
    }
    void remove(const Box& box, Id id)
    {
        const double lo[2] = {box.minX, box.minY};
        const double hi[2] = {box.maxX, box.maxY};
        this->removeRect(lo, hi, id);
    }
    std::vector<Id> search(const Box& box)
    {
        const double lo[2] = {box.minX, box.minY};
        const double hi[2] = {box.maxX, box.maxY};
        std::vector<Id> ids = this->searchRect(lo, hi);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Leaves at level 0, levels falling by one, every non-root node at least
    // 4 full, inner rectangles covering what is below them. Returns the
    // number of entries.
    size_t checkInvariants(bool checkCovers = true) const
    {
        const Node* root = m_rootNode;
        EXPECT_GE(root->m_level, 0);
        if (root->m_level > 0) {
            EXPECT_GE(root->m_count, 2);
        }
        return checkNode(root, true, checkCovers);
    }

    // The leaf id lists of the root's children, in branch order.
    std::vector<std::vector<Id>> childLeafIds() const
    {
        std::vector<std::vector<Id>> result;
        for (int i = 0; i < m_rootNode->m_count; ++i) {
            const Node* child = m_rootNode->m_branch[i].m_child;
            std::vector<Id> ids;
            for (int j = 0; j < child->m_count; ++j)
                ids.push_back(child->m_branch[j].m_data);
            std::sort(ids.begin(), ids.end());
            result.push_back(ids);
        }
        return result;
    }

private:
    static size_t checkNode(const Node* node, bool isRoot, bool checkCovers)
    {
        EXPECT_LE(node->m_count, 8);
        if (!isRoot) {
            EXPECT_GE(node->m_count, 4);
        }
        if (node->m_level == 0)
            return static_cast<size_t>(node->m_count);
        size_t entries = 0;
        for (int i = 0; i < node->m_count; ++i) {
            const Node* child = node->m_branch[i].m_child;
            EXPECT_EQ(child->m_level, node->m_level - 1);
            const RTreeRect& outer = node->m_branch[i].m_rect;
            for (int j = 0; checkCovers && j < child->m_count; ++j) {
                const RTreeRect& inner = child->m_branch[j].m_rect;
                EXPECT_TRUE(outer.m_min[0] <= inner.m_min[0] && outer.m_min[1] <= inner.m_min[1] &&
                            outer.m_max[0] >= inner.m_max[0] && outer.m_max[1] >= inner.m_max[1]);
            }
            entries += checkNode(child, false, checkCovers);
        }
        return entries;
    }
};

class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/rtreetest-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made ? made : "/tmp";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    size_t entryCount() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_path),
                                                 std::filesystem::directory_iterator()));
    }

private:
    std::string m_path;
};

std::vector<unsigned char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int32_t int32At(const std::vector<unsigned char>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

void putInt32At(std::vector<unsigned char>& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

std::vector<Box> randomBoxes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(0.0, 1000.0);
    std::uniform_real_distribution<double> size(0.0, 20.0);
    std::vector<Box> boxes;
    for (size_t i = 0; i < count; ++i) {
        const double x = position(random);
        const double y = position(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
    }
    return boxes;
}

std::vector<int> bruteForce(const std::vector<Box>& boxes, const std::vector<bool>& present, const Box& query)
{
    std::vector<int> ids;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (present[i] && !(b.minX > query.maxX || query.minX > b.maxX || b.minY > query.maxY || query.minY > b.maxY))
            ids.push_back(static_cast<int>(i));
    }
    return ids;
}

struct Entry
{
    Box box;
    int id;
};

struct SearchCase
{
    const char* name;
    std::vector<Entry> inserts;
    std::vector<Entry> removes;
    Box query;
    std::vector<int> expected;
};

// The packing by stable sorts of whole branches on their centres, level by
// level: the plain form of the sort-tile-recursive order, which the keyed
// radix sorts of bulkLoad must reproduce exactly.
template <class Id>
class StableSortPacking : public RTree<Id>
{
    using Base = RTree<Id>;

public:
    using Branch = typename Base::Branch;

    void load(std::vector<Branch> branches)
    {
        int32_t height = 0;
        auto nodes = Base::packLevel(tileOrder(branches), height, false);
        while (nodes.size() > 1) {
            branches.resize(nodes.size());
            for (size_t i = 0; i < nodes.size(); ++i) {
                branches[i].m_rect = Base::nodeCover(nodes[i]);
                branches[i].m_child = nodes[i];
            }
            nodes = Base::packLevel(tileOrder(branches), ++height, false);
        }
        Base::freeTree(this->m_rootNode);
        this->m_rootNode = nodes.front();
    }

private:
    static std::vector<Branch>& tileOrder(std::vector<Branch>& branches)
    {
        const size_t count = branches.size();
        const size_t groups = count == 0 ? 1 : (count + Base::MAXNODES - 1) / Base::MAXNODES;
        if (groups <= 1)
            return branches;
        auto byCentre = [](int axis) {
            return [axis](const Branch& a, const Branch& b) {
                return 0.5 * (a.m_rect.m_min[axis] + a.m_rect.m_max[axis]) <
                       0.5 * (b.m_rect.m_min[axis] + b.m_rect.m_max[axis]);
            };
        };
        std::stable_sort(branches.begin(), branches.end(), byCentre(0));
        const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
        for (size_t slice = 0; slice < slices; ++slice) {
            const size_t first = (slice * groups / slices) * count / groups;
            const size_t last = ((slice + 1) * groups / slices) * count / groups;
            std::stable_sort(branches.begin() + static_cast<std::ptrdiff_t>(first),
                             branches.begin() + static_cast<std::ptrdiff_t>(last), byCentre(1));
        }
        return branches;
    }
};

// The tree's file form: every node, its level, rectangles and ids in order.
template <class Id>
std::vector<unsigned char> fileForm(const RTree<Id>& tree)
{
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr)
        return {};
    EXPECT_TRUE(tree.save(file));
    std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

}  // namespace

TEST(RTree, InsertRemoveSearchTable)
{
    const Box unit{0, 0, 1, 1};
    std::vector<Entry> row;  // nine entries: the root is an inner node
    std::vector<int> rowIds;
    for (int i = 0; i < 9; ++i) {
        row.push_back({{double(i), 0, double(i + 1), 1}, i});
        rowIds.push_back(i);
    }
    const std::vector<SearchCase> cases = {
        {"empty tree finds nothing", {}, {}, {-10, -10, 10, 10}, {}},
        {"edge contact counts", {{unit, 1}}, {}, {1, 0.5, 2, 3}, {1}},
        {"corner contact counts", {{unit, 1}}, {}, {1, 1, 2, 2}, {1}},
        {"disjoint is not found", {{unit, 1}}, {}, {1.000001, 0, 2, 1}, {}},
        {"point entry inside the query", {{{3, 4, 3, 4}, 7}}, {}, {2, 3, 5, 5}, {7}},
        {"point entry on the query's edge", {{{3, 4, 3, 4}, 7}}, {}, {3, 0, 5, 4}, {7}},
        {"point query finds the rectangles holding it", {{unit, 1}, {{0.5, 0.5, 2, 2}, 2}, {{3, 3, 4, 4}, 3}},
         {}, {0.75, 0.75, 0.75, 0.75}, {1, 2}},
        {"same id twice is held twice", {{unit, 5}, {unit, 5}}, {}, unit, {5, 5}},
        {"each removal takes one of two", {{unit, 5}, {unit, 5}}, {{unit, 5}}, unit, {5}},
        {"both removals empty it", {{unit, 5}, {unit, 5}}, {{unit, 5}, {unit, 5}}, unit, {}},
        {"remove under a disjoint rectangle changes nothing", row, {{{0, 5, 9, 6}, 3}}, {0, 0, 9, 1}, rowIds},
        {"remove under an overlapping rectangle", row, {{{3.5, 0.5, 3.5, 0.5}, 3}}, {0, 0, 9, 1},
         {0, 1, 2, 4, 5, 6, 7, 8}},
        {"remove of an unknown id changes nothing", {{unit, 1}}, {{unit, 2}}, unit, {1}},
        {"a leaf removal does not compare rectangles", {{unit, 1}, {unit, 2}}, {{{0.5, 0.5, 0.5, 0.5}, 2}}, unit,
         {1}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe<int> tree;
        for (const Entry& e : c.inserts)
            tree.insert(e.box, e.id);
        for (const Entry& e : c.removes)
            tree.remove(e.box, e.id);
        EXPECT_EQ(tree.search(c.query), c.expected);
        tree.checkInvariants();
    }
}

TEST(RTree, StartsAsEmptyLeafWithSinglePrecisionUnitVolume)
{
    Probe<int> tree;
    EXPECT_EQ(tree.m_rootNode->m_level, 0);
    EXPECT_EQ(tree.m_rootNode->m_count, 0);
    EXPECT_EQ(tree.m_unitVolume, 3.1415929794311523);
}

TEST(RTree, NinthInsertSplitsTheRootLeafByQuadraticSplit)
{
    struct SplitCase
    {
        const char* name;
        std::vector<Box> boxes;  // ids are the positions
        std::vector<int> kept;   // ids left in the old root leaf
        std::vector<int> moved;  // ids of the new sibling leaf
    };
    std::vector<Box> row;
    for (int i = 0; i < 9; ++i)
        row.push_back({double(i), 0, double(i + 1), 1});
    const std::vector<SplitCase> cases = {
        {"a row of squares splits in two runs", row, {0, 1, 2, 3, 4}, {5, 6, 7, 8}},
        {"scattered squares", {{0, 0, 1, 1}, {10, 10, 11, 11}, {0, 10, 1, 11}, {10, 0, 11, 1}, {5, 5, 6, 6},
                               {2, 2, 3, 3}, {8, 8, 9, 9}, {2, 8, 3, 9}, {5, 0, 6, 1}},
         {0, 2, 4, 5, 8}, {1, 3, 6, 7}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe<int> tree;
        for (int i = 0; i < 8; ++i)
            tree.insert(c.boxes[i], i);
        EXPECT_EQ(tree.m_rootNode->m_level, 0);
        EXPECT_EQ(tree.m_rootNode->m_count, 8);

        tree.insert(c.boxes[8], 8);
        EXPECT_EQ(tree.m_rootNode->m_level, 1);
        ASSERT_EQ(tree.m_rootNode->m_count, 2);
        const auto leaves = tree.childLeafIds();
        EXPECT_EQ(leaves[0], c.kept);
        EXPECT_EQ(leaves[1], c.moved);
        EXPECT_EQ(tree.checkInvariants(), 9u);
    }
}

TEST(RTree, UnderfullLeafIsReinsertedAndRootShrinks)
{
    Probe<int> tree;
    std::vector<Box> row;
    for (int i = 0; i < 9; ++i) {
        row.push_back({double(i), 0, double(i + 1), 1});
        tree.insert(row.back(), i);
    }
    // Leaves {0..4} and {5..8}: taking one of the four leaves three, so the
    // leaf is cut, its entries go into the other leaf, and the root, left
    // with one child, gives way to it.
    tree.remove(row[6], 6);
    EXPECT_EQ(tree.m_rootNode->m_level, 0);
    EXPECT_EQ(tree.m_rootNode->m_count, 8);
    EXPECT_EQ(tree.search({-1, -1, 20, 20}), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8}));
}

TEST(RTree, RandomInsertsAndRemovalsAgreeWithBruteForce)
{
    const std::vector<Box> boxes = randomBoxes(3000, 17);
    std::vector<bool> present(boxes.size(), true);
    Probe<int> tree;
    for (size_t i = 0; i < boxes.size(); ++i)
        tree.insert(boxes[i], static_cast<int>(i));
    EXPECT_EQ(tree.checkInvariants(), boxes.size());

    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (size_t k = 0; k < order.size() * 3 / 4; ++k) {
        tree.remove(boxes[order[k]], order[k]);
        present[order[k]] = false;
    }
    EXPECT_EQ(tree.checkInvariants(), boxes.size() - order.size() * 3 / 4);

    for (const Box& query : randomBoxes(50, 99)) {
        const Box wide{query.minX, query.minY, query.maxX + 60, query.maxY + 60};
        EXPECT_EQ(tree.search(wide), bruteForce(boxes, present, wide));
    }
    // findFirst stops at the first id, in search order, that it accepts.
    for (const Box& query : randomBoxes(50, 7)) {
        const double lo[2] = {query.minX, query.minY};
        const double hi[2] = {query.maxX + 60, query.maxY + 60};
        const std::vector<int> listed = tree.searchRect(lo, hi);
        for (const int modulus : {1, 3, 1000000}) {
            const auto accept = [modulus](int id) { return id % modulus == 0; };
            int found = -1;
            const bool any = tree.findFirst(lo, hi, accept, found);
            const auto first = std::find_if(listed.begin(), listed.end(), accept);
            ASSERT_EQ(any, first != listed.end());
            if (any) {
                EXPECT_EQ(found, *first);
            }
        }
    }
    // The entries of a window round a smaller one, filtered by the smaller
    // one, are what a search of the smaller one lists, in its order.
    for (const Box& query : randomBoxes(50, 13)) {
        const double lo[2] = {query.minX, query.minY};
        const double hi[2] = {query.maxX + 20, query.maxY + 20};
        const double aroundLo[2] = {lo[0] - 40, lo[1] - 25};
        const double aroundHi[2] = {hi[0] + 15, hi[1] + 40};
        std::vector<std::pair<RTreeRect, int> > entries;
        tree.searchRectEntries(aroundLo, aroundHi, entries);
        const RTreeRect window{{lo[0], lo[1]}, {hi[0], hi[1]}};
        std::vector<int> filtered;
        for (const auto& entry : entries) {
            EXPECT_EQ(boxes[entry.second].minX, entry.first.m_min[0]);
            EXPECT_EQ(boxes[entry.second].maxY, entry.first.m_max[1]);
            if (Vel::Algorithm::RTreeMeasure::overlap(window, entry.first))
                filtered.push_back(entry.second);
        }
        EXPECT_EQ(filtered, tree.searchRect(lo, hi));
        EXPECT_EQ(entries.size(), tree.searchRect(aroundLo, aroundHi).size());
    }
    for (size_t k = order.size() * 3 / 4; k < order.size(); ++k)
        tree.remove(boxes[order[k]], order[k]);
    EXPECT_EQ(tree.m_rootNode->m_level, 0);
    EXPECT_EQ(tree.m_rootNode->m_count, 0);
}

// Every tree takes its nodes from one heap of chunks, and a chunk goes back
// to the system once all its nodes are given back. A large tree fills
// chunks with a small tree's nodes scattered among its own and is then
// destroyed, leaving chunks that hold a few live nodes; the small tree then
// grows into the room given back, shrinks, and shares it with a third tree.
// The trees hold together and agree with a brute-force search throughout
// (a chunk returned while a node lived in it empties that node).
TEST(RTree, TreesSharingTheNodeHeapKeepTheirNodes)
{
    const std::vector<Box> boxes = randomBoxes(60000, 23);
    std::vector<bool> present(boxes.size(), false);
    const auto agree = [&](Probe<int>& tree) {
        const size_t live = static_cast<size_t>(std::count(present.begin(), present.end(), true));
        EXPECT_EQ(tree.checkInvariants(), live);
        for (const Box& query : randomBoxes(40, 31)) {
            const Box wide{query.minX, query.minY, query.maxX + 40, query.maxY + 40};
            EXPECT_EQ(tree.search(wide), bruteForce(boxes, present, wide));
        }
    };
    Probe<int> kept;
    {
        auto dropped = std::make_unique<Probe<int> >();
        for (size_t i = 0; i < boxes.size(); ++i) {
            dropped->insert(boxes[i], static_cast<int>(i));
            if (i % 500 == 0) {
                kept.insert(boxes[i], static_cast<int>(i));
                present[i] = true;
            }
        }
    }
    agree(kept);
    for (size_t i = 1; i < boxes.size(); i += 2) {
        kept.insert(boxes[i], static_cast<int>(i));
        present[i] = true;
    }
    for (size_t i = 1; i < boxes.size(); i += 6) {
        kept.remove(boxes[i], static_cast<int>(i));
        present[i] = false;
    }
    Probe<int> later;
    for (size_t i = 2; i < boxes.size(); i += 4)
        later.insert(boxes[i], static_cast<int>(i));
    EXPECT_EQ(later.checkInvariants(), (boxes.size() - 2 + 3) / 4);
    agree(kept);
}

// A tree packed anew gives its old nodes back before it takes new ones, and
// the chunks emptied on the way stay in memory (a few) for the nodes that
// follow: an index of 100k entries (several chunks) rebuilt again and again,
// in different orders, beside a tree growing by inserts between the
// rebuilds, keeps every entry of both, and both agree with brute-force
// searches (a slot of a kept chunk handed out twice would break one).
TEST(RTree, TreesPackedAnewOverTheirOldNodesKeepTheirEntries)
{
    const std::vector<Box> boxes = randomBoxes(100000, 47);
    const std::vector<bool> all(boxes.size(), true);
    std::vector<bool> grown(boxes.size(), false);
    Probe<int> packed;
    Probe<int> beside;
    std::mt19937 random(59);
    for (int round = 0; round < 4; ++round) {
        std::vector<size_t> order(boxes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        if (round % 2 == 1)
            std::shuffle(order.begin(), order.end(), random);
        std::vector<RTreeRect> rects;
        std::vector<int> ids;
        for (size_t i : order) {
            rects.push_back(RTreeRect{{boxes[i].minX, boxes[i].minY}, {boxes[i].maxX, boxes[i].maxY}});
            ids.push_back(static_cast<int>(i));
        }
        if (round == 3)
            packed.bulkLoad(rects, ids);
        else
            packed.bulkLoadInOrder(rects, ids);
        for (size_t i = static_cast<size_t>(round); i < boxes.size(); i += 97) {
            beside.insert(boxes[i], static_cast<int>(i));
            grown[i] = true;
        }
        EXPECT_EQ(packed.checkInvariants(), boxes.size());
        for (const Box& query : randomBoxes(10, 53 + round)) {
            const Box wide{query.minX, query.minY, query.maxX + 30, query.maxY + 30};
            EXPECT_EQ(packed.search(wide), bruteForce(boxes, all, wide));
            EXPECT_EQ(beside.search(wide), bruteForce(boxes, grown, wide));
        }
    }
    EXPECT_EQ(beside.checkInvariants(), static_cast<size_t>(std::count(grown.begin(), grown.end(), true)));
}

// A chunk whose every node went back hands its slots out again from its
// start, the chunk being filled included. A tree grows over several chunks
// while a kept tree takes nodes among the first half of them only; the
// grown tree goes, leaving chunks partly live and chunks empty (the last,
// being filled, among them), and trees of the sizes in the table grow into
// that room in turn. Every tree keeps its entries and agrees with
// brute-force searches: a slot handed out while a node still lived in it,
// or twice, would break one of them.
TEST(RTree, TreesGrownInEmptiedChunksKeepTheirEntries)
{
    const std::vector<Box> boxes = randomBoxes(80000, 61);
    std::vector<bool> keptPresent(boxes.size(), false);
    Probe<int> kept;
    {
        Probe<int> dropped;
        for (size_t i = 0; i < boxes.size(); ++i) {
            dropped.insert(boxes[i], static_cast<int>(i));
            if (i < boxes.size() / 2 && i % 40 == 0) {
                kept.insert(boxes[i], static_cast<int>(i));
                keptPresent[i] = true;
            }
        }
        EXPECT_EQ(dropped.checkInvariants(), boxes.size());
    }
    // Each tree stays beside the next one and goes when the one after it
    // comes, emptying the room it took.
    const size_t sizes[] = {1, 9, 500, 6000, 80000, 3000};
    std::unique_ptr<Probe<int> > previous;
    std::vector<bool> previousPresent;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        auto tree = std::make_unique<Probe<int> >();
        std::vector<bool> present(boxes.size(), false);
        // 7919 is prime to the count: distinct boxes.
        for (size_t k = 0; k < size; ++k) {
            const size_t i = (k * 7919 + size) % boxes.size();
            tree->insert(boxes[i], static_cast<int>(i));
            present[i] = true;
        }
        EXPECT_EQ(tree->checkInvariants(), size);
        if (previous) {
            EXPECT_EQ(previous->checkInvariants(),
                      static_cast<size_t>(std::count(previousPresent.begin(), previousPresent.end(), true)));
        }
        EXPECT_EQ(kept.checkInvariants(), static_cast<size_t>(std::count(keptPresent.begin(), keptPresent.end(), true)));
        for (const Box& query : randomBoxes(8, static_cast<unsigned>(67 + size))) {
            const Box wide{query.minX, query.minY, query.maxX + 30, query.maxY + 30};
            EXPECT_EQ(tree->search(wide), bruteForce(boxes, present, wide));
            if (previous) {
                EXPECT_EQ(previous->search(wide), bruteForce(boxes, previousPresent, wide));
            }
            EXPECT_EQ(kept.search(wide), bruteForce(boxes, keptPresent, wide));
        }
        previous = std::move(tree);
        previousPresent = std::move(present);
    }
}

// A process forked while another thread grows and empties trees gets a
// child whose trees still take nodes: the node heap's lock is not left held
// in the child by the thread that held it in the parent (which the child
// does not have). A child that waits on it is stopped by its alarm.
TEST(RTree, ChildForkedWhileAnotherThreadBuildsTreesCanBuildTrees)
{
#if defined(__SANITIZE_ADDRESS__)
    // Nodes come from the ordinary heap here, and the sanitizer's own
    // allocator may be left locked in such a child.
    GTEST_SKIP() << "the node heap is not used under AddressSanitizer";
#endif
    const std::vector<Box> boxes = randomBoxes(2000, 41);
    // The heap is set up before the thread starts (its one-time set-up is
    // a static's, which no fork handler can cover).
    { Probe<int> first; }
    std::atomic<bool> stop(false);
    std::thread churn([&] {
        // Little but taking and giving back nodes: the lock is held much
        // of the time.
        while (!stop.load()) {
            Probe<int> tree;
            for (size_t i = 0; i < 40; ++i)
                tree.insert(boxes[i], static_cast<int>(i));
        }
    });
    int stuck = 0;
    for (int round = 0; round < 100; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(5);
            Probe<int> tree;
            for (size_t i = 0; i < boxes.size(); ++i)
                tree.insert(boxes[i], static_cast<int>(i));
            ::_exit(tree.checkInvariants() == boxes.size() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++stuck;
    }
    stop = true;
    churn.join();
    EXPECT_EQ(stuck, 0);
}

// Removal and look-up under the rectangle an entry was entered with follow
// only the branches that hold it: over touching squares of a grid, points
// on their corners and random boxes, removeEntered leaves the tree node for
// node as removeRect does (the search order shows it) and reports whether
// it removed anything, and holdsEntered answers as finding the id among the
// search results does, for entries present and removed.
TEST(RTree, EnteredRectangleRemovalAndLookUpMatchTheTouchingSearch)
{
    std::vector<Box> boxes;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            boxes.push_back({10.0 * i, 10.0 * j, 10.0 * i + 10.0, 10.0 * j + 10.0});
            boxes.push_back({10.0 * i, 10.0 * j, 10.0 * i, 10.0 * j});
        }
    for (const Box& b : randomBoxes(800, 41))
        boxes.push_back(b);
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "inserted");
        Probe<int> plain;
        Probe<int> entered;
        if (packed) {
            std::vector<RTreeRect> rects;
            std::vector<int> ids;
            for (size_t i = 0; i < boxes.size(); ++i) {
                rects.push_back(RTreeRect{{boxes[i].minX, boxes[i].minY}, {boxes[i].maxX, boxes[i].maxY}});
                ids.push_back(static_cast<int>(i));
            }
            plain.bulkLoad(rects, ids);
            entered.bulkLoad(rects, ids);
        } else {
            for (size_t i = 0; i < boxes.size(); ++i) {
                plain.insert(boxes[i], static_cast<int>(i));
                entered.insert(boxes[i], static_cast<int>(i));
            }
        }
        std::vector<int> order(boxes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        std::vector<bool> present(boxes.size(), true);
        const Box all{-1e9, -1e9, 1e9, 1e9};
        const double allLo[2] = {all.minX, all.minY};
        const double allHi[2] = {all.maxX, all.maxY};
        for (size_t k = 0; k < order.size(); ++k) {
            const Box& b = boxes[order[k]];
            const double lo[2] = {b.minX, b.minY};
            const double hi[2] = {b.maxX, b.maxY};
            plain.removeRect(lo, hi, order[k]);
            // An entry present is reported gone; once gone, or for an id
            // never entered, the removal reports nothing and leaves the
            // tree as it was (the search below shows it).
            ASSERT_TRUE(entered.removeEntered(lo, hi, order[k])) << k;
            ASSERT_FALSE(entered.removeEntered(lo, hi, order[k])) << k;
            ASSERT_FALSE(entered.removeEntered(lo, hi, -1 - order[k])) << k;
            present[order[k]] = false;
            if (k % 300 != 0 && k + 1 != order.size())
                continue;
            ASSERT_EQ(entered.searchRect(allLo, allHi), plain.searchRect(allLo, allHi)) << k;
            EXPECT_EQ(entered.checkInvariants(), boxes.size() - k - 1);
            for (size_t i = 0; i < boxes.size(); i += 7) {
                const double qlo[2] = {boxes[i].minX, boxes[i].minY};
                const double qhi[2] = {boxes[i].maxX, boxes[i].maxY};
                const std::vector<int> hits = plain.searchRect(qlo, qhi);
                const bool listed = std::find(hits.begin(), hits.end(), static_cast<int>(i)) != hits.end();
                ASSERT_EQ(listed, static_cast<bool>(present[i])) << i;
                ASSERT_EQ(entered.holdsEntered(qlo, qhi, static_cast<int>(i)), listed) << i;
            }
        }
    }
}

// A search with many windows at once lists each entry that one of them
// meets once, and nothing else: what the searches of the windows one by one
// list together, in the tree's depth-first order. Window sets: none, one, scattered ones, a fan of long thin
// windows that all overlap one another, windows touching entries only at a
// border, and windows meeting nothing; trees inserted, packed and empty.
TEST(RTree, ManyWindowSearchListsTheUnionOfTheSearchesOnce)
{
    std::vector<Box> boxes = randomBoxes(2500, 23);
    for (int i = 0; i < 300; ++i)
        boxes.push_back({500.0 + i, 0.0, 520.0 + 0.5 * i, 300.0});
    auto rect = [](const Box& b) { return RTreeRect{{b.minX, b.minY}, {b.maxX, b.maxY}}; };
    std::vector<std::pair<std::string, std::vector<RTreeRect> > > windowSets;
    windowSets.push_back({"none", {}});
    windowSets.push_back({"one", {rect({100, 100, 180, 160})}});
    std::vector<RTreeRect> scattered;
    for (const Box& b : randomBoxes(60, 31))
        scattered.push_back(rect(b));
    windowSets.push_back({"scattered", scattered});
    std::vector<RTreeRect> fan;
    for (int i = 0; i < 200; ++i)
        fan.push_back(rect({400.0 + 0.5 * i, 10.0, 700.0 - 0.25 * i, 12.0 + i}));
    windowSets.push_back({"fan", fan});
    std::vector<RTreeRect> touching;
    for (size_t i = 0; i < boxes.size(); i += 97)
        touching.push_back(rect({boxes[i].maxX, boxes[i].maxY, boxes[i].maxX + 1e-3, boxes[i].maxY + 1e-3}));
    windowSets.push_back({"touching", touching});
    windowSets.push_back({"nothing met", {rect({-1e6, -1e6, -1e6 + 1, -1e6 + 1}), rect({5e6, 5e6, 5e6, 5e6})}});
    // The segments of a short line, each window touching the next.
    std::vector<RTreeRect> segments;
    for (int i = 0; i < 6; ++i)
        segments.push_back(rect({300.0 + 40 * i, 200.0, 340.0 + 40 * i, 215.0}));
    windowSets.push_back({"a short line", segments});
    for (const int build : {0, 1, 2}) {
        Probe<int> tree;
        if (build == 0) {
            for (size_t i = 0; i < boxes.size(); ++i)
                tree.insert(boxes[i], static_cast<int>(i));
        } else if (build == 1) {
            std::vector<RTreeRect> rects;
            std::vector<int> ids;
            for (size_t i = 0; i < boxes.size(); ++i) {
                rects.push_back(rect(boxes[i]));
                ids.push_back(static_cast<int>(i));
            }
            tree.bulkLoad(rects, ids);
        }
        for (const auto& windows : windowSets) {
            SCOPED_TRACE(windows.first + (build == 0 ? " inserted" : build == 1 ? " packed" : " empty"));
            std::vector<int> expected;
            for (const RTreeRect& w : windows.second)
                tree.searchRect(w.m_min, w.m_max, expected);
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            // Appended after what the list held; the working room may
            // hold anything.
            std::vector<int> found = {-7};
            std::vector<std::uint32_t> scratch = {99, 3};
            tree.searchAnyRect(windows.second, found, scratch);
            ASSERT_FALSE(found.empty());
            EXPECT_EQ(found.front(), -7);
            found.erase(found.begin());
            // In the tree's depth-first order: the order a search of the
            // whole plane lists them in.
            const double allLo[2] = {-1e300, -1e300};
            const double allHi[2] = {1e300, 1e300};
            std::vector<int> inTreeOrder;
            for (const int id : tree.searchRect(allLo, allHi))
                if (std::binary_search(expected.begin(), expected.end(), id))
                    inTreeOrder.push_back(id);
            EXPECT_EQ(found, inTreeOrder);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected);
            if (windows.first == "fan" && build != 2) {
                EXPECT_GT(found.size(), 250u);
            }
        }
    }
}

// A packed tree (sort-tile-recursive, and in the given order) holds every
// entry in sound nodes of four to eight branches, answers as brute force
// does, and stays editable; sizes round the node capacity included.
TEST(RTree, BulkLoadedTreesAreSoundAndEditable)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(8), size_t(9), size_t(64), size_t(65), size_t(3000)}) {
        for (const bool sortTiles : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (sortTiles ? " sort-tile-recursive" : " in order"));
            const std::vector<Box> boxes = randomBoxes(count, 23);
            std::vector<RTreeRect> rects;
            std::vector<int> ids;
            for (size_t i = 0; i < boxes.size(); ++i) {
                rects.push_back(RTreeRect{{boxes[i].minX, boxes[i].minY}, {boxes[i].maxX, boxes[i].maxY}});
                ids.push_back(static_cast<int>(i));
            }
            Probe<int> tree;
            tree.insert({500, 500, 501, 501}, -1); // replaced by the load
            if (sortTiles)
                tree.bulkLoad(rects, ids);
            else
                tree.bulkLoadInOrder(rects, ids);
            EXPECT_EQ(tree.checkInvariants(), count);
            std::vector<bool> present(count, true);
            for (const Box& query : randomBoxes(30, 31)) {
                const Box wide{query.minX, query.minY, query.maxX + 60, query.maxY + 60};
                EXPECT_EQ(tree.search(wide), bruteForce(boxes, present, wide));
            }
            for (size_t i = 0; i < count; i += 2) {
                tree.remove(boxes[i], static_cast<int>(i));
                present[i] = false;
            }
            tree.insert({0, 0, 1, 1}, -2);
            EXPECT_EQ(tree.checkInvariants(), count - (count + 1) / 2 + 1);
            const Box all{-1e9, -1e9, 1e9, 1e9};
            std::vector<int> expected = bruteForce(boxes, present, all);
            expected.insert(expected.begin(), -2);
            EXPECT_EQ(tree.search(all), expected);
        }
    }
}

// Searches from the start found for a window list what searches from the
// root list, in the same order, for every window inside it; a window that
// is not inside (sticking out, or with a coordinate that is not a number)
// is searched from the root. Over a tree built by insertions, a packed one,
// and a packed grid of segments whose rectangles touch along the grid
// lines (windows on a line meet the nodes on both sides).
TEST(RTree, SearchesFromAStartListWhatSearchesFromTheRootList)
{
    std::vector<Box> grid;
    for (int j = 0; j <= 60; ++j)
        for (int i = 0; i < 60; ++i) {
            grid.push_back({i * 10.0, j * 10.0, i * 10.0 + 10, j * 10.0});
            grid.push_back({j * 10.0, i * 10.0, j * 10.0, i * 10.0 + 10});
        }
    // Boxes with a side that is not a number: no comparison separates them
    // from a window, and the covers above them may hold them or not.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Box> withNaN = randomBoxes(3000, 47);
    for (size_t i = 0; i < withNaN.size(); i += 37)
        (i % 2 == 0 ? withNaN[i].minX : withNaN[i].maxY) = nan;
    const struct {
        const char* name;
        std::vector<Box> boxes;
        bool packed;
    } trees[] = {{"inserted", randomBoxes(3000, 41), false},
                 {"packed", randomBoxes(3000, 43), true},
                 {"grid", grid, true},
                 {"inserted, with not-a-number sides", withNaN, false},
                 {"packed, with not-a-number sides", withNaN, true}};
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.name);
        Probe<int> index;
        std::vector<RTreeRect> rects;
        std::vector<int> ids;
        for (size_t i = 0; i < tree.boxes.size(); ++i) {
            const Box& b = tree.boxes[i];
            rects.push_back(RTreeRect{{b.minX, b.minY}, {b.maxX, b.maxY}});
            ids.push_back(static_cast<int>(i));
            if (!tree.packed)
                index.insert(b, static_cast<int>(i));
        }
        if (tree.packed)
            index.bulkLoad(rects, ids);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> corner(-10.0, 600.0);
        std::uniform_real_distribution<double> side(0.0, 30.0);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        bool belowRoot = false;
        for (int k = 0; k < 200; ++k) {
            // Grid-line corners every other time: windows that touch.
            const double x = k % 2 == 0 ? 10.0 * std::floor(corner(random) / 10.0) : corner(random);
            const double y = corner(random);
            const double lo[2] = {x, y};
            const double hi[2] = {x + side(random), y + side(random)};
            const auto start = index.searchStart(lo, hi);
            belowRoot = belowRoot || (start.count > 0 && start.branches[0]->m_child->m_level + 1 < index.m_rootNode->m_level);
            const double w = hi[0] - lo[0];
            const double h = hi[1] - lo[1];
            const double a = share(random);
            const double b = share(random);
            const struct {
                double lo[2];
                double hi[2];
            } windows[] = {{{lo[0], lo[1]}, {hi[0], hi[1]}},
                           {{lo[0] + a * w, lo[1] + b * h}, {lo[0] + a * w, lo[1] + b * h}},
                           {{lo[0] + a * w / 2, lo[1]}, {hi[0] - b * w / 2, hi[1]}},
                           {{lo[0] - 5, lo[1]}, {hi[0], hi[1]}},
                           {{lo[0], lo[1]}, {hi[0], hi[1] + 40}},
                           {{nan, lo[1]}, {hi[0], hi[1]}}};
            for (const auto& window : windows) {
                std::vector<int> fromRoot;
                std::vector<int> fromStart;
                index.searchRect(window.lo, window.hi, fromRoot);
                index.searchRect(start, window.lo, window.hi, fromStart);
                EXPECT_EQ(fromStart, fromRoot);
                std::vector<std::pair<RTreeRect, int> > entriesFromRoot;
                std::vector<std::pair<RTreeRect, int> > entriesFromStart;
                index.searchRectEntries(window.lo, window.hi, entriesFromRoot);
                index.searchRectEntries(start, window.lo, window.hi, entriesFromStart);
                ASSERT_EQ(entriesFromStart.size(), entriesFromRoot.size());
                for (size_t e = 0; e < entriesFromRoot.size(); ++e)
                    EXPECT_EQ(entriesFromStart[e].second, entriesFromRoot[e].second);
            }
            // The windows searched all at once, after entries already
            // listed, in both orders: each one's entries as its own search
            // from the start lists them. The window with a side that is not
            // a number goes from the root and reaches its leaves a level
            // after the others: first in the list, its leaves come last.
            const size_t count = std::size(windows);
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(reversed ? "reversed" : "in order");
                auto windowAt = [&](size_t w) { return &windows[reversed ? count - 1 - w : w]; };
                Probe<int>::ManySearch many;
                for (size_t w = 0; w < count; ++w)
                    many.windows.push_back(
                        RTreeRect{{windowAt(w)->lo[0], windowAt(w)->lo[1]}, {windowAt(w)->hi[0], windowAt(w)->hi[1]}});
                std::vector<std::pair<RTreeRect, int> > together(2, {RTreeRect{{0, 0}, {0, 0}}, -1});
                size_t ends[std::size(windows)] = {};
                index.searchRectEntriesMany(start, many, together, ends);
                size_t from = 2;
                for (size_t w = 0; w < count; ++w) {
                    std::vector<std::pair<RTreeRect, int> > alone;
                    index.searchRectEntries(start, windowAt(w)->lo, windowAt(w)->hi, alone);
                    ASSERT_LE(from, ends[w]);
                    ASSERT_EQ(ends[w] - from, alone.size()) << "window " << w;
                    for (size_t e = 0; e < alone.size(); ++e) {
                        EXPECT_EQ(together[from + e].second, alone[e].second);
                        EXPECT_EQ(0, std::memcmp(&together[from + e].first, &alone[e].first, sizeof(RTreeRect)));
                    }
                    from = ends[w];
                }
                EXPECT_EQ(from, together.size());
            }
        }
        // Small windows in a tree of thousands of entries skip its top.
        EXPECT_TRUE(belowRoot);
    }
    // A first entry with a side that is not a number is left out of its
    // leaf's cover, which then misses windows the entry meets: a search
    // from the root does not go down to it, nor may one from the leaf as a
    // start.
    std::vector<RTreeRect> rects{{{nan, 0}, {5, 1}}};
    std::vector<int> ids{0};
    for (int i = 1; i < 16; ++i) {
        const double x = i < 8 ? i : 100.0 + i;
        rects.push_back(RTreeRect{{x, 0}, {x + 1, 1}});
        ids.push_back(i);
    }
    Probe<int> index;
    index.bulkLoadInOrder(rects, ids);
    const double coverLo[2] = {-50, 0};
    const double coverHi[2] = {5, 1};
    const auto start = index.searchStart(coverLo, coverHi);
    const double lo[2] = {-50, 0};
    const double hi[2] = {-40, 1};
    std::vector<int> fromRoot;
    std::vector<int> fromStart;
    index.searchRect(lo, hi, fromRoot);
    index.searchRect(start, lo, hi, fromStart);
    EXPECT_EQ(fromRoot, std::vector<int>{});
    EXPECT_EQ(fromStart, fromRoot);
}

// Node for node the tree of the stable-sort packing, over sets that exercise
// the keyed order: every size round the node and sort thresholds, centres
// tied in long runs (whose order must stay the list order), both zeros,
// negative and far-off coordinates, an infinite side, and centres that are
// NaN (no key orders them).
TEST(RTree, BulkLoadPacksInTheStableSortTileOrder)
{
    struct Case {
        const char* name;
        int count;
        int kind; // 0 random, 1 lattice of repeated cells, 2 zeros of both signs, 3 far and negative,
                  // 4 one infinite side, 5 one rectangle over the whole line, 6 NaN corners
    };
    const Case cases[] = {
        {"empty", 0, 0},       {"one", 1, 0},          {"one node", 8, 0},   {"two nodes", 9, 0},
        {"short sort", 255, 0}, {"radix", 257, 0},     {"random", 5000, 0},  {"ties", 3000, 1},
        {"zeros", 600, 2},     {"far and negative", 2000, 3}, {"infinite side", 300, 4},
        {"infinite both ways", 300, 5}, {"NaN", 300, 6},
    };
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(3u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RTreeRect> rects;
        std::vector<uint64_t> ids;
        for (int i = 0; i < c.count; ++i) {
            double x = 100.0 * unit(random), y = 100.0 * unit(random);
            double w = unit(random), h = unit(random);
            if (c.kind == 1) {
                x = std::floor(x / 20.0);
                y = std::floor(y / 25.0);
                w = h = 1.0;
            } else if (c.kind == 2) {
                x = i % 3 == 0 ? 0.0 : (i % 3 == 1 ? -0.0 : x);
                y = i % 2 == 0 ? -0.0 : y;
                w = h = 0.0;
            } else if (c.kind == 3) {
                x = (x - 50.0) * 1e12;
                y = -y * 1e-9;
            }
            // (x + 0 would turn -0 into +0.)
            RTreeRect rect{{x, y}, {w == 0.0 ? x : x + w, h == 0.0 ? y : y + h}};
            if (c.kind == 4 && i == c.count / 3)
                rect.m_max[0] = inf;
            if (c.kind == 5 && i == c.count / 3)
                rect = RTreeRect{{-inf, y}, {inf, y + h}};
            if (c.kind == 6 && i % 7 == 3)
                rect.m_min[i % 2] = std::numeric_limits<double>::quiet_NaN();
            rects.push_back(rect);
            ids.push_back(static_cast<uint64_t>(i) * 7 + 1);
        }
        std::vector<RTree<uint64_t>::Branch> branches(rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            branches[i].m_rect = rects[i];
            branches[i].m_data = ids[i];
        }
        StableSortPacking<uint64_t> expected;
        expected.load(branches);
        const std::vector<unsigned char> expectedBytes = fileForm(expected);

        RTree<uint64_t> fromLists;
        const double stale[2] = {0.0, 0.0};
        fromLists.insertRect(stale, stale, 99); // replaced by the load
        fromLists.bulkLoad(rects, ids);
        EXPECT_EQ(fileForm(fromLists), expectedBytes);

        RTree<uint64_t> fromBranches;
        fromBranches.bulkLoad(branches);
        EXPECT_TRUE(branches.empty());
        EXPECT_EQ(fileForm(fromBranches), expectedBytes);
    }
}

// Garbage in, but no endless split loop and no broken node structure.
TEST(RTree, NaNRectanglesDoNotStallSplits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Probe<int> tree;
    for (int i = 0; i < 200; ++i)
        tree.insert(i % 3 == 0 ? Box{nan, nan, nan, nan} : Box{double(i), 0, double(i) + 1, 1}, i);
    EXPECT_EQ(tree.checkInvariants(false), 200u);
    tree.search({10, 0, 10, 1});
}

TEST(RTree, OverlapCountsTouchingAndNeverSeparatesOnNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double gap = std::nextafter(1.0, 2.0);
    const RTreeRect unit{{0, 0}, {1, 1}};
    struct Case {
        RTreeRect other;
        bool overlaps;
    };
    const Case cases[] = {
        {{{0.25, 0.25}, {0.75, 0.75}}, true},  // inside
        {{{-1, -1}, {2, 2}}, true},            // around
        {{{1, 0}, {2, 1}}, true},              // touching at +x
        {{{-1, 0}, {0, 1}}, true},             // at -x
        {{{0, 1}, {1, 2}}, true},              // at +y
        {{{0, -1}, {1, 0}}, true},             // at -y
        {{{1, 1}, {2, 2}}, true},              // at a corner
        {{{gap, 0}, {2, 1}}, false},           // apart by one ulp at +x
        {{{-1, 0}, {-1e-300, 1}}, false},      // at -x
        {{{0, gap}, {1, 2}}, false},           // at +y
        {{{0, -1}, {1, -1e-300}}, false},      // at -y
        {{{gap, gap}, {2, 2}}, false},         // beyond a corner
        {{{2, 0.5}, {3, 0.5}}, false},         // beyond in x alone
        {{{0.5, 2}, {0.5, 3}}, false},         // beyond in y alone
        // Each comparison with a NaN is false: a NaN bound never sets a
        // rectangle apart, whichever corner holds it.
        {{{nan, 0}, {2, 1}}, true},
        {{{0, nan}, {1, 2}}, true},
        {{{-1, 0}, {nan, 1}}, true},
        {{{0, -1}, {1, nan}}, true},
        {{{nan, nan}, {nan, nan}}, true},
        // Apart on the other axis still counts.
        {{{nan, 2}, {nan, 3}}, false},
        {{{2, nan}, {3, nan}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.m_min[0] << "," << c.other.m_min[1] << " .. " << c.other.m_max[0]
                                        << "," << c.other.m_max[1]);
        EXPECT_EQ(Vel::Algorithm::RTreeMeasure::overlap(unit, c.other), c.overlaps);
        EXPECT_EQ(Vel::Algorithm::RTreeMeasure::overlap(c.other, unit), c.overlaps);
    }
}

// The paired measures the insertions and splits choose by give, bit for
// bit, what the single measures give for each rectangle: a lane mixed up,
// or a minimum that takes the other coordinate on a tie or a NaN, would
// change which branch an insertion picks and so the tree's shape.
TEST(RTree, PairedMeasuresEqualTheSingleOnes)
{
    using Vel::Algorithm::RTreeMeasure;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double unit = RTreeMeasure::unitVolume();
    const RTreeRect rects[] = {
        {{0, 0}, {1, 1}},
        {{0.25, -3}, {0.5, 0.75}},
        {{-0.0, 0.0}, {0.0, -0.0}},        // signed zeros, a point
        {{0.0, -0.0}, {-0.0, 0.0}},
        {{1e-300, 1e-300}, {3e-300, 2e-300}},
        {{-1e300, 5}, {1e300, 7}},          // squares overflow
        {{0.1, 0.2}, {0.3, 0.7}},           // inexact halves and roots
        {{2, 2}, {1, 1}},                   // inverted
        {{nan, 0}, {1, 1}},
        {{0, 0}, {1, nan}},
        {{nan, nan}, {nan, nan}},
    };
    const auto same = [](double a, double b) {
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b);
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    };
    for (const RTreeRect& with : rects)
        for (const RTreeRect& a : rects)
            for (const RTreeRect& b : rects) {
                SCOPED_TRACE(testing::Message() << &with - rects << " " << &a - rects << " " << &b - rects);
                double own[2];
                double covered[2];
                RTreeMeasure::pairVolumes(with, a, b, unit, own, covered);
                EXPECT_TRUE(same(own[0], RTreeMeasure::volume(a, unit)));
                EXPECT_TRUE(same(own[1], RTreeMeasure::volume(b, unit)));
                EXPECT_TRUE(same(covered[0], RTreeMeasure::volume(RTreeMeasure::cover(with, a), unit)));
                EXPECT_TRUE(same(covered[1], RTreeMeasure::volume(RTreeMeasure::cover(with, b), unit)));
            }
}

TEST(RTree, SearchFindsTheBoxesThatTouchTheWindow)
{
    // A 20 x 20 grid of unit cells, packed and inserted: windows on cell
    // edges and corners find the cells that share them, checked against
    // comparisons written out here.
    std::vector<Box> boxes;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            boxes.push_back(Box{double(x), double(y), double(x + 1), double(y + 1)});
    const Box windows[] = {{3, 3, 3, 3},       {3, 3.5, 3, 3.5}, {0, 0, 20, 0}, {-1, -1, 0, 0},
                           {19.5, 2, 25, 2.5}, {5.25, 7.5, 9, 7.75}, {20, 20, 21, 21}, {-2, 5, -1e-12, 6}};
    Probe<int> inserted;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        inserted.insert(boxes[i], static_cast<int>(i));
    for (const Box& w : windows) {
        SCOPED_TRACE(testing::Message() << w.minX << "," << w.minY << " .. " << w.maxX << "," << w.maxY);
        std::vector<int> expected;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (b.minX <= w.maxX && w.minX <= b.maxX && b.minY <= w.maxY && w.minY <= b.maxY)
                expected.push_back(static_cast<int>(i));
        }
        std::vector<int> found = inserted.search(w);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
    }
}

TEST(RTree, ResultsOutliveRemoveAll)
{
    Probe<int> tree;
    tree.insert({0, 0, 1, 1}, 3);
    tree.search({0, 0, 1, 1});
    tree.removeAll();
    EXPECT_EQ(tree.m_results, std::vector<int>{3});
    EXPECT_EQ(tree.m_rootNode->m_level, 0);
    EXPECT_EQ(tree.m_rootNode->m_count, 0);
    EXPECT_TRUE(tree.search({0, 0, 1, 1}).empty());
}

TEST(RTreeFile, EmptyAndOneEntryFilesHaveTheirExactBytes)
{
    TempDir dir;
    Probe<int> tree;
    ASSERT_TRUE(tree.save(dir.file("empty.rsi").c_str()));
    const std::vector<unsigned char> empty = readAll(dir.file("empty.rsi"));
    ASSERT_EQ(empty.size(), 36u);
    EXPECT_EQ(std::string(empty.begin(), empty.begin() + 4), "RTRE");
    const int32_t header[7] = {0x45525452, 4, 2, 8, 8, 8, 4};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(int32At(empty, 4 * i), header[i]);
    EXPECT_EQ(int32At(empty, 28), 0);  // level
    EXPECT_EQ(int32At(empty, 32), 0);  // count

    Probe<int> loaded;
    loaded.insert({0, 0, 1, 1}, 1);
    ASSERT_TRUE(loaded.load(dir.file("empty.rsi").c_str()));
    EXPECT_EQ(loaded.m_rootNode->m_count, 0);

    tree.insert({1.5, -2, 3, 4}, -7);
    ASSERT_TRUE(tree.save(dir.file("one.rsi").c_str()));
    const std::vector<unsigned char> one = readAll(dir.file("one.rsi"));
    ASSERT_EQ(one.size(), 72u);
    EXPECT_EQ(int32At(one, 32), 1);
    const std::vector<unsigned char> minX = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};  // 1.5, little-endian
    EXPECT_EQ(std::vector<unsigned char>(one.begin() + 36, one.begin() + 44), minX);
    EXPECT_EQ(int32At(one, 68), -7);
}

TEST(RTreeFile, RoundTripKeepsEveryEntryAndTheExactSize)
{
    TempDir dir;
    const std::vector<Box> boxes = randomBoxes(1000, 3);
    Probe<int> tree;
    for (size_t i = 0; i < boxes.size(); ++i)
        tree.insert(boxes[i], static_cast<int>(i));
    ASSERT_TRUE(tree.save(dir.file("big.rsi").c_str()));

    // Header, then 8 bytes a node, 32 a branch and 4 more a leaf entry.
    size_t nodes = 0;
    size_t branches = 0;
    std::vector<const Probe<int>::Node*> stack{tree.m_rootNode};
    while (!stack.empty()) {
        const auto* node = stack.back();
        stack.pop_back();
        ++nodes;
        branches += static_cast<size_t>(node->m_count);
        if (node->m_level > 0) {
            for (int i = 0; i < node->m_count; ++i)
                stack.push_back(node->m_branch[i].m_child);
        }
    }
    EXPECT_EQ(readAll(dir.file("big.rsi")).size(), 28 + 8 * nodes + 32 * branches + 4 * boxes.size());

    Probe<int> loaded;
    ASSERT_TRUE(loaded.load(dir.file("big.rsi").c_str()));
    EXPECT_EQ(loaded.checkInvariants(), boxes.size());
    const std::vector<bool> all(boxes.size(), true);
    for (const Box& query : randomBoxes(20, 8)) {
        const Box wide{query.minX, query.minY, query.maxX + 80, query.maxY + 80};
        EXPECT_EQ(loaded.search(wide), bruteForce(boxes, all, wide));
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        loaded.remove(boxes[i], static_cast<int>(i));
    EXPECT_EQ(loaded.m_rootNode->m_count, 0);
    EXPECT_EQ(loaded.m_rootNode->m_level, 0);
}

TEST(RTreeFile, WideAndPointerIdsRoundTrip)
{
    TempDir dir;
    RTree<uint64_t> wide;
    const double lo[2] = {0, 0};
    const double hi[2] = {1, 1};
    wide.insertRect(lo, hi, 0x0123456789ABCDEFull);
    ASSERT_TRUE(wide.save(dir.file("wide.rsi").c_str()));
    const std::vector<unsigned char> bytes = readAll(dir.file("wide.rsi"));
    EXPECT_EQ(bytes.size(), 76u);
    EXPECT_EQ(int32At(bytes, 4), 8);
    RTree<uint64_t> wideBack;
    ASSERT_TRUE(wideBack.load(dir.file("wide.rsi").c_str()));
    EXPECT_EQ(wideBack.searchRect(lo, hi), std::vector<uint64_t>{0x0123456789ABCDEFull});

    int target = 0;
    RTree<int*> pointers;
    pointers.insertRect(lo, hi, &target);
    ASSERT_TRUE(pointers.save(dir.file("pointers.rsi").c_str()));
    RTree<int*> pointersBack;
    ASSERT_TRUE(pointersBack.load(dir.file("pointers.rsi").c_str()));
    EXPECT_EQ(pointersBack.searchRect(lo, hi), std::vector<int*>{&target});
}

TEST(RTreeFile, ForeignOrDamagedFilesAreRefused)
{
    TempDir dir;
    Probe<int> source;
    std::vector<Box> row;
    for (int i = 0; i < 9; ++i) {
        row.push_back({double(i), 0, double(i + 1), 1});
        source.insert(row.back(), i);
    }
    ASSERT_TRUE(source.save(dir.file("good.rsi").c_str()));
    const std::vector<unsigned char> good = readAll(dir.file("good.rsi"));
    // Root (level 1, two branches) at 28; its first child record follows
    // the first branch rectangle, at 28 + 8 + 32.
    ASSERT_EQ(int32At(good, 28), 1);
    const size_t firstChild = 28 + 8 + 32;
    ASSERT_EQ(int32At(good, firstChild), 0);

    RTree<uint64_t> wideSource;
    const double lo[2] = {0, 0};
    const double hi[2] = {1, 1};
    wideSource.insertRect(lo, hi, 1);
    ASSERT_TRUE(wideSource.save(dir.file("wide.rsi").c_str()));

    struct Damage
    {
        const char* name;
        size_t offset;
        int32_t value;
    };
    const std::vector<Damage> damages = {
        {"file id", 0, 0x45525453},
        {"minimum fill", 24, 3},
        {"root count above 8", 32, 9},
        {"root level out of reach", 28, 1000000},
        {"negative root level", 28, -1},
        {"child count above 8", firstChild + 4, 9},
        {"child count below the minimum fill", firstChild + 4, 3},
        {"child level not one below its parent", firstChild, 1},
    };
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    for (const Damage& d : damages) {
        std::vector<unsigned char> bytes = good;
        putInt32At(bytes, d.offset, d.value);
        files.emplace_back(d.name, bytes);
    }
    for (size_t cut : {size_t(0), size_t(20), size_t(30), size_t(40), good.size() / 2, good.size() - 1})
        files.emplace_back("cut to " + std::to_string(cut) + " bytes",
                           std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(cut)));
    files.emplace_back("ids of 8 bytes", readAll(dir.file("wide.rsi")));

    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        const std::string path = dir.file("damaged.rsi");
        writeAll(path, file.second);
        Probe<int> tree;
        tree.insert({0, 0, 1, 1}, 42);
        EXPECT_FALSE(tree.load(path.c_str()));
        EXPECT_EQ(tree.m_rootNode->m_level, 0);
        EXPECT_EQ(tree.m_rootNode->m_count, 0);

        // The stream form leaves the tree as it was.
        Probe<int> kept;
        kept.insert({0, 0, 1, 1}, 42);
        FILE* stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(kept.load(stream));
        std::fclose(stream);
        EXPECT_EQ(kept.search({0, 0, 1, 1}), std::vector<int>{42});
    }

    Probe<int> tree;
    EXPECT_FALSE(tree.load(dir.file("missing.rsi").c_str()));
}

TEST(RTreeFile, StreamLoadReplacesTheContent)
{
    TempDir dir;
    Probe<int> source;
    source.insert({5, 5, 6, 6}, 2);
    ASSERT_TRUE(source.save(dir.file("one.rsi").c_str()));

    Probe<int> tree;
    for (int i = 0; i < 20; ++i)
        tree.insert({double(i), 0, double(i) + 1, 1}, 100 + i);
    FILE* stream = std::fopen(dir.file("one.rsi").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(tree.load(stream));
    std::fclose(stream);
    EXPECT_EQ(tree.search({-100, -100, 100, 100}), std::vector<int>{2});
}

TEST(RTreeFile, FailedSavesAreReportedAndKeepTheOldFile)
{
    TempDir dir;
    Probe<int> tree;
    for (int i = 0; i < 50; ++i)
        tree.insert({double(i), 0, double(i) + 1, 1}, i);

    EXPECT_FALSE(tree.save(dir.file("no/such/folder/index.rsi").c_str()));

    // A stream that cannot be written.
    writeAll(dir.file("readonly.rsi"), {1, 2, 3});
    FILE* readOnly = std::fopen(dir.file("readonly.rsi").c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(tree.save(readOnly));
    std::fclose(readOnly);

    // A folder in the way: the write succeeds but the replacement cannot,
    // and no temporary file is left behind.
    const std::string blocked = dir.file("blocked.rsi");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((blocked + "/inner").c_str(), 0700), 0);
    EXPECT_FALSE(tree.save(blocked.c_str()));
    struct stat info;
    ASSERT_EQ(stat(blocked.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    std::filesystem::remove_all(blocked);
    std::filesystem::remove(dir.file("readonly.rsi"));
    EXPECT_EQ(dir.entryCount(), 0u);

    // A successful save replaces an older file whole.
    writeAll(dir.file("index.rsi"), std::vector<unsigned char>(5000, 0xAB));
    ASSERT_TRUE(tree.save(dir.file("index.rsi").c_str()));
    Probe<int> loaded;
    ASSERT_TRUE(loaded.load(dir.file("index.rsi").c_str()));
    EXPECT_EQ(loaded.checkInvariants(), 50u);
}
