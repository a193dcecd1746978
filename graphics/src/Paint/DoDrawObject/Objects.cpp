/*
 * Hands the context to the object's own draw; a null context or object draws nothing.
 */
#include <GraphicsKit/Paint/DoDrawObject.h>

#include <GraphicsKit/Objects/DrawObject.h>

namespace Vel {
namespace GraphicsKit {

void DoDrawObject::draw(Context_Vel* context, DrawObject* object)
{
    if (context != nullptr && object != nullptr)
        object->draw(context);
}

} // namespace GraphicsKit
} // namespace Vel
