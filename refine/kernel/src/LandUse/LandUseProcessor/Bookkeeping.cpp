// The land-use processor's bookkeeping: merging a group into one
// representative, keeping geometries, areas, neighbour sets and groups
// consistent, and reading class codes through the level tree.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include <RefineKernel/LandUse/LandUseGeometry.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Vel {
namespace RefineKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;

// The returned area is the sum of the areas recorded for the members, not a measurement of the
// merged shape. The caller owns the geometry that comes back. A null geometry marks a failed
// merge; kNoLand beside a real geometry means that no member matched the listed classes, and
// mergeGroups then picks the land itself.
LandUseProcessor::MergedGroup LandUseProcessor::mergeGroup(const LandSet& group, const CodeSet& classes,
                                                           LandId keepId, bool keep)
{
    GeometryList geometries;
    double sum = 0;
    for (LandId land : group) {
        geometries.push_back(m_featureGeoMap.at(land));
        sum += m_featureAreaMap.at(land);
    }
    Geometry* merged = mergeGeometry(geometries, m_bufferDistance);
    if (merged == nullptr)
        return MergedGroup(kNoLand, std::make_pair(nullptr, 0.0));
    // A kept land wins outright: neither its class nor its area is compared with the other
    // members.
    if (keep)
        return MergedGroup(keepId, std::make_pair(merged, sum));

    // The largest land (of the given first-level classes, when there are
    // any); ties go to the lowest ID, which the ascending walk meets first.
    LandId representative = kNoLand;
    bool found = false;
    double largest = 0;
    for (LandId land : group) {
        if (!classes.empty()) {
            // Works on a copy, because getCompressedAttribute rewrites its argument and the land
            // must keep its recorded code.
            std::string firstLevel = m_featureAttributeMap.at(land);
            getCompressedAttribute(firstLevel, 1);
            if (classes.count(firstLevel) == 0)
                continue;
        }
        const double area = m_featureAreaMap.at(land);
        // The found flag lets a first candidate with area 0 be taken, which the comparison alone
        // would refuse. With lands 3, 5 and 8 of areas 40, 70 and 70, land 5 wins, since 70 is not
        // greater than 70.
        if (!found || area > largest) {
            representative = land;
            largest = area;
            found = true;
        }
    }
    return MergedGroup(representative, std::make_pair(merged, sum));
}

// Takes one of two routes: a plain union for distance 0, otherwise an expand-and-shrink pass by
// the aggregator. The argument only chooses the route; the aggregator's delta is read from
// m_bufferDistance, which is also what mergeGroup passes in. The inputs stay with their lands, and
// the caller owns the result, which may be null.
Geometry* LandUseProcessor::mergeGeometry(const GeometryList& geometries, double distance)
{
    if (distance == 0) {
        // The inputs lend their polygons to a temporary collection; a land
        // whose geometry an earlier union made a multipolygon lends its parts.
        std::unique_ptr<Geometries::MultiPolygon, Geometries::GeometryDestroyer> all(
            GeometryFactory::createMultiPolygon());
        for (Geometry* geometry : geometries)
            LandUseGeometry::addPolygonParts(geometry, *all);
        Geometry* united = GeosBridge::GeometryAlgo::unaryUnion(all.get());
        // Must run before the collection's destroyer does: the polygons are only lent and still
        // belong to the lands' own geometries.
        all->clear(false);
        return united;
    }

    CartoKernel::AggregateGeos& aggregate = aggregator();
    aggregate.setAggregateMode(1);
    aggregate.setProcessPolygonSelftwine(true);
    aggregate.setFuzzyTolerance(m_fuzzyTolerance);
    aggregate.setIntersectionEpsilon(m_intersectionEpsilon);
    aggregate.setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    aggregate.setEndType(0);
    aggregate.setJoinType(1);
    aggregate.setPolyFillType(1);
    aggregate.setNormalize(true);
    aggregate.setDeltaDistance(m_bufferDistance);
    aggregate.reset();
    for (Geometry* geometry : geometries)
        aggregate.addGeometry(geometry, false);
    aggregate.expandShrink();

    GeometryList& results = aggregate.getResult();
    Geometry* kept = nullptr;
    // Only a single result counts as a merge. With none or several, kept stays null and the caller
    // treats the group as not merged.
    if (results.size() == 1) {
        kept = results[0];
        // Takes the pointer out of the list, so that the reset below does not release the geometry
        // about to be returned.
        results.clear();
        // The type is read only after the tiny parts are gone, and only if something is left. A
        // shape that is still a multipolygon after such a removal is given up, and null is
        // returned.
        if (LandUseGeometry::removeTinyParts(kept, m_fuzzyTolerance, m_fuzzyTolerance) && kept != nullptr &&
            kept->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
            GeometryFactory::destoryGeometry(kept);
            kept = nullptr;
        }
    }
    // What is left in the result list (none or several) is released here.
    aggregate.reset();
    return kept;
}

