/*
 * Copies a symbol onto the heap, and deletes one through a pointer that it then sets to null.
 */
#include <OrnamentKernel/FeatureLineSymbol/FeatureLineSymbol.h>

namespace Vel {
namespace OrnamentKernel {

FeatureLineSymbol* FeatureLineSymbol::clone() const
{
    return new FeatureLineSymbol(*this);
}

void FeatureLineSymbol::destroy(FeatureLineSymbol*& symbol)
{
    delete symbol;
    symbol = nullptr;
}

} // namespace OrnamentKernel
} // namespace Vel
