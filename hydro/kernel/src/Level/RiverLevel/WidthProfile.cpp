// Widths along a main river: the length-to-width table, the curve of trunk
// rivers and the profile from the mouth to the source.

#include <HydroKernel/Level/RiverLevel.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace HydroKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

bool isOpenUnit(double value)
{
    return value > 0.0 && value < 1.0;
}

} // namespace

// An ordered table is cut or extended so that it ends at the standard length with m_toWidth. An
// empty one stays empty, and insertMapNodeWidth then falls back on that same pair.
void RiverLevel::prepareRiverLengthToWidth()
{
    LengthToWidth& table = m_riverLengthToWidth;
    const double standard = m_riverStandardLength;
    const std::pair<double, double> last(standard, m_toWidth);
    if (table.empty())
        return;
    if (table.front().first >= standard) {
        table.assign(1, last);
        return;
    }
    if (standard > table.back().first) {
        table.push_back(last);
        return;
    }
    if (standard == table.back().first) {
        table.back().second = m_toWidth;
        return;
    }
    // A table out of order may offer no bracket; it is left as it is.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        // With entries (10, 1), (50, 3), (100, 6), a standard length of 60 and m_toWidth 5, the
        // bracket is at i = 1 and the table becomes (10, 1), (50, 3), (60, 5).
        if (table[i].first <= standard && table[i + 1].first > standard) {
            table.resize(i + 1);
            if (table[i].first == standard)
                table[i] = last;
            else
                table.push_back(last);
            return;
        }
    }
}

// Prepares the curve that nonLinearGradient reads: a square root up to m_segmentValue1, a cube
// beyond m_segmentValue2 and a straight line between. Limits outside the open unit interval are
// overwritten in the fields themselves.
void RiverLevel::cacNonLinearCoefficient()
{
    double& s1 = m_segmentValue1;
    double& s2 = m_segmentValue2;
    double& a = m_nonLinearSlope;
    double& b = m_nonLinearIntercept;
    const bool valid1 = isOpenUnit(s1);
    const bool valid2 = isOpenUnit(s2);
    if (!valid1)
        s1 = s1 <= 0.0 ? 0.0 : 1.0;
    if (!valid2)
        s2 = s2 <= 0.0 ? 0.0 : 1.0;
    if (valid1 && valid2) {
        a = (s2 * s2 * s2 - std::sqrt(s1)) / (s2 - s1);
        b = s2 * s2 * s2 - a * s2;
        // A falling line would make the river widen upstream. Limits 0.25 and 0.5 give (0.125 -
        // 0.5) / 0.25 = -1.5, so the whole curve becomes the straight line from 0 to 1.
        if (a < 0.0) {
            s1 = 0.0;
            s2 = 1.0;
            a = 1.0;
            b = 0.0;
        }
    } else if (s1 == 0.0) {
        if (valid2) {
            // This slope takes a line through the origin to the cube's value at s2.
            a = s2 * s2;
            b = 0.0;
        } else if (s2 == 1.0) {
            a = 1.0;
            b = 0.0;
        }
    } else if (valid1) {
        // The line must end at (1, 1), whichever side s2 was out of range on: s1 = 0.25 gives
        // slope 2/3 and intercept 1/3.
        s2 = 1.0;
        a = (1.0 - std::sqrt(s1)) / (1.0 - s1);
        b = 1.0 - a;
    }
}

double RiverLevel::nonLinearGradient(double fraction) const
{
    if (fraction <= m_segmentValue1)
        return std::sqrt(fraction);
    if (fraction > m_segmentValue2)
        return fraction * fraction * fraction;
    return m_nonLinearSlope * fraction + m_nonLinearIntercept;
}

// The insert leaves an existing entry alone, so a node shared by several rivers keeps the smallest
// width offered.
void RiverLevel::lowerNodeWidth(TopoNode* node, double width)
{
    std::pair<NodeWidthTable::iterator, bool> entry = m_mapNodeWidth.insert(std::make_pair(node, width));
    if (!entry.second && entry.first->second > width)
        entry.first->second = width;
}