// Joins groups that share a member, directly or through a chain, and appends the disjoint results
// to out without clearing it. For {1,2}, {3,4} and {2,3}, the third group touches slots 0 and 1,
// so slot 1 is poured into slot 0 and out gains {1,2,3,4}. With two or more groups the keys are
// not read, so a key counts only if it is in its own member set.
void LandUseProcessor::groupConnectedLands(const GroupMap& groups, std::vector<LandSet>& out)
{
    if (groups.empty())
        return;
    if (groups.size() == 1) {
        LandSet only = groups.begin()->second;
        only.insert(groups.begin()->first);
        out.push_back(std::move(only));
        return;
    }
    std::vector<LandSet> built;
    std::vector<bool> dead;
    std::map<LandId, std::size_t> groupOf;
    for (const auto& entry : groups) {
        const LandSet& members = entry.second;
        // Ordered, so the lowest slot becomes the target and the others are poured into it.
        std::set<std::size_t> touched;
        for (LandId member : members) {
            const auto at = groupOf.find(member);
            if (at != groupOf.end())
                touched.insert(at->second);
        }
        std::size_t target;
        if (touched.empty()) {
            target = built.size();
            built.push_back(members);
            dead.push_back(false);
        } else {
            target = *touched.begin();
            built[target].insert(members.begin(), members.end());
            for (auto other = std::next(touched.begin()); other != touched.end(); ++other) {
                built[target].insert(built[*other].begin(), built[*other].end());
                // The emptied slot is flagged rather than erased, because groupOf stores positions
                // in built and an erase would shift them.
                dead[*other] = true;
                // Repoints the moved lands before the slot is cleared; a later group that contains
                // one of them then finds the live target.
                for (LandId moved : built[*other])
                    groupOf[moved] = target;
                built[*other].clear();
            }
        }
        // emplace leaves lands that are already known alone; they point to the target by now,
        // either from the start or through the repointing above.
        for (LandId member : members)
            groupOf.emplace(member, target);
    }
    for (std::size_t i = 0; i < built.size(); ++i)
        if (!dead[i])
            out.push_back(std::move(built[i]));
}

// Takes ownership of the geometry in every case: it is either stored or, for a land that is not
// held, destroyed. Callers must not free it afterwards. A null geometry for a held land destroys
// the old one and leaves null in the map.
void LandUseProcessor::replaceGeometry(LandId land, Geometry* geometry)
{
    const auto entry = m_featureGeoMap.find(land);
    if (entry == m_featureGeoMap.end()) {
        if (geometry != nullptr)
            note("replaceGeometry: land " + std::to_string(land) + " is not held");
        GeometryFactory::destoryGeometry(geometry);
        return;
    }
    Geometry*& held = entry->second;
    // Handing in the pointer already held must change nothing; otherwise the geometry would be
    // destroyed and then stored again.
    if (held != geometry) {
        GeometryFactory::destoryGeometry(held);
        held = geometry;
    }
}

// The pointers in the argument belong to the processor after this call, or have been destroyed if
// their land is not held.
void LandUseProcessor::updateFeatureGeos(const std::map<LandId, Geometry*>& geometries)
{
    for (const auto& entry : geometries)
        replaceGeometry(entry.first, entry.second);
}

