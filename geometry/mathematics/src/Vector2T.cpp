#include <Mathematics/Vector2T.h>

namespace Vel {
namespace Mathematics {

template <class T>
const Vector2T<T> Vector2T<T>::ZERO{T(0), T(0)};
template <class T>
const Vector2T<T> Vector2T<T>::UNIT_X{T(1), T(0)};
template <class T>
const Vector2T<T> Vector2T<T>::UNIT_Y{T(0), T(1)};
template <class T>
const Vector2T<T> Vector2T<T>::UNIT{T(1), T(1)};

// GCC 12 leaves the constexpr component constructor out of the class's
// explicit instantiation once the constant initialisers above have evaluated
// it; unoptimised code elsewhere calls it from this library, so it is
// instantiated on its own first.
#if defined(__GNUC__) && !defined(__clang__)
template Vector2T<float>::Vector2T(float, float);
template Vector2T<double>::Vector2T(double, double);
#endif
template class Vector2T<float>;
template class Vector2T<double>;

} // namespace Mathematics
} // namespace Vel
