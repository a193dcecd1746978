#pragma once

// The spatial order the triangulation adapter inserts its points in: CGAL's
// spatial sort (after its shuffle, which shuffledEntries makes) with the default
// two-dimensional settings, a multiscale order (the first quarter ordered
// first, down to 16 points) of median Hilbert orders (halves down to 4
// points), whose medians are placed as the GNU standard library's
// nth_element places them. The insertion order decides which diagonal a
// mesh takes between co-circular points and the order of its faces, so the
// order has to be that one, tie for tie.
//
// What it changes is the partition step: nth_element's scans stop on every
// element that is not on the scanning side's part of the pivot, a branch
// the processor guesses wrong about every other element. Here the stops are
// found a block at a time without branching, and then paired in the scans'
// order, which makes the same exchanges and the same cut; and the choice of
// the median of three, made from all three comparisons without branching.

#include <cstddef>

namespace Vel {
namespace Algorithm {

struct HilbertEntry {
    double xy[2];
    std::size_t index;
};

// Writes the entries of the count points (x and y side by side in xy, the
// index of each its place there) into out, which has room for them, in
// the order the engine's shuffle leaves the list of them in input order:
// CGAL's random_shuffle driven by a default-seeded boost::rand48 through
// boost::random_number_generator, the shuffle the engine's spatial sort
// starts with. Step i of that shuffle exchanges the entry at i, still the
// input's i-th, with the one at a drawn place at most i: here the entry
// at the drawn place moves to i and the i-th input entry goes there, the
// same draws in the same order, without the list in input order first.
void shuffledEntries(const double* xy, std::size_t count, HilbertEntry* out);

// Orders the entries in place, comparing their coordinates only. The
// coordinates are finite (a NaN would order them some other way).
void hilbertOrder(HilbertEntry* begin, HilbertEntry* end);

// One of its steps, std::nth_element by ascending x, entry for entry. Seen
// by the tests, which reach the heap selection the step falls back to only
// with an input made to defeat its median choice.
void placeNthByX(HilbertEntry* first, HilbertEntry* nth, HilbertEntry* last);

} // namespace Algorithm
} // namespace Vel
