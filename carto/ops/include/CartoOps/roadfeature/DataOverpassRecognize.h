#pragma once

// Mission 257: overpass points linked to the road lines that cross them
// without a vertex there, and those crossings restored later.
// - Flag mode writes a copy of each overpass point for every line it
//   crosses, carrying the line's key in the flag field, and writes the same
//   key into the line. The key is the line's own: the MD5 of its layer name
//   and FID in 32 lower-case hex digits, so a line crossed by several points
//   carries one key that all their copies hold, and a second run gives the
//   same keys.
// - Restore mode removes, from the lines carrying a key, the vertex near
//   each point carrying the same key (a vertex added at the crossing by
//   later processing), so that the roads cross the overpass again without
//   meeting there.
// A vertex is near a point when both its x and its y differ from the
// point's by at most twice the buffer width.
//
// Stores are the caller's; adding the flag field may replace a store
// object, which is handed back through the store list and the result
// point store. Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
}
namespace StoreCore {
class DataStore;
class Feature;
}

namespace CartoKernel {

class DataOverpassRecognize {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    static constexpr unsigned char kFlagMode = 0x1;
    static constexpr unsigned char kRestoreMode = 0x2;

    DataOverpassRecognize() = default;
    DataOverpassRecognize(const DataOverpassRecognize&) = delete;
    DataOverpassRecognize& operator=(const DataOverpassRecognize&) = delete;

    static DataOverpassRecognize* create();
    static void destroy(DataOverpassRecognize*& op);

    // Null passed over.
    void addPointDataStore(StoreCore::DataStore* store);
    void addSrcLineDataStore(StoreCore::DataStore* store);
    void setResPointDataStore(StoreCore::DataStore* store) { m_resultPoints = store; }
    StoreCore::DataStore* getResPointDataStore() const { return m_resultPoints; }
    StoreList& getSrcLineDataStores() { return m_lineStores; }

    void setBufferWidth(double width) { m_bufferWidth = width; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    // UTF-8; null counts as "".
    void setFlagField(const char* name) { m_flagField = name != nullptr ? name : ""; }

    // Flag mode with bit 0x1, else restore mode with bit 0x2, else false.
    bool process();
    // False without point, line or result point store or flag field name,
    // or when a field, an insert or an update is refused.
    bool flagOverpassPoint();
    // False without point or line store or flag field name, or when an
    // update is refused.
    bool restructOverpass();
    void reset();

    // The flag field of one store: its key in the schema and the type a
    // value is made for (an added field is a text).
    struct OverpassLinkField {
        int key = -1;
        StoreCore::DataType type = StoreCore::DataType_String;
    };
    struct OverpassFeatureDelete {
        void operator()(StoreCore::Feature* feature) const;
    };

private:
    // The copies of the point for every line it crosses without a vertex
    // near it, and the keys of those lines by line store and FID.
    void linkPoint(const StoreCore::Feature& pointFeature, const Geometries::Point& point,
                   const OverpassLinkField& field,
                   std::vector<std::unique_ptr<StoreCore::Feature, OverpassFeatureDelete>>& copies,
                   std::vector<std::map<int, std::string>>& lineKeys) const;

    StoreList m_pointStores;
    StoreList m_lineStores;
    StoreCore::DataStore* m_resultPoints = nullptr;
    double m_bufferWidth = 0.0;
    unsigned char m_processMode = kFlagMode;
    std::string m_flagField;
};

} // namespace CartoKernel
} // namespace Vel
