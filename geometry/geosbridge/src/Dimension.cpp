/*
 * Converts between DE-9IM cell values and their one-character symbols. The directions are not
 * exact inverses: an unlisted value becomes F, but an unlisted character becomes -3, the value of
 * '*'.
 */
#include <GeosBridge/Dimension.h>

namespace Vel {
namespace GeosBridge {

char Dimension::toDimensionSymbol(int dimensionValue)
{
    switch (dimensionValue) {
    case 0: return '0';
    case 1: return '1';
    case 2: return '2';
    case -2: return 'T';
    case -3: return '*';
    default: return 'F';
    }
}

int Dimension::toDimensionValue(char dimensionSymbol)
{
    switch (dimensionSymbol) {
    case '0': return 0;
    case '1': return 1;
    case '2': return 2;
    case 'F':
    case 'f': return -1;
    case 'T':
    case 't': return -2;
    default: return -3;
    }
}

} // namespace GeosBridge
} // namespace Vel
