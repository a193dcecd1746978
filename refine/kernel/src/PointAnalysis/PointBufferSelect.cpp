// Selection of points whose label boxes fit: the restrict boxes go in
// first, then the candidates by priority and weight each take their box
// when it is free.

#include <RefineKernel/PointAnalysis/PointBufferSelect.h>

#include <algorithm>
#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Geometries::Envelope;
using Geometries::Point;

namespace {

// The eight label positions in the order they are tried.
const unsigned char kLablePositions[8] = {1, 2, 4, 8, 16, 32, 64, 128};

// The box's corners as the index takes them.
struct BoxCorners {
    double min[2];
    double max[2];
};

BoxCorners cornersOf(const Envelope& box)
{
    return BoxCorners{{box.getMinX(), box.getMinY()}, {box.getMaxX(), box.getMaxY()}};
}

// Runs of equal keys in a list sorted by key: [begin, end) pairs.
template <class Pair>
std::vector<std::pair<std::size_t, std::size_t> > runsOf(const std::vector<Pair>& sorted)
{
    // The step at i == size closes the last run, and testing it first keeps the key from being
    // read past the end. Keys 1, 1, 4 give [0, 2) and [2, 3); an empty list gives no runs.
    std::vector<std::pair<std::size_t, std::size_t> > runs;
    std::size_t begin = 0;
    for (std::size_t i = 1; i <= sorted.size(); ++i)
        if (i == sorted.size() || sorted[i].second != sorted[begin].second) {
            runs.emplace_back(begin, i);
            begin = i;
        }
    return runs;
}

// Sorted by the key with the point index as the tie: the lists are built
// in ascending index, so a stable sort keeps that order among equal keys.
void sortByKey(std::vector<std::pair<unsigned long long, int> >& pairs)
{
    // Smaller numbers come first, both for priority and for weight, so priority 1 gets its boxes
    // before priority 2.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<unsigned long long, int>& a, const std::pair<unsigned long long, int>& b) {
                         return a.second < b.second;
                     });
}

} // namespace

PointBufferSelect* PointBufferSelect::create()
{
    return new PointBufferSelect();
}

void PointBufferSelect::destroy(PointBufferSelect*& object)
{
    delete object;
    object = nullptr;
}

PointBufferSelect::PointBufferSelect()
    : m_xMinDistance(0.0),
      m_yMinDistance(0.0),
      m_symbolWidth(0.0),
      m_symbolHeight(0.0),
      m_processMode(kFixedBoxMode),
      m_useSymbolBoxes(false)
{
}

PointBufferSelect::~PointBufferSelect()
{
    reset();
}

// The returned index is the handle that the setters and getters take. It stays valid until reset.
unsigned long long PointBufferSelect::addSrsPoint(const Point& point)
{
    m_points.push_back(point);
    return m_points.size() - 1;
}

// Restrict points share one numbering with the other points and are told apart only by
// m_restrictIndices.
unsigned long long PointBufferSelect::addRestrictPoint(const Point& point)
{
    m_points.push_back(point);
    const unsigned long long index = m_points.size() - 1;
    m_restrictIndices.insert(index);
    return index;
}

// The first setting for an index stays and later ones are ignored. A point without this entry is
// never considered by process.
void PointBufferSelect::setPointInfo(unsigned long long index, int priority, int weight)
{
    m_pointInfo.emplace(index, std::make_pair(priority, weight));
}

void PointBufferSelect::setPointInfo2(unsigned long long index, int first, int second)
{
    m_pointInfo2.emplace(index, std::make_pair(first, second));
}

void PointBufferSelect::addEnvelopeSize(unsigned long long index, double width, double height)
{
    m_envelopeSizes.emplace(index, std::make_pair(width, height));
}

// The mode is dropped unless the index already belongs to a restrict point, so addRestrictPoint
// has to come first.
void PointBufferSelect::addRestrictEnvelopeMode(unsigned long long index, unsigned char mode)
{
    if (m_restrictIndices.count(index) != 0)
        m_restrictEnvelopeModes.emplace(index, mode);
}

void PointBufferSelect::setMinDistance(double x, double y)
{
    m_xMinDistance = x;
    m_yMinDistance = y;
}

void PointBufferSelect::setSymbolSize(double width, double height)
{
    m_symbolWidth = width;
    m_symbolHeight = height;
}

void PointBufferSelect::setProceeMode(unsigned char mode)
{
    m_processMode = mode;
}

bool PointBufferSelect::getPoint(unsigned long long index, Point& point) const
{
    if (index >= m_points.size())
        return false;
    point = m_points[index];
    return true;
}

// Returns the pair given to setPointInfo2, not the priority and weight of setPointInfo.
bool PointBufferSelect::getPointInfo(unsigned long long index, int& first, int& second) const
{
    const auto found = m_pointInfo2.find(index);
    if (found == m_pointInfo2.end())
        return false;
    first = found->second.first;
    second = found->second.second;
    return true;
}

