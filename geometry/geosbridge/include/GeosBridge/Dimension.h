#pragma once

namespace Vel {
namespace GeosBridge {

// Conversion between DE-9IM dimension values and their one-character symbols.
//   0, 1, 2  the dimension of a non-empty intersection    ('0', '1', '2')
//   -1       the intersection is empty                    ('F')
//   -2       the intersection is not empty, any dimension ('T')
//   -3       no requirement, used in patterns             ('*')
class Dimension
{
public:
    // The symbol of a dimension value; any value outside the table gives 'F'.
    static char toDimensionSymbol(int dimensionValue);

    // The value of a symbol; 't' and 'f' are read like 'T' and 'F', any other
    // character gives -3.
    static int toDimensionValue(char dimensionSymbol);
};

} // namespace GeosBridge
} // namespace Vel
