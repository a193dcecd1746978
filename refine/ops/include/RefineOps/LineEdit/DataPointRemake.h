#pragma once

// Points drawn beside a standard network moved onto its arcs. A topology
// is built over the standard layers; every vertex of every feature of
// operate layer i is remade by the point remake kernel (to the nearest
// point of an arc in reach, or its nearest vertex in process mode 2) and
// the feature is written into result operate layer i as one point or a
// multipoint. A feature with a point no arc reaches is not written.

#include <RefineOps/LineEdit/RemakeOperatorT.h>

namespace Vel {
namespace RefineKernel {
class PointRemake;
}
namespace RefineOps {

class DataPointRemake : public RemakeOperatorT<RefineKernel::PointRemake> {
public:
    DataPointRemake() = default;

    static DataPointRemake* create();
    static void destroy(DataPointRemake*& op);
};

} // namespace RefineOps
} // namespace Vel
