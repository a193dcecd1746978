// The solver's lifecycle, the grouping by priority, the two passes, the
// ranking of a conflict unit and the placed-label index.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

namespace Vel {
namespace RefineKernel {

namespace {

struct LableBox {
    double min[2];
    double max[2];
};

LableBox lableBoxOf(const PointLable& lable)
{
    const Geometries::Envelope envelope = getLableEnvelope(lable);
    return LableBox{{envelope.getMinX(), envelope.getMinY()}, {envelope.getMaxX(), envelope.getMaxY()}};
}

// Closed boxes that the index found overlapping conflict unless they only
// share an edge coordinate; the comparison is exact on purpose, so that a
// label moved by a separation offset sits exactly against its neighbour.
bool lableBoxesOnlyTouch(const LableBox& a, const LableBox& b)
{
    return a.max[0] == b.min[0] || a.min[0] == b.max[0] || a.min[1] == b.max[1] || a.max[1] == b.min[1];
}

} // namespace

// The ranking of one conflict unit, kept current after every placed move.
// Placed boxes are only ever added, so a count changes only for the waiting
// labels whose boxes really overlap the box just placed, and it only grows:
// no waiting label becomes free of conflict. Updating those counts in an
// ordered set keyed by (count, position in the unit) gives the same list as
// ranking the whole unit again with a stable sort.
class PointConflictSolve::RankingList {
public:
    explicit RankingList(const std::vector<RankedLable>& ranked) : m_entries(ranked)
    {
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::size_t> ids;
        rects.reserve(ranked.size());
        ids.reserve(ranked.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_keys.insert(std::make_pair(m_entries[i].conflicts, i));
            const LableBox box = lableBoxOf(*m_entries[i].lable);
            Algorithm::RTreeRect rect;
            std::copy(box.min, box.min + 2, rect.m_min);
            std::copy(box.max, box.max + 2, rect.m_max);
            rects.push_back(rect);
            ids.push_back(i);
        }
        m_waiting.bulkLoad(rects, ids);
    }

    bool empty() const { return m_keys.empty(); }

    // Takes the first label off the list.
    PointLable* takeFirst()
    {
        const std::size_t entry = m_keys.begin()->second;
        m_keys.erase(m_keys.begin());
        const LableBox box = lableBoxOf(*m_entries[entry].lable);
        m_waiting.removeRect(box.min, box.max, entry);
        return m_entries[entry].lable;
    }

    void countPlaced(const PointLable& placed)
    {
        const LableBox box = lableBoxOf(placed);
        m_hits.clear();
        m_waiting.searchRect(box.min, box.max, m_hits);
        for (const std::size_t entry : m_hits) {
            const LableBox waiting = lableBoxOf(*m_entries[entry].lable);
            if (lableBoxesOnlyTouch(waiting, box))
                continue;
            RankedLable& ranked = m_entries[entry];
            m_keys.erase(std::make_pair(ranked.conflicts, entry));
            ++ranked.conflicts;
            m_keys.insert(std::make_pair(ranked.conflicts, entry));
        }
    }

private:
    std::vector<RankedLable> m_entries;
    std::set<std::pair<int, std::size_t> > m_keys;
    Algorithm::RTree<std::size_t, double, 2, double, 8, 4> m_waiting;
    std::vector<std::size_t> m_hits;
};

PointConflictSolve* PointConflictSolve::create()
{
    return new PointConflictSolve();
}

void PointConflictSolve::destroy(PointConflictSolve*& solver)
{
    delete solver;
    solver = nullptr;
}

PointConflictSolve::PointConflictSolve() = default;

PointConflictSolve::~PointConflictSolve()
{
    reset();
}

void PointConflictSolve::addPointLable(PointLable* lable)
{
    m_lables.push_back(lable);
}

std::uint64_t PointConflictSolve::getPointLableCount() const
{
    return m_results.size();
}

PointLable* PointConflictSolve::getPointLable(std::uint64_t index) const
{
    return index < m_results.size() ? m_results[index] : nullptr;
}

void PointConflictSolve::deleteUnits(std::vector<ProcessUnit*>& units)
{
    for (ProcessUnit* unit : units)
        delete unit;
    units.clear();
}

void PointConflictSolve::reset()
{
    for (PointLable*& lable : m_lables)
        PointLable::destroy(lable);
    m_lables.clear();
    deleteUnits(m_processUnits);
    deleteUnits(m_conflictUnits);
    m_results.clear();
    m_placed.removeAll();
}

void PointConflictSolve::getProcessUnits(const std::vector<PointLable*>& lables,
                                         std::vector<ProcessUnit*>& units) const
{
    // Stable, so that labels of one prior keep the order they were added in.
    std::vector<PointLable*> sorted(lables);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PointLable* a, const PointLable* b) { return a->prior < b->prior; });
    for (PointLable* lable : sorted) {
        if (units.empty() || units.back()->lables.front()->prior != lable->prior)
            units.push_back(new ProcessUnit());
        units.back()->lables.push_back(lable);
    }
}

