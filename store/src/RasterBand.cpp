#include <StoreCore/RasterBand.h>

namespace Vel {
namespace StoreCore {

RasterBand::~RasterBand() {}

} // namespace StoreCore
} // namespace Vel
