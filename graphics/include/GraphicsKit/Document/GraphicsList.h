#pragma once

// The drawing document in memory: owned layers (layer 0 on top, drawn
// last), a cache layer drawn above every layer, default graphics and label
// styles for new objects, a background colour, a view extent, a unit and
// scale, and the undo history of every change a user can take back.

#include <GraphicsKit/Color.h>
#include <GraphicsKit/Document/GraphicsKitVector.h>
#include <GraphicsKit/Enums/DrawEnums.h>
#include <GraphicsKit/Values/Extent.h>

#include <Geometries/Envelope.h>

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

struct Context_Vel;
class Commond;
class DrawLayer;
class DrawObject;
class GraphicsProperties;
class TransformClientImpl;
class UndoManager;

class GraphicsList {
public:
    static GraphicsList* create();
    // Null is ignored.
    static void destroy(GraphicsList* list);

    // Copies would share layers, styles and history: clone is the copy.
    GraphicsList(const GraphicsList&) = delete;
    GraphicsList& operator=(const GraphicsList&) = delete;

    virtual void setUnitType(UnitType unitType) { m_unitType = unitType; }
    virtual ~GraphicsList();

    std::uint64_t getLayerCount() const { return m_layers.size(); }
    DrawLayer* getLayer(std::uint64_t index) const { return index < m_layers.size() ? m_layers[index] : nullptr; }
    DrawLayer* operator[](std::uint64_t index) const { return getLayer(index); }
    void addLayer(DrawLayer* layer, bool adopt);
    // An index above the count appends; a layer the list holds is not
    // adopted again.
    void insertLayer(std::uint64_t index, DrawLayer* layer, bool adopt);
    // Removing the active layer makes the first remaining layer active (null
    // for none); commands of the history that refer to the removed layer
    // leave it.
    bool removeLayer(std::uint64_t index);
    bool removeLayer(DrawLayer* layer);
    void clearLayers();
    void swapLayer(std::uint64_t i, std::uint64_t j);
    bool moveLayer(std::uint64_t from, std::uint64_t to);
    bool moveLayer(DrawLayer* layer, std::uint64_t to);
    bool moveLayer(const GraphicsKitVector<DrawLayer*>& layers, std::uint64_t to);
    bool findByPointer(const DrawLayer* layer, std::uint64_t& index) const;
    void reverse();
    DrawLayer* getActiveLayer() const { return m_activeLayer; }
    void setActiveLayer(DrawLayer* layer) { m_activeLayer = layer; }

    DrawLayer* getCacheLayer() const { return m_cacheLayer; }
    void setCacheLayer(DrawLayer* layer, bool adopt);
    void clearCacheLayer();

    GraphicsProperties* getGraphicsProperties() const { return m_graphicsProperties; }
    // The list's own current style given back is kept as it is.
    void setGraphicsProperties(GraphicsProperties* properties, bool adopt);
    GraphicsProperties* getLabelProperties() const { return m_labelProperties; }
    void setLabelProperties(GraphicsProperties* properties, bool adopt);
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    void drawCanvasWithColor(Context_Vel* context, const Color& color);
    // The view envelope's rectangle while one is set, else the stored extent.
    Extent getViewExtent() const;
    void setViewExtent(const Extent& extent) { m_viewExtent = extent; }
    // Not owned; null detaches it.
    void setViewExtent(const Geometries::Envelope* envelope) { m_viewEnvelope = envelope; }
    UnitType getUnitType() const { return m_unitType; }
    double getScale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    void setTransformClientImpl(TransformClientImpl* client);

    void draw(Context_Vel* context) const;
    void draw(Context_Vel* back, Context_Vel* front) const;

    void select(const Extent& extent, GraphicsKitVector<DrawObject*>& found) const;
    GraphicsKitVector<DrawObject*>* select(const Extent& extent) const;
    void getSelection(GraphicsKitVector<DrawObject*>& selection) const;
    GraphicsKitVector<DrawObject*>* getSelection() const;
    void selectInRectangle(const Extent& extent);
    void unselectAll();
    bool hasSelection() const;
    bool deleteSelection();

    // The history owns the command from then on.
    void addCommandToHistory(Commond* command);
    void clearHistory();
    bool getCanUndo() const;
    bool getCanRedo() const;
    void undo();
    void redo();
    UndoManager* getUndoManager() const { return m_undoManager; }

    void clear();
    GraphicsList* clone() const;

protected:
    GraphicsList();

private:
    // The layer is leaving the list: its commands leave the history and the
    // active layer falls to the first remaining one.
    void forgetLayer(DrawLayer* layer);
    static void releaseStyle(GraphicsProperties*& style, bool ownParts);

    GraphicsKitVector<DrawLayer*> m_layers;
    GraphicsProperties* m_graphicsProperties = nullptr;
    GraphicsProperties* m_labelProperties = nullptr;
    DrawLayer* m_cacheLayer = nullptr;
    Color m_backgroundColor;
    DrawLayer* m_activeLayer = nullptr;
    Extent m_viewExtent;
    const Geometries::Envelope* m_viewEnvelope = nullptr;
    UndoManager* m_undoManager = nullptr;
    UnitType m_unitType = UintType_Uknown;
    double m_scale = 1.0;
    // Whether a default style still is the one built here, owning its parts.
    bool m_ownStyleParts = false;
    bool m_ownLabelParts = false;
};

} // namespace GraphicsKit
} // namespace Vel
