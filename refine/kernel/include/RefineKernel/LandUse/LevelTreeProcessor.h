#pragma once

// The hierarchy of land-use class codes, read from and written to its
// level-tree file: first-level classes, their sub-classes and so on, and the
// semantic proximity values between classes that the same file may carry.
//
// The file (with the default names; every element and attribute name can be
// set):
//
//   <BranchTrees>
//       <BranchTree treeID="7" treeName="...">
//           <Level LevelID="10" LevelName="...">
//               <Level LevelID="1010" LevelName="..."/>
//           </Level>
//       </BranchTree>
//       <ProximityTree>
//           <Level LevelID="A"><Level LevelID="B" LevelProximity="0.5"/></Level>
//       </ProximityTree>
//   </BranchTrees>
//
// Level codes: a level node's code is the two-digit text of its position
// among its parent's level children (00 to 99) in front of its parent's
// code, so the last two characters are the position at the first level and
// the level of a node is half the length of its code. A parent with more
// than 100 level children is refused.
//
// Text: attribute values reach the tree in UTF-8. They are taken as they
// stand when the document declares UTF-8 (or ASCII), or declares nothing and
// is valid UTF-8; they are converted from the data code page
// (IO::StringConvert) when it declares GBK, GB2312 or CP936, or declares
// nothing and is not valid UTF-8. Another declared encoding is refused. The
// writer writes UTF-8 without a declaration, its values escaped by the XML
// printer, beside the target under a temporary name renamed over it when
// complete.
//
// A failing read or write returns false and leaves its reason in
// getErrorMessage; nothing is printed. A read releases what was held
// before; of the failing read itself, what it read before the failing step
// stays held. Nesting deeper than kMaxElementDepth is refused before the
// document is parsed (the parser descends one call per level).

#include <CartoKernel/tree/BranchTreeT.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

class LevelTreeProcessor {
public:
    typedef CartoKernel::BranchTreeT<std::string> LevelTree;
    typedef CartoKernel::BranTreeNodeT<std::string> LevelNode;
    typedef std::map<std::string, LevelNode*, std::less<>> IdNodeMap;
    typedef std::map<const LevelNode*, std::string> NodeIdMap;
    typedef std::map<std::pair<std::string, std::string>, double> ProximityMap;

    // The positions of the element and attribute names.
    enum LabelIndex {
        kTrees,
        kTree,
        kLevel,
        kTreeName,
        kTreeID,
        kLevelName,
        kLevelID,
        kProximityTree,
        kLevelProximity,
        kLabelCount
    };

    // The deepest element nesting a level-tree file may have.
    static constexpr std::size_t kMaxElementDepth = 256;
    // Level codes have two decimal digits per level.
    static constexpr std::size_t kMaxLevelChildren = 100;

    static LevelTreeProcessor* create();
    // Deletes the processor when the pointer is not null and nulls it.
    static void destroy(LevelTreeProcessor*& processor);

    LevelTreeProcessor();
    ~LevelTreeProcessor();
    // The processor owns its tree: copies are not supported.
    LevelTreeProcessor(const LevelTreeProcessor&) = delete;
    LevelTreeProcessor& operator=(const LevelTreeProcessor&) = delete;

    // Clears the path, the proximity values, the depth, both code maps and
    // the tree. The element and attribute names keep their values.
    void reset();

    // The level-tree file's path, in UTF-8.
    void setTreeFilePath(const char* path);
    const std::string& getTreeFilePath() const { return m_treeFilePath; }

    // Reads the file named by the path. True when a tree is held afterwards
    // and, with readProximity, the proximity element was found and read.
    bool readFromXMLFile(bool readProximity);
    // Writes the held tree (a root element without children when there is
    // none) to the path, as passed.
    bool writeToXMLFile(const char* path);
    // The reason of the last failed read or write.
    const std::string& getErrorMessage() const { return m_error; }

    // Tree depth: the largest level of a node; 0 without a tree.
    std::uint64_t getTreeDepth() const { return m_treeDepth; }
    LevelTree* getTree() { return m_tree.get(); }
    const LevelTree* getTree() const { return m_tree.get(); }

