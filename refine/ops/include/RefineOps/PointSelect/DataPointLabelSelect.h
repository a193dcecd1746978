#pragma once

// Point features thinned so that the kept points, their symbols and their
// name labels keep clear of each other and of the points, symbols and
// labels of restricting layers. The restrict layers and then the source
// layers hand every point to the label-box kernel with its priority,
// weight and label box size (a restricting point also with its label
// position); each kept point becomes a point feature of the output paired
// with its source layer (the last output for the sources beyond it),
// optionally with the label position the kernel chose.
//
// Layer ids: restrict layer i is i, source layer k is (restrict layers) + k.
// Layers are shared, never owned; the kernel is the object's own, so the
// object is not copied. process answers false, with the reason in
// StoreCore::LastError, without a source or an output layer or when a
// layer refuses a feature; a kernel that keeps nothing is a success that
// writes nothing.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore
namespace RefineKernel {
class PointBufferSelect;
}

namespace RefineOps {

// The ground size of a label: width 0 is no box.
struct LabelBoxSize {
    double width = 0.0;
    double height = 0.0;
};

// The box of the label text at the font size: rows of rowWordNum
// double-byte characters (2 x rowWordNum bytes) unless the text breaks at
// the bytes of lineBreak, a byte half a font size wide and a row one font
// size high. No box for a font size of 0 or less.
LabelBoxSize labelBoxSize(const std::string& text, const std::string& lineBreak, std::size_t rowWordNum,
                          double fontSize);

// A priority, weight or label position read from its text: the number the
// text starts with, plus 0.1 and cut toward zero ("2.95" gives 3, "-1"
// gives 0); missing for a null or empty text or one that starts with no
// number, and the least 32-bit value for a number beyond that range.
std::int32_t labelSelectNumber(const char* text, std::int32_t missing);

class DataPointLabelSelect {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static DataPointLabelSelect* create();
    static void destroy(DataPointLabelSelect*& object);

    DataPointLabelSelect();
    ~DataPointLabelSelect();
    DataPointLabelSelect(const DataPointLabelSelect&) = delete;
    DataPointLabelSelect& operator=(const DataPointLabelSelect&) = delete;

    // Null layers are ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addRestrictLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);

    // Null stores "".
    void setPriorField(const char* field);
    void setWeightField(const char* field);
    void setRestrictEnvelopeModeField(const char* field);
    void setResEnvelopeModeField(const char* field);
    void setNameField(const char* field);
    void setLineBreak(const char* bytes);
    void setRowWordNum(std::size_t count) { m_rowWordNum = count; }
    void setFontSize(double size) { m_fontSize = size; }

    // Kept by the kernel.
    void setProceeMode(std::uint8_t mode);
    void setMinDistance(double x, double y);
    void setSymbolSize(double width, double height);

    bool process();
    StoreList& getDstDataStores() { return m_outputLayers; }

    // Empties the source and output lists and the kernel; the restrict
    // layers and the settings stay.
    void reset();

private:
    bool addLayerPoints(StoreCore::DataStore* store, int layerId, bool restricting);
    bool writeKept();

    StoreList m_sourceLayers;
    StoreList m_outputLayers;
    StoreList m_restrictLayers;
    KernelPtr<RefineKernel::PointBufferSelect> m_kernel;
    std::string m_priorField;
    std::string m_weightField;
    std::string m_restrictEnvelopeModeField;
    std::string m_resEnvelopeModeField;
    std::string m_nameField;
    std::string m_lineBreak;
    std::size_t m_rowWordNum = 7;
    double m_fontSize = 0.0;
};

} // namespace RefineOps
} // namespace Vel
