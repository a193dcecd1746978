#include <StoreCore/ImageSchema.h>

namespace Vel {
namespace StoreCore {

ImageSchema::ImageSchema(int bandCount, DataType dataType, int xSize, int ySize)
    : m_bandCount(bandCount), m_dataType(dataType), m_xSize(xSize), m_ySize(ySize) {}

ImageSchema* ImageSchema::CreateImageSchema(int bandCount, DataType dataType, int xSize, int ySize) {
    return new ImageSchema(bandCount, dataType, xSize, ySize);
}

void ImageSchema::DestroyImageSchema(ImageSchema* schema) { delete schema; }

ImageSchema* ImageSchema::Clone() const { return new ImageSchema(*this); }

} // namespace StoreCore
} // namespace Vel
