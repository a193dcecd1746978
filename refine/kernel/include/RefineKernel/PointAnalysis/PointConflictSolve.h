#pragma once

// Point symbols made free of overlap by priority. Labels are handed in one
// by one (the solver owns them), process places them and every label is
// read back once, in the order it was settled, with its final centre and
// visibility:
//
// - first pass: in ascending prior (labels of one prior in the order they
//   were added), each label whose box meets no placed box is placed where
//   it is; the very first label is placed without a test;
// - second pass: the rest, again by prior, are ranked by how many placed
//   boxes they overlap (fewest first, ties in the order they were added)
//   and moved, within their removal radius, off the labels they collide
//   with; a label that finds no free spot comes back at its start, not
//   visible.
//
// Boxes that only share an edge coordinate (exactly, no tolerance) are not
// in conflict, so placed boxes may touch. Placing a label sets its visible
// flag. A label placed in the first pass is never moved again.
//
// The solver owns its labels and index nodes: copies are not supported.

#include <RefineKernel/PointAnalysis/PointLable.h>

#include <Algorithm/index/RTree.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace RefineKernel {

class PointConflictSolve {
public:
    // The labels of one prior value.
    struct ProcessUnit {
        std::vector<PointLable*> lables;
    };

    static PointConflictSolve* create();
    // Deletes the solver when the pointer is not null and nulls the pointer.
    static void destroy(PointConflictSolve*& solver);

    PointConflictSolve();
    ~PointConflictSolve();
    PointConflictSolve(const PointConflictSolve&) = delete;
    PointConflictSolve& operator=(const PointConflictSolve&) = delete;

    // Takes the label over; reset deletes it.
    void addPointLable(PointLable* lable);
    void process();

    std::uint64_t getPointLableCount() const;
    // The result label at the index; null when the index is not below the
    // count. It stays owned by the solver.
    PointLable* getPointLable(std::uint64_t index) const;

    // Deletes the labels and the units, empties the results and the index.
    void reset();

private:
    typedef Algorithm::RTree<PointLable*, double, 2, double, 8, 4> LableRTree;

    // One ranked label of a conflict unit: its position in the unit breaks
    // ties between equal counts.
    struct RankedLable {
        PointLable* lable;
        int conflicts;
        std::size_t order;
    };
    class RankingList;

    void getProcessUnits(const std::vector<PointLable*>& lables, std::vector<ProcessUnit*>& units) const;
    void getPtsNotConflict();
    void dealConflictPts();
    void sortByConflictCnts(ProcessUnit& unit, std::vector<RankedLable>& ranking);
    void dealSingalConflict(PointLable* lable);
    PointLable getReferPointLable(const PointLable& lable, const std::vector<PointLable*>& conflicts,
                                  bool& inside) const;
    PointLable getLineReferLable(const PointLable& lable, const PointLable& a, const PointLable& b) const;
    bool movePoint(PointLable* lable, const PointLable& refer, bool inside);
    bool getNewRemovePoint(PointLable* lable, const PointLable& refer, double angle, double dx, double dy,
                           bool inside);
    bool getNewPointOnXorY(PointLable* lable, double quadrantBase);
    bool isSuitablePt(PointLable* lable, double shiftX, double shiftY);
    void insertToTree(PointLable* lable);
    // -1 without a real conflict, otherwise the number of real conflicts.
    int isConflict(PointLable* lable);
    // The real conflicts in the order the index returns them.
    bool isConflict(PointLable* lable, std::vector<PointLable*>& conflicts);

    static void deleteUnits(std::vector<ProcessUnit*>& units);

    std::vector<PointLable*> m_lables;
    LableRTree m_placed;
    std::vector<ProcessUnit*> m_processUnits;
    std::vector<ProcessUnit*> m_conflictUnits;
    std::vector<PointLable*> m_results;
    // Working buffer of the index searches.
    std::vector<PointLable*> m_hits;
};

} // namespace RefineKernel
} // namespace Vel
