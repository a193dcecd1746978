#ifndef VEL_REFINEKERNEL_TOPOARCSETOPERATION_H
#define VEL_REFINEKERNEL_TOPOARCSETOPERATION_H

// Set operations over two lists of topology arcs, used to work out which
// arcs an edit removed and which it created.
//
// Arcs are ordered by their creation serial (TopoArc::getSerial), never by
// address, so the output is the same from run to run. Both input lists are
// sorted in place by that order; the output is written in it and may be one
// of the inputs.
//
// Kinds:
//   kUnion (0)             first or second                       -> true
//   kIntersection (1)      first and second                      -> true
//   kDifference (2)        first less second                     -> true
//   kSymmetricDifference (3) in exactly one of them               -> true
//   kIncludes (4)          output emptied; whether every arc of second is in first
//   any other kind         output emptied                        -> true

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcSetOperation {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    static const int kUnion = 0;
    static const int kIntersection = 1;
    static const int kDifference = 2;
    static const int kSymmetricDifference = 3;
    static const int kIncludes = 4;

    static bool operate(TopoArcVector& first, TopoArcVector& second, TopoArcVector& output, int kind);
};

} // namespace RefineKernel
} // namespace Vel

#endif
