// The land-use merge operator's phases by class code: first-neighbour,
// same-level, same-compress-level, same-first-class and the second
// small-land pass.

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>

#include <RefineKernel/LandUse/LevelTreeProcessor.h>

namespace Vel {
namespace RefineOps {

namespace {

// A pass of the small-land merges ends the loop when it asks for nothing;
// each pass that asks merges at least two polygons, so the working
// set bounds the passes. The cap only guards that reasoning.
constexpr std::size_t kLandUseMaxPassesPerPolygon = 2;

} // namespace

// A FID without an entry and one with an empty set both give null, so callers need a single test
// for having no one to merge with. The pointer looks into m_neighborsByFID and holds only as long
// as that entry does.
const DataLandUseProcessor::FidSet* DataLandUseProcessor::neighboursOf(int fid) const
{
    const auto neighbours = m_neighborsByFID.find(fid);
    return neighbours != m_neighborsByFID.end() && !neighbours->second.empty() ? &neighbours->second : nullptr;
}

// A code whose level in the tree is negative is noted and returned whole; any other is cut to its
// level 2 form on a copy, so the caller's string keeps its full text.
std::string DataLandUseProcessor::levelTwoCode(const std::string& code)
{
    std::string cut = code;
    if (m_levelTree->getLevel(code.c_str()) < 0)
        noteUnknownCode(code);
    else
        getCompressedAttribute(cut, 2);
    return cut;
}

// Picks the largest neighbour among those whose codes getSameLevelIDsString matches with the
// polygon's own code at the given level. The result is a neighbour's FID, or -1 when the own code
// is invalid, no neighbour has a valid code or none matches; mergeSmallLandPasses reads -1 as no
// request.
int DataLandUseProcessor::calcSameFirstClassNeighbor(int fid, const FidSet& neighbours, int level)
{
    const std::string& code = m_codeByFID.at(fid);
    if (!m_levelTree->isValid(code.c_str(), false)) {
        note(" attribute string " + code + " is not valid!");
        return -1;
    }
    // The three vectors run in parallel: one index stands for the same neighbour in each, so a
    // neighbour has to be pushed into all of them or none.
    std::vector<int> ids;
    std::vector<std::string> codes;
    std::vector<double> areas;
    for (int neighbour : neighbours) {
        const std::string* theirs = codeOf(neighbour);
        if (theirs == nullptr || !m_levelTree->isValid(theirs->c_str(), false))
            continue;
        ids.push_back(neighbour);
        codes.push_back(*theirs);
        areas.push_back(m_areaByFID.at(neighbour));
    }
    if (codes.empty())
        return -1;
    // These are indexes into codes, not FIDs; they are turned into a FID through ids only at the
    // end.
    const std::vector<std::size_t> positions = getSameLevelIDsString(code, codes, level);
    if (positions.empty())
        return -1;
    // Only a strictly larger area replaces the best, so the position listed first wins a tie:
    // positions 0, 1, 2 with areas 40, 90, 90 give position 1.
    std::size_t best = positions.front();
    for (std::size_t position : positions)
        if (areas[position] > areas[best])
            best = position;
    return ids[best];
}

// Builds one request per polygon that asks and has at least one neighbour that joins. For each
// polygon asks runs before joins is tried on its neighbours, and callers rely on this order to
// pass the asker's code from one callback to the other. Polygon 4 with neighbours 7 and 9, of
// which only 9 joins, yields 4 -> {4, 9}.
DataLandUseProcessor::RequestMap DataLandUseProcessor::requestsOf(const RequestAsks& asks, const RequestJoins& joins)
{
    RequestMap requests;
    for (const auto& entry : m_mergedIDsByFID) {
        const int fid = entry.first;
        const FidSet* neighbours = neighboursOf(fid);
        const std::string* code = codeOf(fid);
        if (neighbours == nullptr || code == nullptr || !asks(*code))
            continue;
        FidSet request;
        for (int neighbour : *neighbours) {
            const std::string* theirs = codeOf(neighbour);
            if (theirs != nullptr && joins(neighbour, *theirs))
                request.insert(neighbour);
        }
        if (request.empty())
            continue;
        // The asker is added after the empty test; added earlier, it would make every request look
        // filled.
        request.insert(fid);
        requests.emplace(fid, std::move(request));
    }
    return requests;
}

// Joins touching polygons with identical codes. Chains close up through the grouping in mergeLand:
// if 1 touches 2 and 2 touches 3, the requests {1, 2}, {1, 2, 3} and {2, 3} overlap and form one
// group.
void DataLandUseProcessor::mergeSameLevel()
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    std::string own;
    // The first callback accepts every polygon and only stores its code for the second one to
    // compare with.
    mergeLand(requestsOf(
        [&own](const std::string& code) {
            own = code;
            return true;
        },
        [&own](int, const std::string& theirs) { return theirs == own; }));
}

// Repeats a merge of small polygons, each into the one target that targetOf names, until no
// polygon asks or a pass changes nothing. The what text is used only in the closing note.
void DataLandUseProcessor::mergeSmallLandPasses(const SmallLandTarget& targetOf, const char* what)
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    // Taken once from the starting size, before the set shrinks: 5 polygons allow 2 * 5 + 1 = 11
    // passes.
    const std::size_t cap = kLandUseMaxPassesPerPolygon * m_mergedIDsByFID.size() + 1;
    for (std::size_t pass = 0; pass < cap; ++pass) {
        // Gathered afresh in each pass, because a merge changes areas and removes entries, so a
        // polygon that was small before may no longer be.
        std::vector<int> small;
        for (const auto& entry : m_mergedIDsByFID)
            if (isSmallLand(entry.first))
                small.push_back(entry.first);
        RequestMap requests;
        for (int fid : small) {
            const FidSet* neighbours = neighboursOf(fid);
            if (neighbours == nullptr)
                continue;
            const int chosen = targetOf(fid, *neighbours);
            if (chosen != -1)
                requests.emplace(fid, FidSet{chosen, fid});
        }
        if (requests.empty())
            return;
        // mergeLand leaves one entry per united group, so the map gets smaller whenever at least
        // one group of this pass was united.
        const std::size_t before = m_mergedIDsByFID.size();
        mergeLand(requests);
        // Every request failed to unite: another pass would ask the same.
        if (m_mergedIDsByFID.size() == before)
            return;
    }
    // Reached only when the cap runs out, as the two regular ends return from inside the loop.
    note(std::string("the ") + what + " stopped after " + std::to_string(cap) + " passes");
}

