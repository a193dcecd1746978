#pragma once

// What the merge tests of the building facade share: the input's FIDs by
// CODE and the check of a member list cut to fit its field.

#include "../../polygonmerge/PolygonMergeTestSupport.h"

#include <StoreCore/Notes.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace PolygonMergeTests {

// The comma-separated tokens of a list or distance text.
inline std::vector<std::string> buildingTextTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::stringstream stream(text);
    for (std::string token; std::getline(stream, token, ',');)
        tokens.push_back(token);
    return tokens;
}

// CODE to FID of the input.
inline std::map<int, int> buildingMergeFidsByCode(DataStore* store)
{
    std::map<int, int> fids;
    const int codeField = store->GetFeatureSchema()->GetFieldIndex("CODE");
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        fids[feature->Attributemap().at(codeField).toInt32()] = feature->FID();
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return fids;
}

// The list of the first count CODEs' FIDs, cut after its last whole FID to
// at most the 254 characters of a shapefile text, and a note naming the
// result layer.
inline void expectListCutAtWholeFid(const std::string& text, DataStore* input, int count, const char* resultLayer)
{
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 254u);
    const std::map<int, int> fidOf = buildingMergeFidsByCode(input);
    std::string expected;
    for (int i = 0; i < count; ++i) {
        const std::string next = (expected.empty() ? "" : ",") + std::to_string(fidOf.at(i));
        if (expected.size() + next.size() > text.size())
            break;
        expected += next;
    }
    EXPECT_EQ(text, expected);
    bool noted = false;
    for (const std::string& line : Vel::StoreCore::Notes::lines())
        noted = noted || line.find(resultLayer) != std::string::npos;
    EXPECT_TRUE(noted);
}

} // namespace PolygonMergeTests