// Succeeds only for points that process has selected; restrict points get no entry here.
bool PointBufferSelect::getPointEnvelopeMode(unsigned long long index, unsigned char& mode) const
{
    const auto found = m_resEnvelopeModes.find(index);
    if (found == m_resEnvelopeModes.end())
        return false;
    mode = found->second;
    return true;
}

// The minimum distances, the symbol size and the process mode survive a reset.
void PointBufferSelect::reset()
{
    m_points.clear();
    m_pointInfo.clear();
    m_pointInfo2.clear();
    m_envelopeSizes.clear();
    m_restrictIndices.clear();
    m_restrictEnvelopeModes.clear();
    m_resEnvelopeModes.clear();
    m_lableTree.removeAll();
    m_symbolTree.removeAll();
    m_resIndices.clear();
    m_useSymbolBoxes = false;
}

Envelope PointBufferSelect::cacEnvelope(unsigned long long index, unsigned char mode) const
{
    if (index >= m_points.size())
        return Envelope();
    const Point& p = m_points[index];
    double a = m_xMinDistance;
    double b = m_yMinDistance;
    // A size set for this very point replaces the minimum distances as the label's width and
    // height.
    const auto size = m_envelopeSizes.find(index);
    if (size != m_envelopeSizes.end()) {
        a = size->second.first;
        b = size->second.second;
    }
    // Half the label plus half the symbol is the shift that sets the label edge to edge with the
    // symbol. A label 4 wide beside a symbol 2 wide is shifted by 3 and spans x + 1 to x + 5,
    // starting where the symbol ends.
    const double c = a / 2 + m_symbolWidth / 2;
    const double d = b / 2 + m_symbolHeight / 2;
    Envelope box(p.getX() - a / 2, p.getY() - b / 2, p.getX() + a / 2, p.getY() + b / 2);
    double dx = 0.0;
    double dy = 0.0;
    // Keeps only the lowest set bit, so a mode with several bits uses the lowest position: 6
    // becomes 2. The default branch is then left with 128.
    switch (mode & -mode) {
    // Without a bit the box grows to cover all eight positions together: in the 4 and 2 example it
    // reaches 5 to either side.
    case 0:
        box.expandBy(c, d);
        return box;
    case 1: dx = c; break;
    case 2: dx = c; dy = d; break;
    case 4: dy = d; break;
    case 8: dx = -c; dy = d; break;
    case 16: dx = -c; break;
    case 32: dx = -c; dy = -d; break;
    case 64: dy = -d; break;
    default: dx = c; dy = -d; break;
    }
    return Envelope(box.getMinX() + dx, box.getMinY() + dy, box.getMaxX() + dx, box.getMaxY() + dy);
}

bool PointBufferSelect::process()
{
    // The negated comparisons turn away NaN as well as zero and negative distances.
    if (m_points.empty() || !(m_xMinDistance > 0.0) || !(m_yMinDistance > 0.0))
        return false;
    preProcess();
    std::vector<std::pair<unsigned long long, int> > byPriority;
    // Entries for an unknown index are skipped, and so are restrict points, whose boxes are
    // already placed.
    for (const auto& info : m_pointInfo)
        if (info.first < m_points.size() && m_restrictIndices.count(info.first) == 0)
            byPriority.emplace_back(info.first, info.second.first);
    sortByKey(byPriority);
    std::vector<unsigned long long> indices;
    for (const auto& run : runsOf(byPriority)) {
        indices.clear();
        for (std::size_t i = run.first; i < run.second; ++i)
            indices.push_back(byPriority[i].first);
        // The boxes placed here stay in the trees, so later priorities only get the room that is
        // left.
        processOnePrior(indices);
    }
    return true;
}

// Has to run before any candidate is tried. Restrict boxes are entered without a conflict test, so
// they may overlap one another.
void PointBufferSelect::preProcess()
{
    m_useSymbolBoxes = m_symbolWidth > 0.0 && m_symbolHeight > 0.0;
    for (const unsigned long long index : m_restrictIndices) {
        const auto mode = m_restrictEnvelopeModes.find(index);
        // A restrict point without a mode blocks the area of all eight label positions.
        insertBox(m_lableTree, cacEnvelope(index, mode == m_restrictEnvelopeModes.end() ? 0 : mode->second), index);
        if (m_useSymbolBoxes)
            insertBox(m_symbolTree, symbolEnvelope(m_points[index]), index);
    }
}

