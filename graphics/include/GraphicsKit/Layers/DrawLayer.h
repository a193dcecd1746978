#pragma once

// The parts of draw layers and graphics lists that drawing objects read: the
// list that owns a layer and the display scale of its document.

namespace Vel {
namespace GraphicsKit {

class GraphicsList {
public:
    virtual ~GraphicsList() = default;
    GraphicsList(const GraphicsList&) = delete;
    GraphicsList& operator=(const GraphicsList&) = delete;
    double getScale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

protected:
    GraphicsList() = default;

private:
    double m_scale = 1.0;
};

class DrawLayer {
public:
    virtual ~DrawLayer() = default;
    DrawLayer(const DrawLayer&) = delete;
    DrawLayer& operator=(const DrawLayer&) = delete;
    // May be null.
    GraphicsList* getGraphicsList() const { return m_graphicsList; }
    void setGraphicsList(GraphicsList* list) { m_graphicsList = list; }

protected:
    DrawLayer() = default;

private:
    GraphicsList* m_graphicsList = nullptr;
};

} // namespace GraphicsKit
} // namespace Vel