// Arcs and nodes run upstream from the mouth: arcs[i] joins reachedNodes[i] to reachedNodes[i +
// 1]. Arc widths are stored as the upstream end, then the downstream end.
void RiverLevel::insertMapNodeWidth(TopoArcVector& arcs, TopoNodeVector& reachedNodes)
{
    if (arcs.empty() || reachedNodes.empty())
        return;
    TopoNode* mouth = reachedNodes.front();
    const bool trunk = m_toNodeSet.count(mouth) != 0;
    const double length = getMainRiverLength(arcs);
    // Without a table the prepared last length would be the standard length.
    const double lastLength = m_riverLengthToWidth.empty() ? m_riverStandardLength : m_riverLengthToWidth.back().first;
    const double lengthRatio = trunk && lastLength > 0.0 ? length / lastLength : 0.0;

    double upper = m_riverStandardLength;
    double upperWidth = m_toWidth;
    double lower = 0.0;
    double lowerWidth = 0.0;
    for (std::size_t i = 0; i < m_riverLengthToWidth.size(); ++i) {
        if (m_riverLengthToWidth[i].first > length) {
            upper = m_riverLengthToWidth[i].first;
            upperWidth = m_riverLengthToWidth[i].second;
            if (i > 0) {
                lower = m_riverLengthToWidth[i - 1].first;
                lowerWidth = m_riverLengthToWidth[i - 1].second;
            }
            break;
        }
    }
    // Linear interpolation: between (10, 1) and (50, 3), a length of 20 gives 3 - 30 / 40 * 2 =
    // 1.5.
    const double tableWidth =
        upper - lower > 0.0 ? upperWidth - (upper - length) / (upper - lower) * (upperWidth - lowerWidth) : upperWidth;
    NodeWidthTable::const_iterator known = m_mapNodeWidth.find(mouth);
    const double before = known != m_mapNodeWidth.end() ? known->second : upperWidth;
    // Past the last entry the interpolation overshoots: standard length 60, m_toWidth 5 and length
    // 90 give 7.5, which upperWidth cuts to 5. A width already recorded at the mouth also caps the
    // river joining there.
    const double mouthWidth =
        m_fromWidth > tableWidth ? m_fromWidth : std::min(tableWidth, std::min(before, upperWidth));
    lowerNodeWidth(mouth, mouthWidth);

    if (arcs.size() == 1)
        m_mapArcWidth.insert(std::make_pair(arcs.front(), std::make_pair(m_fromWidth, mouthWidth)));
    if (arcs.size() < 2)
        return;

    const bool curved = trunk && m_isNonLinearofMainRiverGradient && (m_lengthRate <= 0.0 || lengthRatio > m_lengthRate);
    double walked = 0.0;
    double mouthDrop = 0.0;
    for (std::size_t i = 0; i < arcs.size() && i + 1 < reachedNodes.size(); ++i) {
        TopoNode* downstream = reachedNodes[i];
        TopoNode* upstream = reachedNodes[i + 1];
        const double arcLength = arcs[i]->getLineString()->getLength();
        walked += arcLength;
        NodeWidthTable::const_iterator down = m_mapNodeWidth.find(downstream);
        if (down == m_mapNodeWidth.end())
            continue;
        const double downWidth = down->second;
        // The total drop is fixed at the mouth; later arcs share it out.
        if (i == 0)
            mouthDrop = downWidth - m_fromWidth;
        // The source arc ends at exactly m_fromWidth, free of rounding from the steps before.
        if (i + 1 == arcs.size()) {
            m_mapArcWidth.insert(std::make_pair(arcs[i], std::make_pair(m_fromWidth, downWidth)));
            return;
        }
        const double mouthAt = mouthDrop + m_fromWidth;
        double width = 0.0;
        if (curved) {
            const double fraction = length > 0.0 ? walked / length : 1.0;
            const double fall = (m_nonLinearMode & 1) != 0 ? nonLinearGradient(fraction) : fraction * fraction;
            // Measured from the mouth, not the previous node: mouth 10, m_fromWidth 2 and a
            // squared fraction of 0.5 give 10 - 0.25 * 8 = 8.
            width = mouthAt - fall * mouthDrop;
        } else {
            width = downWidth - mouthDrop * (length > 0.0 ? arcLength / length : 0.0);
        }
        // A downstream node lowered earlier by another river could otherwise push the result below
        // m_fromWidth.
        width = std::max(width, m_fromWidth);
        lowerNodeWidth(upstream, width);
        m_mapArcWidth.insert(std::make_pair(arcs[i], std::make_pair(width, downWidth)));
    }
}

} // namespace HydroKernel
} // namespace Vel
