#pragma once

// Fixtures of the bridge, overpass, exit and double-line tests: the named
// layers and field texts of the polygon merge fixtures, features read back
// as WKT by FID, and a feature's geometry replaced as later processing
// would.

#include "../polygonmerge/PolygonMergeTestSupport.h"

#include <cctype>
#include <map>
#include <string>

namespace RoadFeatureTests {

using namespace PolygonMergeTests;

// The geometry of every feature as WKT, by FID.
inline std::map<int, std::string> wktByFid(DataStore* store)
{
    std::map<int, std::string> texts;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        char* text = feature->GetGeometry() != nullptr
                         ? GeosBridge::GeometryAlgo::geometryToWKT(feature->GetGeometry())
                         : nullptr;
        texts[feature->FID()] = text != nullptr ? text : "";
        GeosBridge::GeometryAlgo::freeBuffer(text);
        Feature::DestroyFeature(feature);
    }
    store->ResetReading();
    return texts;
}

// Whether the text is a key: 32 lower-case hexadecimal digits.
inline bool isOverpassKey(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

class RoadFeatureTest : public PolygonMergeTest {
protected:
    // The feature's geometry replaced by the WKT and written back.
    static void replaceGeometry(DataStore* store, int fid, const std::string& wkt)
    {
        Feature* feature = store->GetFeature(fid);
        ASSERT_NE(feature, nullptr) << fid;
        feature->SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(wkt.c_str()), true);
        EXPECT_TRUE(store->UpdateFeature(feature)) << wkt;
        Feature::DestroyFeature(feature);
        store->ResetReading();
    }
};

} // namespace RoadFeatureTests