// Reads only the geometry of each pair; the land set beside it is left to the caller, as
// mergeGroups does with its member sets.
void LandUseProcessor::updateFeatureGeos(const std::map<LandId, std::pair<Geometry*, LandSet>>& geometries)
{
    for (const auto& entry : geometries)
        replaceGeometry(entry.first, entry.second.first);
}

void LandUseProcessor::updateAreaInfo(LandId land, double area)
{
    m_featureAreaMap[land] = area;
}

// Without an entry for the land, the group is stored as given. Otherwise the entry gains what the
// other members have gathered so far: with 1:{1} and 2:{2,7}, the group {1,2} turns entry 1 into
// {1,2,7}. The entries of the other members are not removed here.
void LandUseProcessor::updateMergedIDsMap(LandId land, const LandSet& group)
{
    const auto entry = m_mergedIDsMap.find(land);
    if (entry == m_mergedIDsMap.end()) {
        m_mergedIDsMap.emplace(land, group);
        return;
    }
    for (LandId other : group) {
        if (other == land)
            continue;
        const auto members = m_mergedIDsMap.find(other);
        if (members != m_mergedIDsMap.end())
            entry->second.insert(members->second.begin(), members->second.end());
    }
}

void LandUseProcessor::updateFIDNeighborMap(GroupMap& groups)
{
    LandUseGeometry::repointNeighbours(m_fidNeighborMap, groups);
}

void LandUseProcessor::noteUnknownCode(const std::string& code)
{
    note("UnKnown Code:" + code);
}

// Replaces the code by its ancestor at the given level. A level-3 code asked for level 1 climbs
// two parents; a code already at that level or above it stays as it is. Level 0 and an empty code
// are left alone, and a code with level -1 is logged and kept.
void LandUseProcessor::getCompressedAttribute(std::string& code, int level)
{
    if (code.empty() || level == 0)
        return;
    const int codeLevel = m_levelTree->getLevel(code.c_str());
    if (level < codeLevel) {
        const LevelTreeProcessor::LevelNode* node = m_levelTree->getNodeByDataID(code.c_str());
        for (int up = codeLevel - level; up > 0 && node != nullptr; --up)
            node = node->parent;
        // If no ID comes back, for instance because the climb ran past the top, the code keeps its
        // old value.
        const char* ancestor = m_levelTree->getDataIDByNode(node);
        if (ancestor != nullptr)
            code = ancestor;
    } else if (codeLevel == -1) {
        noteUnknownCode(code);
    }
}

void LandUseProcessor::changeFeatureAttribute()
{
    if (m_compressLevel == 0)
        return;
    for (const auto& land : m_featureGeoMap)
        getCompressedAttribute(m_featureAttributeMap.at(land.first));
}

// Brings the configured codes to the level that changeFeatureAttribute gives the lands' codes,
// since both are later compared as whole strings. The flag makes repeated calls do nothing.
void LandUseProcessor::initialUnMergeAttributes()
{
    if (m_unMergeInitialized)
        return;
    m_unMergeInitialized = true;
    for (CodeSet* codes : {&m_unMergeAttributes, &m_naturalAttributes}) {
        // Built as a new set, because set elements cannot be edited in place; codes with the same
        // ancestor fall together into one.
        CodeSet compressed;
        for (std::string code : *codes) {
            getCompressedAttribute(code);
            compressed.insert(std::move(code));
        }
        codes->swap(compressed);
    }
    CodeSet firstLevel;
    for (std::string code : m_firstLevelMergeAttributes) {
        if (!code.empty()) {
            const int level = m_levelTree->getLevel(code.c_str());
            if (level > 1)
                getCompressedAttribute(code, 1);
            else if (level == -1)
                noteUnknownCode(code);
        }
        firstLevel.insert(std::move(code));
    }
    m_firstLevelMergeAttributes.swap(firstLevel);
}

// Codes listed in m_semanticLevelCodes keep their own depth; all others are reduced to the first
// level.
void LandUseProcessor::getSemanticAttribute(std::string& code)
{
    if (m_semanticLevelCodes.count(code) == 0)
        getCompressedAttribute(code, 1);
}

