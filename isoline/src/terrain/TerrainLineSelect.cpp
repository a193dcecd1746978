// The minor terrain lines of a connected terrain line network.

#include <IsolineKernel/terrain/TerrainLineSelect.h>
#include <IsolineKernel/terrain/TerrainNetwork.h>
#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <cmath>
#include <memory>
#include <set>

namespace Vel {
namespace IsolineKernel {

namespace {

// Judges each line by the degrees of its two end nodes. Index k names the same line in m_lines and
// in the network, so m_lines must not change once the network is built.
class Selector {
public:
    Selector(const std::vector<TerrainLineSelect::Line>& lines, bool different) : m_different(different)
    {
        for (const TerrainLineSelect::Line& line : lines) {
            if (line.line == nullptr || line.line->getPointsCount() < 2)
                continue;
            // A line whose points all coincide would add two ends to one node and make it look
            // like a junction, so it is dropped before the network is built.
            bool distinct = false;
            for (const Geometries::Point& p : line.line->getPoints())
                distinct = distinct || p != line.line->getStart();
            if (distinct)
                m_lines.push_back(line);
        }
        std::vector<std::pair<Geometries::Point, Geometries::Point>> ends;
        for (const TerrainLineSelect::Line& line : m_lines)
            ends.emplace_back(line.line->getStart(), line.line->getEnd());
        m_network = std::make_unique<TerrainNetwork>(ends);
    }

    TerrainLineSelect::Selection run()
    {
        for (std::size_t a = 0; a < m_lines.size(); ++a)
            evaluate(a);
        return m_selection;
    }

private:
    double length(std::size_t k) const { return m_lines[k].line->getLength(); }
    std::size_t startDegree(std::size_t k) const { return m_network->degree(m_network->startNode(k)); }

    // The first flag written for an id stands. Evaluation reaches the same group of branches once
    // for each of its members, and the set keeps repeated verdicts out of the selection.
    void write(std::size_t k, int flag)
    {
        if (!m_written.insert(m_lines[k].id).second)
            return;
        m_selection.emplace_back(m_lines[k].id, flag);
    }

    // Keeps the branch that best continues the trunk; writes the others.
    void azimuthRule(const std::vector<std::size_t>& branches, std::size_t trunk)
    {
        const double trunkAzimuth = Contour_Algorithm::getLineAzimuth(m_lines[trunk].line);
        std::size_t best = branches.front();
        double bestDifference = 0.0;
        // The first branch is taken whatever its difference, so the starting 0.0 of bestDifference
        // is not compared. On equal differences the earlier branch stays.
        bool first = true;
        for (std::size_t b : branches) {
            double d = std::fabs(Contour_Algorithm::getLineAzimuth(m_lines[b].line) - trunkAzimuth);
            if (d > TerrainLineSelect::kAzimuthFold)
                d -= TerrainLineSelect::kAzimuthFold;
            if (first || d < bestDifference) {
                best = b;
                bestDifference = d;
                first = false;
            }
        }
        for (std::size_t b : branches) {
            if (b != best)
                write(b, 1);
        }
    }

    void evaluate(std::size_t a)
    {
        const int e = m_network->endNode(a);
        const std::size_t endDegree = m_network->degree(e);
        // Free at both ends: an isolated line, judged by its length alone. This is the one case
        // that writes flag 0.
        if (startDegree(a) == 1 && endDegree == 1) {
            if (length(a) < TerrainLineSelect::kIsolatedLength)
                write(a, 0);
            return;
        }
        // From here on a is a branch: it starts at a free end and ends at a junction of three or
        // more ends.
        if (startDegree(a) != 1 || endDegree < 3)
            return;
        std::vector<std::size_t> branches;
        std::size_t through = 0;
        bool hasTrunk = false;
        std::size_t trunk = 0;
        // The spokes include a itself, so branches holds at least a. A spoke whose start is not
        // free is a through line; with exactly one of them it is the trunk.
        for (std::size_t k : m_network->spokes(e)) {
            if (startDegree(k) == 1) {
                branches.push_back(k);
            } else {
                ++through;
                hasTrunk = true;
                trunk = k;
            }
        }
        // With two or more through lines there is no single trunk to compare with, so a is judged
        // alone, by length, and the other branches get their own turn.
        if (through > 1) {
            if (m_different && length(a) < TerrainLineSelect::kCrowdedBranchLength)
                write(a, 1);
            return;
        }
        if (branches.empty())
            return;
        std::size_t shortest = branches.front();
        std::size_t longest = branches.front();
        for (std::size_t b : branches) {
            // Strict comparisons keep the earlier branch on equal lengths, so each member of the
            // group arrives at the same choice.
            if (length(b) < length(shortest))
                shortest = b;
            if (length(b) > length(longest))
                longest = b;
        }
        // All lines here come in from free ends. One is given up, the shortest, and the rest stay.
        if (!hasTrunk) {
            write(shortest, 1);
            return;
        }
        // In this mode a group is left whole when its shortest branch and the trunk together
        // exceed the limit; otherwise direction decides.
        if (!m_different) {
            if (length(shortest) + length(trunk) > TerrainLineSelect::kBranchAndTrunkLength)
                return;
            azimuthRule(branches, trunk);
            return;
        }
        if (length(shortest) > TerrainLineSelect::kShortestBranchLength)
            return;
        // A long enough branch wins by length and the direction of the trunk is not asked. Below
        // that limit the azimuth rule chooses.
        if (length(longest) >= TerrainLineSelect::kLongBranchLength) {
            for (std::size_t b : branches) {
                if (b != longest)
                    write(b, 1);
            }
            return;
        }
        azimuthRule(branches, trunk);
    }

    bool m_different;
    std::vector<TerrainLineSelect::Line> m_lines;
    std::unique_ptr<TerrainNetwork> m_network;
    // Ids already in m_selection.
    std::set<int> m_written;
    TerrainLineSelect::Selection m_selection;
};

} // namespace

TerrainLineSelect::Selection TerrainLineSelect::select(const std::vector<Line>& lines)
{
    return Selector(lines, false).run();
}

TerrainLineSelect::Selection TerrainLineSelect::selectDifferent(const std::vector<Line>& lines)
{
    return Selector(lines, true).run();
}

} // namespace IsolineKernel
} // namespace Vel
