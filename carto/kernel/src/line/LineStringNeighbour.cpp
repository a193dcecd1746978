/*
 * Finds which of a set of lines lie next to each other by triangulating them together and pairing
 * the lines that meet on one triangle. A line is known throughout by its position in m_lines: that
 * number travels into the triangulation as a double attribute, comes back from the triangle nodes,
 * and keys m_adjacency. The calls depend on each other in order: add the lines and any point
 * lists, build the triangulation, gather the pairs, then query. The line pointers are borrowed and
 * not freed here, so the lines must outlive the object.
 */
#include <CartoKernel/line/LineStringNeighbour.h>

#include <CartoKernel/index/GeometryPointRTree.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::DelaunayTopology;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Junction values are registered at owner vertices with the smaller tolerance and looked up at
// triangle nodes with the larger one, so a node slightly off the registered vertex still finds
// them.
constexpr double kRegisterTolerance = 0.01;
constexpr double kLookupTolerance = 0.1;

struct PointIndexDeleter {
    void operator()(GeometryPointRTree* index) const { GeometryPointRTree::destroy(index); }
};

} // namespace

void LineStringNeighbour::TriangulationDeleter::operator()(DelaunayTopology* topology) const
{
    DelaunayTopology::destroy(topology);
}

LineStringNeighbour::LineStringNeighbour() : m_triangulation(DelaunayTopology::create()), m_hasJunctions(false) {}

LineStringNeighbour::~LineStringNeighbour()
{
    reset();
}

// The copy gets an empty triangulation but the finished adjacency, so it can answer queries at
// once. m_hasJunctions starts false because the registered junction values live in the
// triangulation that was not copied.
LineStringNeighbour::LineStringNeighbour(const LineStringNeighbour& other)
    : m_triangulation(DelaunayTopology::create()), m_lines(other.m_lines), m_adjacency(other.m_adjacency),
      m_pointLists(other.m_pointLists), m_pointListLines(other.m_pointListLines), m_hasJunctions(false)
{
}

LineStringNeighbour& LineStringNeighbour::operator=(const LineStringNeighbour& other)
{
    // Without this test a self-assignment would clear the object's own triangulation and junction
    // flag.
    if (this == &other)
        return *this;
    if (m_triangulation)
        m_triangulation->clear(true);
    else
        m_triangulation.reset(DelaunayTopology::create());
    m_hasJunctions = false;
    m_lines = other.m_lines;
    m_adjacency = other.m_adjacency;
    m_pointLists = other.m_pointLists;
    m_pointListLines = other.m_pointListLines;
    return *this;
}

LineStringNeighbour* LineStringNeighbour::create()
{
    return new LineStringNeighbour();
}

void LineStringNeighbour::destroy(LineStringNeighbour*& object)
{
    delete object;
    object = nullptr;
}

void LineStringNeighbour::reset()
{
    if (m_triangulation)
        m_triangulation->clear(true);
    m_hasJunctions = false;
    m_lines.clear();
    m_adjacency.clear();
    m_pointLists.clear();
    m_pointListLines.clear();
}

// Adding the same line twice gives it two positions; the build and the query both have to cope
// with that.
void LineStringNeighbour::addLineString(const LineString* line)
{
    if (line != nullptr)
        m_lines.push_back(line);
}

void LineStringNeighbour::setPointVecAndLine(std::vector<Geometries::GeoVectorT<Point*> >& pointLists,
                                             Geometries::GeoVectorT<const LineString*>& lines)
{
    // If either argument is empty the call changes nothing, and lists set earlier stay in force.
    if (pointLists.empty() || lines.empty())
        return;
    m_pointLists = pointLists;
    m_pointListLines = lines;
}