// Gives 1.0 for a neighbour of the same first-level class, else the configured value, or 0.0 where
// none is listed. The pair is ordered, own code first, so a value is found only in the direction
// it was entered. neighbourArea is filled in whatever the proximity.
double LandUseProcessor::cacSemanticProximity(const std::string& firstLevelCode, const std::string& semanticCode,
                                              LandId neighbour, double& neighbourArea)
{
    neighbourArea = m_featureAreaMap.at(neighbour);
    std::string neighbourClass = m_featureAttributeMap.at(neighbour);
    getCompressedAttribute(neighbourClass, 1);
    if (neighbourClass == firstLevelCode)
        return 1.0;
    const auto value = m_semanticProximityMap.find(std::make_pair(semanticCode, neighbourClass));
    return value != m_semanticProximityMap.end() ? value->second : 0.0;
}

// Appends candidates with their areas to out and leaves earlier entries in place. Neighbours of
// unmerged classes are dropped first; then, on request, those whose natural or non-natural kind
// differs from the land's. Neither filter may leave the call without candidates: one that would
// reject every neighbour is ignored.
void LandUseProcessor::cacSmallLandNeighborArea(const LandSet& neighbours, CandidateList& out, LandId land,
                                                bool sameNature)
{
    if (neighbours.empty())
        return;
    const std::size_t start = out.size();
    if (!m_unMergeAttributes.empty()) {
        for (LandId neighbour : neighbours)
            if (m_unMergeAttributes.count(m_featureAttributeMap.at(neighbour)) == 0)
                out.emplace_back(neighbour, m_featureAreaMap.at(neighbour));
        if (out.size() == start) {
            // Every neighbour is of an unmerged class: all of them stay
            // candidates, without the natural filter.
            for (LandId neighbour : neighbours)
                out.emplace_back(neighbour, m_featureAreaMap.at(neighbour));
            return;
        }
    } else {
        for (LandId neighbour : neighbours)
            out.emplace_back(neighbour, m_featureAreaMap.at(neighbour));
    }
    if (!sameNature || m_naturalAttributes.empty())
        return;
    const bool natural = m_naturalAttributes.count(m_featureAttributeMap.at(land)) != 0;
    // Starts with the entries of earlier calls, so the swap does not lose them. With 2 earlier
    // entries and 3 new ones of which 1 matches, out ends with 3.
    CandidateList alike(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start));
    for (std::size_t i = start; i < out.size(); ++i)
        if ((m_naturalAttributes.count(m_featureAttributeMap.at(out[i].first)) != 0) == natural)
            alike.push_back(out[i]);
    if (alike.size() > start)
        out.swap(alike);
}

// Looks up the exact code without climbing to its ancestors; a code with no value of its own gets
// the general threshold.
double LandUseProcessor::getStandardAreaEpsilon(const std::string& code) const
{
    const auto value = m_levelAreaEpsilons.find(code);
    return value != m_levelAreaEpsilons.end() ? value->second : m_mergeAreaEpsilon;
}

double LandUseProcessor::getBigAreaEpsilon(const std::string& code) const
{
    const auto value = m_levelBigAreaEpsilons.find(code);
    return value != m_levelBigAreaEpsilons.end() ? value->second : m_bigAreaEpsilon;
}

// With an empty list both this and isOnlyMergedFeature return false, so one is not simply the
// negation of the other. With the list {4}, this is true for land 4 and the other is true for land
// 5.
bool LandUseProcessor::isMergedFeature(LandId land) const
{
    return !m_onlyMergedIDs.empty() && m_onlyMergedIDs.count(land) != 0;
}

bool LandUseProcessor::isOnlyMergedFeature(LandId land) const
{
    return !m_onlyMergedIDs.empty() && m_onlyMergedIDs.count(land) == 0;
}

// Counts equal levels from the top and stops at the first difference: {2,1,3} and {2,1,4,3} share
// 2, and equal values further down do not count.
std::size_t LandUseProcessor::countCommonLevels(const Algorithm::AlgorithmVectorT<int>& a,
                                                const Algorithm::AlgorithmVectorT<int>& b)
{
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t count = 0;
    while (count < shorter && a[count] == b[count])
        ++count;
    return count;
}

} // namespace RefineKernel
} // namespace Vel