void DataLandUseProcessor::mergeSameCompressLevel(int level)
{
    mergeSmallLandPasses(
        [this, level](int fid, const FidSet& neighbours) { return calcSameFirstClassNeighbor(fid, neighbours, level); },
        "same-class merge of small lands");
}

// Either merges identical codes and then small polygons at level 2, when the style bit asks for
// it, or joins in a single step all touching polygons whose codes agree after the cut.
void DataLandUseProcessor::mergeBySameCompressLevelFeature()
{
    if (m_mergedIDsByFID.size() < 2)
        return;
    if ((m_mergeStyle & kStyleSameLevelThenLevelTwo) != 0) {
        mergeSameLevel();
        mergeSameCompressLevel(2);
        return;
    }
    // Stored codes are compressed already when a compress level is set;
    // otherwise both sides are cut to level 2.
    const bool cut = m_compressLevel == 0;
    std::string own;
    mergeLand(requestsOf(
        [&](const std::string& code) {
            own = cut ? levelTwoCode(code) : code;
            return true;
        },
        [&](int, const std::string& theirs) { return (cut ? levelTwoCode(theirs) : theirs) == own; }));
}

// Runs one merge per listed first-level code. Requests are built anew for each code, so a later
// code already sees the areas, neighbours and representatives that the earlier merges left.
void DataLandUseProcessor::mergeSameFirstClass()
{
    for (const std::string& first : m_firstLevelMergeAttributes)
        mergeLand(requestsOf([&](const std::string& code) { return firstLevelCode(code) == first; },
                             [&](int, const std::string& theirs) { return firstLevelCode(theirs) == first; }));
}

// Lets polygons of the configured classes swallow small neighbours. The map's key is the asker's
// first-level code, while its set is compared with the neighbour's whole code.
void DataLandUseProcessor::mergeFirstNeighborLand()
{
    if (m_firstMergeNeighborAttributes.empty() || m_mergedIDsByFID.size() < 2)
        return;
    // Handed to mergeLand so that the representative comes from a swallowing class even when a
    // swallowed member has the larger area.
    CodeSet preferred;
    for (const auto& entry : m_firstMergeNeighborAttributes)
        preferred.insert(entry.first);
    const CodeSet* swallowed = nullptr;
    mergeLand(requestsOf(
                  [&](const std::string& code) {
                      const auto classes = m_firstMergeNeighborAttributes.find(firstLevelCode(code));
                      swallowed = classes != m_firstMergeNeighborAttributes.end() ? &classes->second : nullptr;
                      return swallowed != nullptr;
                  },
                  [&](int neighbour, const std::string& theirs) {
                      // The pointer cannot be null here: requestsOf tries the neighbours only
                      // after the first callback returned true.
                      return swallowed->count(theirs) != 0 && isSmallLand(neighbour);
                  }),
              preferred);
    // runPhases makes this call itself only when the first-neighbour phase is not asked for, so
    // here it follows the merge.
    changeFeatureAttribute();
}

// Merges whole first classes before it looks at small polygons, so the later steps work with the
// areas already grown. runPhases also uses it as the closing step of the small-land-to-neighbour
// phase.
void DataLandUseProcessor::mergeSmallLandSecond()
{
    note("----------222222222 111-------------");
    mergeSameFirstClass();
    note("----------222222222 222-------------");
    mergeSmallLandToSameClass();
    mergeBySameCompressLevelFeature();
    note("----------222222222 333-------------");
}

} // namespace RefineOps
} // namespace Vel
