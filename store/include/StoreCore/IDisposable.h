#ifndef VEL_STORECORE_IDISPOSABLE_H
#define VEL_STORECORE_IDISPOSABLE_H

namespace Vel {
namespace StoreCore {

// Root of the registry-side objects (providers, their collection, the
// registry and the connection manager). Dispose releases the object it is
// called on; the caller's pointer is dead afterwards.
class IDisposable {
public:
    virtual ~IDisposable() {}
    virtual void Dispose() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
