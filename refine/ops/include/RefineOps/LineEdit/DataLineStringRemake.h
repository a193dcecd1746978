#pragma once

// Lines drawn beside a standard network remade onto its arcs. A topology
// is built over the standard layers; every feature of operate layer i has
// its lines remade by the remake kernel against it and is written into
// result operate layer i, as the one line the kernel gives, a multi line of
// several, or unchanged when the kernel gives none.

#include <RefineOps/LineEdit/RemakeOperatorT.h>

namespace Vel {
namespace RefineKernel {
class LineStringRemake;
}
namespace RefineOps {

class DataLineStringRemake : public RemakeOperatorT<RefineKernel::LineStringRemake> {
public:
    DataLineStringRemake() = default;

    static DataLineStringRemake* create();
    static void destroy(DataLineStringRemake*& op);
};

} // namespace RefineOps
} // namespace Vel