void LineStringNeighbour::buildDelaunayTopo()
{
    if (!m_triangulation)
        return;
    // The attribute is the line's position, which ties a triangle node back to m_lines.
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_triangulation->addGeometry(m_lines[i], static_cast<double>(i), true, false);

    if (!m_pointLists.empty()) {
        // One vertex index over all source lines answers which lines have a
        // vertex exactly at a point.
        std::unique_ptr<GeometryPointRTree, PointIndexDeleter> vertices(GeometryPointRTree::create());
        std::unordered_map<const LineString*, std::vector<int> > positions;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            std::vector<int>& at = positions[m_lines[i]];
            // A line added twice is indexed once, on its first position, while both positions are
            // recorded. Otherwise its vertices would be found twice.
            if (at.empty())
                vertices->insertLineString(const_cast<LineString*>(m_lines[i]));
            at.push_back(static_cast<int>(i));
        }
        // Lists and owners are paired by index, and a surplus on either side is ignored.
        const std::size_t lists = std::min(m_pointLists.size(), m_pointListLines.size());
        for (std::size_t i = 0; i < lists; ++i) {
            const LineString* owner = m_pointListLines[i];
            for (const Point* point : m_pointLists[i]) {
                if (point == nullptr)
                    continue;
                GeometryPointRTree::ItemList items;
                vertices->search(*point, items);
                std::set<const LineString*> seen;
                std::set<int> indices;
                for (GeometryPointRTree::ItemId id : items) {
                    LineString* line = nullptr;
                    std::uint64_t vertex = 0;
                    // A closed line can hit the same point with two vertices; seen lets it count
                    // once.
                    if (!vertices->getSearchInfo(id, line, vertex) || !seen.insert(line).second)
                        continue;
                    for (int position : positions[line])
                        indices.insert(position);
                }
                if (indices.size() < 2)
                    continue;
                if (owner != nullptr) {
                    m_hasJunctions = true;
                    Algorithm::AlgorithmVectorT<double> values;
                    for (int index : indices)
                        values.push_back(static_cast<double>(index));
                    // The values go onto all vertices of the owner, not just the junction, so a
                    // triangle touching the owner anywhere is taken to touch the lines that meet
                    // there.
                    for (std::uint64_t k = 0; k < owner->getPointsCount(); ++k)
                        m_triangulation->addNodeAttributes(owner->getPoint(k), values, kRegisterTolerance);
                }
                // The first point shared by two positions settles the list; later points in it are
                // not examined.
                break;
            }
        }
    }
    m_triangulation->buildDelaunayTopology(Algorithm::Delaunay::DelaunayType_ConstrainedHull, true, nullptr);
}

void LineStringNeighbour::cacAdjacentInfo()
{
    if (!m_triangulation)
        return;
    // Pairs are gathered first and entered once each: a pair of lines is met
    // on many triangles.
    std::vector<std::pair<int, int> > pairs;
    Algorithm::AlgorithmVectorT<double> values;
    std::vector<int> lines;
    for (Algorithm::TriTopoPolygon* triangle : m_triangulation->getTriTopoPolygons()) {
        if (triangle == nullptr || !triangle->getFlag())
            continue;
        triangle->cacNodeAttributeSize();
        if (triangle->getNodeAttributeSize() < 2)
            continue;
        lines.clear();
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k) {
            const Algorithm::TriTopoNode* node = triangle->getNode(k);
            if (node == nullptr)
                continue;
            values.clear();
            // Junction values replace the node's own attribute where they are found. The flag
            // spares the search when none were registered.
            if (m_hasJunctions && m_triangulation->searchNodeAttributes(node->getPoint(), values, kLookupTolerance)) {
                for (double value : values)
                    lines.push_back(static_cast<int>(value));
            } else {
                lines.push_back(static_cast<int>(node->getAttribute()));
            }
        }
        // Repeats must go before pairing: nodes with 0, 3 and 3 reduce to {0, 3}, which yields the
        // pairs (0, 3) and (3, 0). Both directions are stored, so the relation can be queried from
        // either line.
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        for (int a : lines)
            for (int b : lines)
                if (b != a)
                    pairs.emplace_back(a, b);
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // The pairs are sorted, so the neighbours of one line arrive in ascending order and the end is
    // the right place to insert them.
    for (const auto& pair : pairs)
        m_adjacency[pair.first].insert(m_adjacency[pair.first].end(), pair.second);
}

// Neighbours are appended to out, which is not cleared first. A null or unknown line, or one
// without neighbours, adds nothing, and a line added twice is answered from its first position.
void LineStringNeighbour::getLineStringAdjacentInfo(const LineString* line,
                                                    Geometries::GeoVectorT<const LineString*>& out) const
{
    if (line == nullptr)
        return;
    int position = -1;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] == line) {
            position = static_cast<int>(i);
            break;
        }
    }
    if (position < 0)
        return;
    const auto entry = m_adjacency.find(position);
    if (entry == m_adjacency.end())
        return;
    for (int index : entry->second)
        if (index >= 0 && static_cast<std::size_t>(index) < m_lines.size())
            out.push_back(m_lines[index]);
}

} // namespace CartoKernel
} // namespace Vel
