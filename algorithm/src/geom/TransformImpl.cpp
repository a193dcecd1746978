#include <Algorithm/geom/TransformImpl.h>

namespace Vel {
namespace Algorithm {

TransformImpl::~TransformImpl() {}

} // namespace Algorithm
} // namespace Vel
