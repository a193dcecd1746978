#pragma once

// A layer of owned sub-layers (index 0 on top, drawn last). Drawing, extent,
// transforms, queries, selection and the stacking moves of the selection
// are passed on to the sub-layers; the group's own object list stays empty
// unless a caller fills it through the layer operations.

#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>

namespace Vel {
namespace GraphicsKit {

class GroupDrawLayer : public DrawLayer {
public:
    void setSelected(bool selected) override;
    Extent getExtent() const override;
    DrawLayer* clone() const override;
    void draw(Context_Vel* back, Context_Vel* front) const override;
    void draw(Context_Vel* context) const override;
    void transform(const Matrix& matrix, bool toGeometry) override;
    using DrawLayer::select;
    GraphicsKitVector<DrawObject*>* select(const Extent& extent) const override;
    void select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const override;
    using DrawLayer::getSelection;
    GraphicsKitVector<DrawObject*>* getSelection() const override;
    void getSelection(GraphicsKitVector<DrawObject*>& selection) const override;
    void selectInRectangle(const Extent& extent) override;
    void unselectAll() override;
    void selectAll() override;
    // Each sub-layer holding selected objects moves them in its own list.
    bool moveSelectionToFront() override;
    bool moveSelectionToBack() override;
    bool moveSelectionToFirst() override;
    bool moveSelectionToEnd() override;
    // The first sub-layer's flag; false without sub-layers.
    bool getOrderShow() const override;
    void setOrderShow(bool orderShow) override;
    ~GroupDrawLayer() override;

    std::uint64_t getLayerCount() const { return m_layers.size(); }
    DrawLayer* getLayer(std::uint64_t index) const { return index < m_layers.size() ? m_layers[index] : nullptr; }
    DrawLayer* operator[](std::uint64_t index) const { return getLayer(index); }
    void addLayer(DrawLayer* layer, bool adopt);
    // Nothing at an index not below the count.
    void insertLayer(std::uint64_t index, DrawLayer* layer, bool adopt);
    void swapLayer(std::uint64_t i, std::uint64_t j);
    // A layer entered twice is destroyed with its last entry.
    bool removeLayer(std::uint64_t index);
    // Erases every entry of the layer and destroys it once.
    bool removeLayer(DrawLayer* layer);
    void clearLayers();
    void reverse();

protected:
    friend class DrawLayerFactory;
    GroupDrawLayer();

private:
    GraphicsKitVector<DrawLayer*> m_layers;
};

} // namespace GraphicsKit
} // namespace Vel
