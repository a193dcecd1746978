#pragma once

// The features of one layer spread over 2 to 16 output layers: by count
// (consecutive runs of equal size in reading order, the last output taking
// the rest) or by position (halves and quadrants of the layer's extent,
// each output holding the features that meet its piece; a feature that
// meets several pieces goes to the first of them only).
//
// The layers are borrowed. Failures answer false with the reason in
// StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DataSplit {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;

    DataSplit() = default;
    DataSplit(const DataSplit&) = default;
    DataSplit& operator=(const DataSplit&) = default;

    static DataSplit* create();
    static void destroy(DataSplit*& split);

    // Null stores are ignored.
    void setSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // Exactly 1 splits by count; every other value by position.
    void setSplitMethod(double method) { m_splitMethod = method; }
    double getSplitMethod() const { return m_splitMethod; }

    // By position the outputs are, for 2: upper and lower halves of a layer
    // wider than tall, else left and right; for 4: upper left, lower left,
    // upper right, lower right; for 8 and 16 the quadrants upper left, upper
    // right, lower right and lower left, each cut as for 2 or 4. Other
    // numbers of outputs are refused by position. The 8- and 16-way splits
    // use up the output list. Every feature of the source is read, from its
    // start, whatever the caller read before.
    bool dealDataSplit();

private:
    bool splitTwo(const Geometries::Envelope& extent, const std::vector<StoreCore::DataStore*>& outputs,
        const FidList& allowed, bool horizontal);
    bool splitFour(const Geometries::Envelope& extent, const std::vector<StoreCore::DataStore*>& outputs,
        const FidList& allowed);
    bool splitEight();
    bool splitSixteen();
    bool splitQuadrants(std::size_t group);
    // The listed features copied into the output, 512 at a time; an empty
    // list leaves the output untouched.
    bool exportDataStore(StoreCore::DataStore* output, const FidList& ids);
    // Each piece's features (meeting the piece, in the allowed list, not
    // given to an earlier piece) exported to the output of its position.
    bool exportPieces(const std::vector<Geometries::Envelope>& pieces,
        const std::vector<StoreCore::DataStore*>& outputs, const FidList& allowed);

    StoreCore::DataStore* m_source = nullptr;
    std::vector<StoreCore::DataStore*> m_outputs;
    double m_splitMethod = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
