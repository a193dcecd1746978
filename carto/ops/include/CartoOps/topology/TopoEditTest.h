#pragma once

// Checks the incremental topology update (updateInsertArc, updateRemoveArc)
// against a full build. An original topology, built from a line layer or
// handed in, is edited again and again, one kind of edit per test, and each
// edited topology is compared with the original by TopologyIdentify.
// Selections are random (mode 0) at first; the first selection that fails
// is saved, as an index file (is-file) or as a layer of arcs, and the test
// runs again replaying it (mode 1 from the index file, mode 2 from the arcs
// layer), so that the failure can be reproduced. The switch to a replay mode
// stays with the object.
//
// A folder given with a name is a prefix: the layer path is the folder,
// then the name, then ".shp". Paths accept both separators. Random draws
// come from a private generator seeded once (setSeed changes the seed).
// The cycle lines ("%d \n" per passed cycle, and per saved arc) are kept in
// getDiagnostics; nothing is printed. Failures leave their reason in
// StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}

namespace CartoKernel {

enum TopoEditTestType : int {
    AddAllTopoArcOnce = 1,
    AddAllTopoArcTwice = 2,
    AddRepeatedTopoArc = 3,
    AddAndDeleteTopoArc = 4,
};

class TopoEditTest {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<int> IndexList;

    TopoEditTest();
    ~TopoEditTest();
    // The spatial check made for the original topology is owned.
    TopoEditTest(const TopoEditTest&) = delete;
    TopoEditTest& operator=(const TopoEditTest&) = delete;

    static TopoEditTest* create();
    static void destroy(TopoEditTest*& test);
    void reset() {}

    void addOriginalLayer(StoreCore::DataStore* layer) { m_originalLayer = layer; }
    // Null texts count as empty.
    void addOriginalLayerFile(const char* path, const char* name);
    // Not owned.
    void addOriginalTopology(Algorithm::Topology* topology) { m_originalTopology = topology; }
    void setOriginalTopoLayerFile(const char* folder, const char* name);
    void setUpdateTopoLayerFile(const char* folder, const char* name);
    void setInsertArcsFile(const char* folder, const char* name);
    void setCurTopoIndexFalsePath(const char* path);
    void setCycleFrequency(int cycles) { m_cycles = cycles; }
    void setRemoveRatio(double ratio) { m_removeRatio = ratio; }
    void setAddRatio(double ratio) { m_addRatio = ratio; }
    // 0 random, 1 replay from the index file, 2 replay from the arcs layer.
    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    void setIsFile(bool isFile) { m_isFile = isFile; }
    void setIsExportTopoLayer(bool original, bool update);
    void setTopoEditTestType(TopoEditTestType type) { m_type = type; }
    void setSeed(std::uint32_t seed) { m_random.seed(seed); }

    // True when every cycle passed (at once for a cycle frequency of 0).
    bool testTopoEdit();

    const std::string& getDiagnostics() const { return m_diagnostics; }

private:
    OverlayOps::DataSpatialCheck* preprocess();
    bool testAddAllTopoArcOnce(const ArcList& arcs, IndexList& indices);
    bool testAddAllTopoArcTwice(const ArcList& arcs, IndexList& indices);
    bool testAddRepeatedTopoArc(const ArcList& arcs, IndexList& indices);
    bool testAddAndDeleteTopoArc(const ArcList& arcs, IndexList& indices);
    bool runTest(const ArcList& arcs, IndexList& indices);

    // The ordered selection of one cycle; empty when a replay source is
    // missing.
    std::vector<int> selectArcs(const ArcList& arcs);
    std::vector<int> matchInsertArcs(const ArcList& arcs);
    bool writeIndexFile(const std::vector<int>& selection) const;
    bool saveArcs(const ArcList& clones);
    bool exportTopology(Algorithm::Topology* topology, const std::string& folder, const std::string& name) const;
    // Compares and destroys the edited topology and finishes the cycle:
    // true when the test ends here, with its answer in result.
    bool endCycle(int cycle, Algorithm::Topology* edited, const std::vector<int>& selection, ArcList& clones,
        const ArcList& arcs, IndexList& indices, bool& result);
    // Inserts fresh copies of the first count selected arcs into edited in
    // one batch, exports it when asked and ends the cycle as endCycle does.
    bool insertAndEndCycle(int cycle, Algorithm::Topology* edited, const std::vector<int>& selection, size_t count,
        const ArcList& arcs, IndexList& indices, bool& result);
    // One cycle's result: the failure saved and replayed. replayed tells
    // that the answer is the replay's.
    bool finishCycle(int cycle, bool identical, const std::vector<int>& selection, ArcList& clones,
        const ArcList& arcs, IndexList& indices, bool& replayed);

    StoreCore::DataStore* m_originalLayer = nullptr;
    bool m_ownLayer = false;
    std::string m_originalLayerPath;
    std::string m_originalLayerName;
    Algorithm::Topology* m_originalTopology = nullptr;
    OverlayOps::DataSpatialCheck* m_check = nullptr;
    std::string m_originalTopoFolder;
    std::string m_originalTopoName;
    std::string m_updateTopoFolder;
    std::string m_updateTopoName;
    std::string m_insertArcsFolder;
    std::string m_insertArcsName;
    int m_cycles = 0;
    double m_removeRatio = 0.0;
    double m_addRatio = 0.0;
    int m_type = 0;
    std::string m_indexPath;
    int m_mode = 0;
    bool m_isFile = true;
    bool m_exportOriginal = false;
    bool m_exportUpdate = false;
    std::mt19937 m_random;
    std::string m_diagnostics;
};

} // namespace CartoKernel
} // namespace Vel
