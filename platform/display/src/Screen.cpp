/*
 * Answers with a constant, so asking needs no open display.
 */
#include <DisplayHost/Screen.h>

namespace DisplayHost {

double Screen::pixelsPerMillimetre() { return 3.7795296; }

} // namespace DisplayHost