void PointConflictSolve::process()
{
    if (m_lables.empty())
        return;
    deleteUnits(m_processUnits);
    deleteUnits(m_conflictUnits);
    getProcessUnits(m_lables, m_processUnits);
    if (m_processUnits.empty())
        return;
    getPtsNotConflict();
    dealConflictPts();
}

void PointConflictSolve::getPtsNotConflict()
{
    bool first = true;
    for (ProcessUnit* unit : m_processUnits) {
        for (PointLable* lable : unit->lables) {
            if (first || isConflict(lable) == -1)
                insertToTree(lable);
            first = false;
        }
    }
}

void PointConflictSolve::dealConflictPts()
{
    std::unordered_set<const PointLable*> settled(m_results.begin(), m_results.end());
    std::vector<PointLable*> remaining;
    for (PointLable* lable : m_lables)
        if (settled.count(lable) == 0)
            remaining.push_back(lable);
    getProcessUnits(remaining, m_conflictUnits);

    std::vector<RankedLable> ranked;
    for (ProcessUnit* unit : m_conflictUnits) {
        if (unit->lables.empty())
            continue;
        sortByConflictCnts(*unit, ranked);
        RankingList ranking(ranked);
        while (!ranking.empty()) {
            PointLable* lable = ranking.takeFirst();
            dealSingalConflict(lable);
            if (lable->visible)
                ranking.countPlaced(*lable);
        }
        // Every label left after the ranking has been dealt with.
        unit->lables.clear();
    }
}

void PointConflictSolve::sortByConflictCnts(ProcessUnit& unit, std::vector<RankedLable>& ranking)
{
    ranking.clear();
    std::vector<PointLable*> waiting;
    for (PointLable* lable : unit.lables) {
        const int conflicts = isConflict(lable);
        if (conflicts == -1) {
            insertToTree(lable);
            continue;
        }
        ranking.push_back(RankedLable{lable, conflicts, waiting.size()});
        waiting.push_back(lable);
    }
    unit.lables.swap(waiting);
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const RankedLable& a, const RankedLable& b) { return a.conflicts < b.conflicts; });
}

void PointConflictSolve::insertToTree(PointLable* lable)
{
    const LableBox box = lableBoxOf(*lable);
    m_placed.insertRect(box.min, box.max, lable);
    lable->visible = true;
    m_results.push_back(lable);
}

int PointConflictSolve::isConflict(PointLable* lable)
{
    const LableBox box = lableBoxOf(*lable);
    m_hits.clear();
    m_placed.searchRect(box.min, box.max, m_hits);
    int conflicts = 0;
    for (const PointLable* hit : m_hits)
        if (!lableBoxesOnlyTouch(box, lableBoxOf(*hit)))
            ++conflicts;
    return conflicts == 0 ? -1 : conflicts;
}

bool PointConflictSolve::isConflict(PointLable* lable, std::vector<PointLable*>& conflicts)
{
    conflicts.clear();
    const LableBox box = lableBoxOf(*lable);
    m_placed.searchRect(box.min, box.max, conflicts);
    const auto touchesOnly = [&box](const PointLable* hit) { return lableBoxesOnlyTouch(box, lableBoxOf(*hit)); };
    conflicts.erase(std::remove_if(conflicts.begin(), conflicts.end(), touchesOnly), conflicts.end());
    return !conflicts.empty();
}

} // namespace RefineKernel
} // namespace Vel
