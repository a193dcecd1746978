#include <CartoOps/support/QuadrantAngle.h>

#include <Mathematics/MathT.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

namespace {

// Read at the call: the constants live in another library, so they are not
// taken into static objects here.
#define kQuadrantPi (Mathematics::MathT<double>::PI)
#define kQuadrantHalfPi (Mathematics::MathT<double>::PI_HALF)
#define kQuadrantTwoPi (Mathematics::MathT<double>::PI_TWO)

bool quadrantOnAxis(double angle)
{
    return angle == 0.0 || angle == kQuadrantHalfPi || angle == kQuadrantPi || angle == 3.0 * kQuadrantHalfPi;
}

// 1 to 4 for a direction inside a quadrant (axes are refused before).
int quadrantOf(double angle)
{
    if (angle < kQuadrantHalfPi)
        return 1;
    if (angle < kQuadrantPi)
        return 2;
    if (angle < 3.0 * kQuadrantHalfPi)
        return 3;
    return 4;
}

} // namespace

void resolveQuadrantAngle(double a, double b, double c, double* out)
{
    if (out == nullptr || quadrantOnAxis(a) || quadrantOnAxis(b))
        return;
    if (a == b) {
        *out = c;
        return;
    }
    double turn = std::fmod(b - a, kQuadrantTwoPi);
    if (turn < 0.0)
        turn += kQuadrantTwoPi;
    // A turn of exactly a quarter, a half or three quarters falls on the side
    // that begins there, so that every turn has one answer.
    const bool firstOrThirdQuarter = turn < kQuadrantHalfPi || (turn >= kQuadrantPi && turn < 3.0 * kQuadrantHalfPi);
    if (!firstOrThirdQuarter) {
        *out = kQuadrantTwoPi - c;
        return;
    }
    const int qa = quadrantOf(a);
    const int qb = quadrantOf(b);
    const bool wraps = turn >= kQuadrantPi && ((qa == 3 && qb == 1) || (qa == 4 && qb == 2));
    *out = wraps ? c + kQuadrantTwoPi : c;
}

#undef kQuadrantPi
#undef kQuadrantHalfPi
#undef kQuadrantTwoPi

} // namespace CartoKernel
} // namespace Vel