void PointBufferSelect::processOnePrior(const std::vector<unsigned long long>& indices)
{
    std::vector<std::pair<unsigned long long, int> > byWeight;
    for (const unsigned long long index : indices) {
        const auto info = m_pointInfo.find(index);
        if (info != m_pointInfo.end())
            byWeight.emplace_back(index, info->second.second);
    }
    // Weight orders the points within one priority, and orderWeightRun settles those of equal
    // weight by their place.
    sortByKey(byWeight);
    std::vector<unsigned long long> candidates;
    std::vector<unsigned long long> run;
    for (const auto& range : runsOf(byWeight)) {
        run.clear();
        for (std::size_t i = range.first; i < range.second; ++i)
            run.push_back(byWeight[i].first);
        orderWeightRun(run);
        candidates.insert(candidates.end(), run.begin(), run.end());
    }

    // A greedy pass: a selected point is never withdrawn, so the order of the candidates decides
    // who wins a contested spot.
    for (const unsigned long long index : candidates) {
        const Point& p = m_points[index];
        Envelope symbol;
        if (m_useSymbolBoxes) {
            symbol = symbolEnvelope(p);
            // The symbol must be clear of the labels already placed as well as of the symbols.
            if (cacEnvelopeConflict(symbol))
                continue;
        }
        Envelope lable;
        unsigned char mode = 0;
        if (!chooseLableBox(index, lable, mode))
            continue;
        m_resEnvelopeModes.emplace(index, mode);
        m_resIndices.push_back(index);
        // Without a mode bit the label box is empty and meets nothing, so
        // it is left out of the index.
        if (lable.getMinX() <= lable.getMaxX())
            insertBox(m_lableTree, lable, index);
        // Entered only after the label is chosen. The label touches or covers the point's own
        // symbol box and would otherwise conflict with it.
        if (m_useSymbolBoxes)
            insertBox(m_symbolTree, symbol, index);
    }
}

// Two points go by x, then y; three or more by the squared distance to
// their centroid. Equal keys keep the index order (the run comes sorted by
// index).
void PointBufferSelect::orderWeightRun(std::vector<unsigned long long>& run) const
{
    if (run.size() < 2)
        return;
    // Two points are always equally far from their centroid, so the distance cannot order them.
    if (run.size() == 2) {
        const Point& a = m_points[run[0]];
        const Point& b = m_points[run[1]];
        if (b.getX() < a.getX() || (b.getX() == a.getX() && b.getY() < a.getY()))
            std::swap(run[0], run[1]);
        return;
    }
    double cx = 0.0;
    double cy = 0.0;
    for (const unsigned long long index : run) {
        cx += m_points[index].getX();
        cy += m_points[index].getY();
    }
    cx /= static_cast<double>(run.size());
    cy /= static_cast<double>(run.size());
    std::vector<std::pair<double, unsigned long long> > keyed;
    keyed.reserve(run.size());
    for (const unsigned long long index : run) {
        const double dx = m_points[index].getX() - cx;
        const double dy = m_points[index].getY() - cy;
        keyed.emplace_back(dx * dx + dy * dy, index);
    }
    // Pairs compare by distance first and by index second, which settles ties.
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        run[i] = keyed[i].second;
}

// False when the point finds no free label box.
bool PointBufferSelect::chooseLableBox(unsigned long long index, Envelope& box, unsigned char& mode) const
{
    const Point& p = m_points[index];
    // This mode wins if both bits are set. The box reaches a full minimum distance to each side,
    // twice the width cacEnvelope starts from, and a size set for the point is not used.
    if ((m_processMode & kFixedBoxMode) != 0) {
        mode = 0;
        box = Envelope(p.getX() - m_xMinDistance, p.getY() - m_yMinDistance, p.getX() + m_xMinDistance,
                       p.getY() + m_yMinDistance);
        return !cacEnvelopeConflict(box);
    }
    if ((m_processMode & kEightPositionsMode) != 0) {
        // The first free position is taken, so the order of the table is the order of preference.
        for (const unsigned char position : kLablePositions) {
            box = cacEnvelope(index, position);
            if (!cacEnvelopeConflict(box)) {
                mode = position;
                return true;
            }
        }
        return false;
    }
    // With neither bit set every point gets through, and only the symbol test in processOnePrior
    // can turn one away.
    mode = 0;
    box = Envelope();
    return true;
}

Envelope PointBufferSelect::symbolEnvelope(const Point& point) const
{
    return Envelope(point.getX() - m_symbolWidth / 2, point.getY() - m_symbolHeight / 2,
                    point.getX() + m_symbolWidth / 2, point.getY() + m_symbolHeight / 2);
}

bool PointBufferSelect::cacEnvelopeConflict(const Envelope& box) const
{
    const BoxCorners corners = cornersOf(box);
    // Any hit counts as a conflict, whichever point the box belongs to.
    const auto any = [](unsigned long long) { return true; };
    unsigned long long found = 0;
    if (m_lableTree.findFirst(corners.min, corners.max, any, found))
        return true;
    return m_useSymbolBoxes && m_symbolTree.findFirst(corners.min, corners.max, any, found);
}

void PointBufferSelect::insertBox(BoxTree& tree, const Envelope& box, unsigned long long index)
{
    const BoxCorners corners = cornersOf(box);
    tree.insertRect(corners.min, corners.max, index);
}

} // namespace RefineKernel
} // namespace Vel