    // The node whose LevelID is the code; null for a null or empty code or a
    // code not in the tree. A file giving one LevelID to two levels is refused.
    LevelNode* getNodeByDataID(const char* code) const;
    // The node's LevelID, valid while the tree is held; null for a null node
    // or a node that is not in the tree.
    const char* getDataIDByNode(const LevelNode* node) const;
    // With acceptAny, true for any non-null code; otherwise whether the code
    // is in the tree.
    bool isValid(const char* code, bool acceptAny) const;
    // The level of the code's node (1 for a first-level class); -1 for a
    // null or empty code or a code not in the tree.
    int getLevel(const char* code) const;
    // The positions from the root to the code's node, first level first;
    // empty for a null or empty code or a code not in the tree.
    Algorithm::AlgorithmVectorT<int> translateLevelInfoString(const char* code) const;
    // Follows the child at each position from the root; the root for no
    // positions. Null without a tree or for a position outside the children
    // of the node reached.
    LevelNode* getNodeByLevelInfo(const Algorithm::AlgorithmVectorT<int>& positions) const;

    std::uint64_t getProximityValueMapSize() const { return m_proximityValues.size(); }
    // The index-th pair in key order (code A, then code B, bytewise); false
    // when the index is not below the number of pairs. The texts belong to
    // the processor and stay valid until the next read or reset.
    bool getProximityValue(std::uint64_t index, const char*& codeA, const char*& codeB, double& value) const;

    // The element and attribute names of the file.
    void setLabelTrees(const char* name) { setLabel(kTrees, name); }
    void setLabelTree(const char* name) { setLabel(kTree, name); }
    void setLabelLevel(const char* name) { setLabel(kLevel, name); }
    void setAttriTreeName(const char* name) { setLabel(kTreeName, name); }
    void setAttriTreeID(const char* name) { setLabel(kTreeID, name); }
    void setAttriLevelName(const char* name) { setLabel(kLevelName, name); }
    void setAttriLevelID(const char* name) { setLabel(kLevelID, name); }
    void setLabelProximityTree(const char* name) { setLabel(kProximityTree, name); }
    void setAttriLevelProximity(const char* name) { setLabel(kLevelProximity, name); }
    const char* getLabelTrees() const { return m_labelNames[kTrees].c_str(); }
    const char* getLabelTree() const { return m_labelNames[kTree].c_str(); }
    const char* getLabelLevel() const { return m_labelNames[kLevel].c_str(); }
    const char* getAttriTreeName() const { return m_labelNames[kTreeName].c_str(); }
    const char* getAttriTreeID() const { return m_labelNames[kTreeID].c_str(); }
    const char* getAttriLevelName() const { return m_labelNames[kLevelName].c_str(); }
    const char* getAttriLevelID() const { return m_labelNames[kLevelID].c_str(); }
    const char* getLabelProximityTree() const { return m_labelNames[kProximityTree].c_str(); }
    const char* getAttriLevelProximity() const { return m_labelNames[kLevelProximity].c_str(); }

private:
    void setLabel(LabelIndex index, const char* name) { m_labelNames[index] = name != nullptr ? name : ""; }
    // Drops the tree, the maps, the depth and the proximity values.
    void releaseContent();
    bool fail(std::string reason);

    // The level code of the code's node; empty when it is not in the tree.
    std::string getInsideLevelInfo(const char* code) const;

    std::string m_treeFilePath;
    std::unique_ptr<LevelTree> m_tree;
    IdNodeMap m_idPairMaps;
    NodeIdMap m_idPairMapsReverse;
    std::vector<std::string> m_labelNames;
    std::uint64_t m_treeDepth = 0;
    ProximityMap m_proximityValues;
    // The pairs in key order, for getProximityValue by index.
    std::vector<ProximityMap::const_iterator> m_proximityOrder;
    std::string m_error;
};

} // namespace RefineKernel
} // namespace Vel
