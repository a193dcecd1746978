/*
 * Drives a renderer through its abstract interface and deletes it through a base pointer. The
 * recorder appends a letter for some of the calls to a string held by the test, which is compared
 * once the renderer is gone, so call order and destruction both show. An empty subclass does the
 * same job for creating, copying and assigning a RenderContext.
 */
#include <GraphicsKit/Paint/Render/RenderContext.h>
#include <GraphicsKit/Paint/Render/RenderSimple.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vel::GraphicsKit;

namespace {

// A renderer that records the calls the map makes on it.
class RenderSimpleRecorder : public RenderSimple {
public:
    explicit RenderSimpleRecorder(std::string* log) : m_log(log) {}
    ~RenderSimpleRecorder() override { *m_log += "~"; }
    const char* getRendererName() override { return "Recorder"; }
    MapTransform* getMapTransform() override { return m_transform; }
    void setMapTransform(MapTransform* transform) override { m_transform = transform; }
    void setContext(Context_Vel*) override { *m_log += "C"; }
    void setSymbolizer(Symbolizer*) override { *m_log += "S"; }
    void beginRender() override { *m_log += "B"; }
    bool drawLineGeometry(Vel::Geometries::Geometry* g) override { return g != nullptr; }
    bool drawPolygonGeometry(Vel::Geometries::Geometry* g) override { return g != nullptr; }
    bool drawPointGeometry(Vel::Geometries::Geometry* g) override { return g != nullptr; }
    bool drawPoint(Vel::Geometries::Point* p) override { return p != nullptr; }
    bool drawEnvelope(Vel::Geometries::Envelope* e) override { return e != nullptr; }
    void endRender() override { *m_log += "E"; }

private:
    // Not owned. The string must outlive the recorder, because the destructor still writes to it.
    std::string* m_log;
    MapTransform* m_transform = nullptr;
};

class RenderContextOnly : public RenderContext {};

} // namespace

TEST(RenderSimpleTest, ImplementationsAreUsedAndReleasedThroughTheInterface)
{
    std::string log;
    {
        std::unique_ptr<RenderSimple> renderer(new RenderSimpleRecorder(&log));
        renderer->setMapTransform(nullptr);
        renderer->setContext(nullptr);
        renderer->setSymbolizer(nullptr);
        renderer->beginRender();
        Vel::Geometries::Point point(1, 2);
        EXPECT_TRUE(renderer->drawPoint(&point));
        EXPECT_FALSE(renderer->drawLineGeometry(nullptr));
        renderer->endRender();
        EXPECT_STREQ("Recorder", renderer->getRendererName());
    }
    // Setting the transform, drawing and asking for the name leave no letter, so only the context,
    // symbolizer, begin and end calls appear before the destructor's mark.
    EXPECT_EQ("CSBE~", log);
    std::unique_ptr<RenderContext> context(new RenderContextOnly());
    RenderContextOnly copy;
    copy = RenderContextOnly(copy);
    EXPECT_NE(nullptr, context);
}
