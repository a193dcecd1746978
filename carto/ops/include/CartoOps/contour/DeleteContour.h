#pragma once

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Keeps, of every contour line, the parts that are long enough and whose
// ends lie far enough apart, each written as a feature of its own with the
// source feature's attributes. With a node distance above 0 every closed
// part is dropped (its ends coincide).
//
// The layers are borrowed. Failures return false and leave their reason in
// StoreCore::LastError.
class DeleteContour {
public:
    static DeleteContour* create();
    static void destroy(DeleteContour*& contour);

    DeleteContour() = default;
    DeleteContour(const DeleteContour&) = delete;
    DeleteContour& operator=(const DeleteContour&) = delete;

    // A null layer is ignored.
    void setSrcDataStore(StoreCore::DataStore* source);
    void setDstDataStore(StoreCore::DataStore* result);
    void setLineLength(double length) { m_lineLength = length; }
    double getLineLength() const { return m_lineLength; }
    void setNodeDistance(double distance) { m_nodeDistance = distance; }
    double getNodeDistance() const { return m_nodeDistance; }

    // False without both layers or a source schema, or when the result layer
    // refused a part.
    bool deleteContourLine();

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    double m_lineLength = 0.0;
    double m_nodeDistance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
