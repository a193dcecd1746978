// The land-use processor's class area-ratio adjustment of the split shares:
// one iteration measures every first-level class's area after the split
// against its area before and, for every weighted split land, moves share
// from neighbours of classes gaining too much to neighbours of classes
// gaining too little, using the room of the classes within their range.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Vel {
namespace RefineKernel {

namespace {

// A missing class counts as 0, which suits the sums and differences below: a class that gained or
// lost nothing simply has no entry.
double ratioLookup(const std::map<std::string, double>& values, const std::string& code)
{
    const auto value = values.find(code);
    return value != values.end() ? value->second : 0.0;
}

std::string ratioFormat(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lf", value);
    return text;
}

} // namespace

// Returns false when there is nothing left to do: either all classes are within range, or no land
// can exchange share between its neighbours. True means only that the lands were gone through,
// since each of them may still end up unchanged. Lands added to exhausted are left out as long as
// the caller passes the same set in again.
bool LandUseProcessor::mergeSplitAdjust(double splitTotal, const LandSet& weighted, const ClassAreaMap& splitAreas,
                                        const ClassAreaMap& wholeAreas, LandSet& exhausted)
{
    ClassAreaMap gains;
    cacDeltaArea(gains);
    std::map<std::string, double> ratios;
    CodeSet outOfRange;
    if (!cacAreaRatioOutRange(splitAreas, gains, wholeAreas, ratios, outOfRange))
        return false;
    CodeSet above, below, inRange;
    for (const auto& whole : wholeAreas) {
        if (outOfRange.count(whole.first) == 0)
            inRange.insert(whole.first);
        else if (ratioLookup(ratios, whole.first) > 1)
            above.insert(whole.first);
        else
            below.insert(whole.first);
    }
    LandSet valid;
    cacNeighborValidArea(weighted, above, below, inRange, valid);
    // Taken out before validTotal is summed, so that the demand is divided among the lands that
    // can still move share.
    for (LandId land : exhausted)
        valid.erase(land);
    if (valid.empty())
        return false;
    double validTotal = 0;
    for (LandId land : valid)
        validTotal += m_featureAreaMap.at(land);
    std::map<std::string, double> excess, deficit;
    std::map<std::string, std::pair<double, double>> room;
    cacAreaAdjustWhole(above, below, inRange, ratios, excess, deficit, room);
    // The class figures are computed once, before this loop. Each land is thus adjusted against
    // the same state, whatever the order, and the moved shares show in the ratios only when the
    // next call runs cacDeltaArea.
    for (LandId land : valid) {
        bool landExhausted = false;
        cacSmallAreaAdjustSmall(landExhausted, land, above, below, inRange, splitTotal, validTotal, excess, deficit,
                                room);
        if (landExhausted)
            exhausted.insert(land);
    }
    return true;
}

// m_splitDeltaAreaMap lists, for each receiving land, the shares it gets from the split lands.
// Their sum is credited to the first-level class of the receiver.
void LandUseProcessor::cacDeltaArea(ClassAreaMap& gains)
{
    for (const auto& entry : m_splitDeltaAreaMap) {
        const std::string firstLevel = firstLevelClass(m_featureAttributeMap.at(entry.first));
        if (firstLevel.empty())
            continue;
        double sum = 0;
        for (const auto& share : entry.second)
            sum += share.second;
        gains[firstLevel] += sum;
    }
}

// The ratio is the class's area after the split over its area before: a is the old area, b what
// the class gives up by splitting, f what it gains. With a = 1000, b = 100 and f = 130 the ratio
// is 1.03.
bool LandUseProcessor::cacAreaRatioOutRange(const ClassAreaMap& splitAreas, const ClassAreaMap& gains,
                                            const ClassAreaMap& wholeAreas, std::map<std::string, double>& ratios,
                                            CodeSet& outOfRange)
{
    m_ratioTable.clear();
    m_ratioTable.push_back("land class area ratio:");
    for (const auto& whole : wholeAreas) {
        const std::string& code = whole.first;
        const double a = whole.second;
        const double b = ratioLookup(splitAreas, code);
        const double f = ratioLookup(gains, code);
        // A class without area has no ratio: it counts as in range (and,
        // below, as having no room).
        const double g = a != 0 ? (f + a - b) / a : 1.0;
        ratios.emplace(code, g);
        // The margin of 0.002 keeps classes at the edge from being adjusted again and again. With
        // a range of 0.02 the limit is 0.022, so 1.03 is out of range and 1.02 is not.
        if (a != 0 && std::fabs(g - 1) > cacAreaRatioRange(code) + 0.002)
            outOfRange.insert(code);
        // The columns are the class, its ratio, the area after the split and the area before. The
        // table is rebuilt on every call and so shows the latest measurement.
        m_ratioTable.push_back(code + "\t" + ratioFormat(g) + "  " + ratioFormat(f + a - b) + "  " +
                               ratioFormat(a));
    }
    m_ratioTable.push_back("");
    return !outOfRange.empty();
}

double LandUseProcessor::cacAreaRatioRange(const std::string& code) const
{
    const auto range = m_areaRatioRanges.find(code);
    return range != m_areaRatioRanges.end() ? range->second : m_areaRatioRange;
}

void LandUseProcessor::cacAreaAdjustWhole(const CodeSet& above, const CodeSet& below, const CodeSet& inRange,
                                          const std::map<std::string, double>& ratios,
                                          std::map<std::string, double>& excess,
                                          std::map<std::string, double>& deficit,
                                          std::map<std::string, std::pair<double, double>>& room)
{
    for (const std::string& code : above)
        excess.emplace(code, ratioLookup(ratios, code) - 1 - cacAreaRatioRange(code));
    for (const std::string& code : below)
        deficit.emplace(code, 1 - cacAreaRatioRange(code) - ratioLookup(ratios, code));
    for (const std::string& code : inRange) {
        const double g = ratioLookup(ratios, code);
        const double range = cacAreaRatioRange(code);
        // The first value is the room to grow, the second the room to shrink. Because of the 0.002
        // margin in cacAreaRatioOutRange, one of them can be slightly negative, for example -0.001
        // to grow at a ratio of 1.021 and a range of 0.02.
        room.emplace(code, std::make_pair(1 + range - g, g - 1 + range));
    }
}

void LandUseProcessor::cacNeighborValidArea(const LandSet& weighted, const CodeSet& above, const CodeSet& below,
                                            const CodeSet& inRange, LandSet& valid)
{
    for (LandId land : weighted) {
        if (firstLevelClass(m_featureAttributeMap.at(land)).empty())
            continue;
        LandSet a, b, i;
        calcNeighborClassInfo(land, above, below, inRange, a, b, i);
        // Share can only move between groups, so the land needs neighbours in at least two of the
        // three. If all its neighbours are in classes above their range, there is nobody to pass
        // the excess to.
        if (int(!a.empty()) + int(!b.empty()) + int(!i.empty()) >= 2)
            valid.insert(land);
    }
}

// Sorts the land's neighbours by the state of their class. The sets are only added to, so callers
// pass empty ones. With fewer than two neighbours they stay empty, which makes
// cacNeighborValidArea reject the land.
void LandUseProcessor::calcNeighborClassInfo(LandId land, const CodeSet& above, const CodeSet& below,
                                             const CodeSet& inRange, LandSet& aboveLands, LandSet& belowLands,
                                             LandSet& inRangeLands)
{
    const std::vector<LandId>& neighbours = m_splitNeighbourMap.at(land);
    if (neighbours.size() < 2)
        return;
    const std::vector<double>& shares = m_splitAreaMap.at(land);
    // Neighbours and shares belong together by index. A neighbour with a zero share is passed over
    // here, as in the class sums and positions of cacSmallAreaAdjustSmall; the three filters have
    // to agree.
    for (std::size_t i = 0; i < neighbours.size() && i < shares.size(); ++i) {
        const std::string firstLevel = firstLevelClass(m_featureAttributeMap.at(neighbours[i]));
        if (firstLevel.empty() || shares[i] == 0)
            continue;
        if (above.count(firstLevel) != 0)
            aboveLands.insert(neighbours[i]);
        else if (below.count(firstLevel) != 0)
            belowLands.insert(neighbours[i]);
        else if (inRange.count(firstLevel) != 0)
            inRangeLands.insert(neighbours[i]);
    }
}

// Divides the amount among the classes of the given lands in proportion to their class amounts: 30
// over amounts of 2 and 1 gives 20 and 10, or -20 and -10 for a decrease.
bool LandUseProcessor::calcNewSplitArea(const LandSet& lands, double amount,
                                        const std::map<std::string, double>& classAmounts, bool decrease,
                                        std::map<std::string, double>& classDeltas)
{
    std::map<std::string, double> kept;
    double sum = 0;
    for (LandId land : lands) {
        const std::string firstLevel = firstLevelClass(m_featureAttributeMap.at(land));
        const auto value = classAmounts.find(firstLevel);
        // The emplace must come last: it records the class and fails for one already seen, so a
        // class counts once however many neighbours belong to it.
        if (firstLevel.empty() || value == classAmounts.end() || !kept.emplace(firstLevel, value->second).second)
            continue;
        sum += value->second;
    }
    // Written as a negation so that NaN is refused as well as zero and negative sums. No deltas
    // are added in that case, and the caller then drops the whole move.
    if (!(sum > 0))
        return false;
    for (const auto& entry : kept) {
        const double delta = amount * entry.second / sum;
        classDeltas.emplace(entry.first, decrease ? -delta : delta);
    }
    return true;
}

// Works out how much share each neighbouring class should gain or lose, balances the two sides,
// spreads the result over the single neighbours and applies it only if no share becomes negative.
// Only that last check sets exhausted; after any other early return the land stays eligible for
// the next iteration.
void LandUseProcessor::cacSmallAreaAdjustSmall(bool& exhausted, LandId land, const CodeSet& above,
                                               const CodeSet& below, const CodeSet& inRange, double splitTotal,
                                               double validTotal, const std::map<std::string, double>& excess,
                                               const std::map<std::string, double>& deficit,
                                               const std::map<std::string, std::pair<double, double>>& room)
{
    exhausted = false;
    LandSet a, b, in;
    calcNeighborClassInfo(land, above, below, inRange, a, b, in);
    const std::vector<LandId>& neighbours = m_splitNeighbourMap.at(land);
    if (neighbours.empty())
        return;
    const double y = m_featureAreaMap.at(land);
    // A reference into m_splitAreaMap: the additions at the end change the stored shares directly.
    std::vector<double>& shares = m_splitAreaMap.at(land);

    // The neighbours' classes, and the area around the land per class.
    std::vector<std::string> classes(neighbours.size());
    std::map<std::string, double> around;
    for (std::size_t i = 0; i < neighbours.size() && i < shares.size(); ++i) {
        classes[i] = firstLevelClass(m_featureAttributeMap.at(neighbours[i]));
        if (!classes[i].empty() && shares[i] != 0)
            around[classes[i]] += m_featureAreaMap.at(neighbours[i]);
    }
    std::map<std::string, double> need;
    std::map<std::string, double> grow, shrink;
    // The land carries a part of each class's demand according to its own area. With 5000 of a
    // class around it, an excess of 0.01, a land area of 20 and a validTotal of 200, the need is
    // 5000 * 0.01 * 20 / 200 = 5. Room is measured against splitTotal instead, so with 400 there
    // the same figures give 2.5.
    for (const auto& entry : around) {
        const std::string& code = entry.first;
        const auto e = excess.find(code);
        const auto d = deficit.find(code);
        const auto r = room.find(code);
        if (e != excess.end())
            need.emplace(code, entry.second * e->second * y / validTotal);
        else if (d != deficit.end())
            need.emplace(code, entry.second * d->second * y / validTotal);
        else if (r != room.end()) {
            grow.emplace(code, entry.second * r->second.first * y / splitTotal);
            shrink.emplace(code, entry.second * r->second.second * y / splitTotal);
        }
    }
    auto classOf = [&](LandId neighbour) { return firstLevelClass(m_featureAttributeMap.at(neighbour)); };
    double e = 0, sum = 0, growTotal = 0, shrinkTotal = 0;
    for (LandId neighbour : a)
        e += ratioLookup(need, classOf(neighbour));
    for (LandId neighbour : b)
        sum += ratioLookup(need, classOf(neighbour));
    for (LandId neighbour : in) {
        growTotal += ratioLookup(grow, classOf(neighbour));
        shrinkTotal += ratioLookup(shrink, classOf(neighbour));
    }
    if (int(a.empty()) + int(b.empty()) + int(in.empty()) >= 2)
        return;

    // Class deltas: A shrinks, B grows, the classes in range take up or
    // give the difference.
    std::map<std::string, double> deltas;
    bool made = true;
    // The call stands before the && so that it runs even after an earlier failure; one failure is
    // enough to leave made false.
    auto shrinkA = [&](double x) { made = calcNewSplitArea(a, x, need, true, deltas) && made; };
    auto growB = [&](double x) { made = calcNewSplitArea(b, x, need, false, deltas) && made; };
    auto growI = [&](double x) { made = calcNewSplitArea(in, x, grow, false, deltas) && made; };
    auto shrinkI = [&](double x) { made = calcNewSplitArea(in, x, shrink, true, deltas) && made; };
    // In each branch the amounts taken and given are equal, which keeps the land's total share
    // unchanged. With only two groups present, the smaller of the two demands is moved so that
    // neither side goes past its own.
    if (a.empty()) {
        const double x = std::min(sum, shrinkTotal);
        growB(x);
        shrinkI(x);
    } else if (b.empty()) {
        const double x = std::min(e, growTotal);
        shrinkA(x);
        growI(x);
    } else if (in.empty()) {
        const double x = std::min(e, sum);
        shrinkA(x);
        growB(x);
    } else if (e > sum && growTotal > e - sum) {
        shrinkA(e);
        growB(sum);
        growI(e - sum);
    } else if (sum > e && shrinkTotal > sum - e) {
        shrinkA(e);
        growB(sum);
        shrinkI(sum - e);
    } else if (e > sum && e - sum > growTotal) {
        shrinkA(growTotal + sum);
        growB(sum);
        growI(growTotal);
    } else if (sum > e && sum - e > shrinkTotal) {
        shrinkA(e);
        growB(shrinkTotal + e);
        shrinkI(shrinkTotal);
    } else {
        return;
    }
    // A side whose classes hold no demand cannot take its part: nothing
    // moves, so the shares keep summing to the land's area.
    if (!made)
        return;

    // Each class's delta spread over its positions by their shares.
    std::map<std::string, std::vector<std::size_t>> positions;
    for (std::size_t i = 0; i < classes.size() && i < shares.size(); ++i)
        if (!classes[i].empty() && shares[i] != 0)
            positions[classes[i]].push_back(i);
    std::vector<double> change(shares.size(), 0.0);
    for (const auto& entry : positions) {
        const auto delta = deltas.find(entry.first);
        if (delta == deltas.end())
            continue;
        if (entry.second.size() == 1) {
            change[entry.second.front()] = delta->second;
            continue;
        }
        double total = 0;
        for (std::size_t i : entry.second)
            total += shares[i];
        // Larger shares carry more of the change: shares of 6 and 2 with a delta of -4 change by
        // -3 and -1. Positions with a zero share were left out above, so the total is positive as
        // long as no share is negative.
        for (std::size_t i : entry.second)
            change[i] = shares[i] * delta->second / total;
    }
    // All positions are checked before any is written, so the land is either adjusted completely
    // or not at all. A share of 3 with a change of -4 marks the land as exhausted.
    for (std::size_t i = 0; i < shares.size(); ++i)
        if (shares[i] + change[i] < 0) {
            exhausted = true;
            return;
        }
    for (std::size_t i = 0; i < shares.size(); ++i)
        shares[i] += change[i];
    // The same shares are also stored from the receivers' side. They must follow here, because
    // cacDeltaArea sums the class gains from that map and would otherwise measure the old split.
    for (std::size_t j = 0; j < neighbours.size() && j < shares.size(); ++j)
        for (auto& pair : m_splitDeltaAreaMap[neighbours[j]])
            if (pair.first == land)
                pair.second = shares[j];
}

// Scales d3 and d4 by the land's part of d2, and d5 and d6 by its part of d1. An area of 20 with
// d2 = 200 and d3 = 50 gives 5. Both divisors must be non-zero; stored shares are not changed.
void LandUseProcessor::cacSmallAreaAdjustBig(LandId land, double d1, double d2, double d3, double d4, double d5,
                                             double d6, double& out1, double& out2, double& out3,
                                             double& out4) const
{
    const double area = m_featureAreaMap.at(land);
    out1 = area * d3 / d2;
    out2 = area * d4 / d2;
    out3 = area * d5 / d1;
    out4 = area * d6 / d1;
}

} // namespace RefineKernel
} // namespace Vel
