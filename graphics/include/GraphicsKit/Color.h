#ifndef VEL_GRAPHICSKIT_COLOR_H
#define VEL_GRAPHICSKIT_COLOR_H

namespace Vel {
namespace GraphicsKit {

// A colour of four bytes in the order alpha, red, green, blue. Arrays of
// colours are read as images by the raster store, where an alpha of 0 marks
// an empty pixel; the layout is therefore fixed at exactly these four bytes.
class Color {
public:
    // Opaque black.
    constexpr Color() : m_alpha(255), m_red(0), m_green(0), m_blue(0) {}
    // An opaque colour.
    constexpr Color(unsigned char red, unsigned char green, unsigned char blue)
        : m_alpha(255), m_red(red), m_green(green), m_blue(blue)
    {
    }
    constexpr Color(unsigned char alpha, unsigned char red, unsigned char green, unsigned char blue)
        : m_alpha(alpha), m_red(red), m_green(green), m_blue(blue)
    {
    }

    constexpr unsigned char alpha() const { return m_alpha; }
    constexpr unsigned char red() const { return m_red; }
    constexpr unsigned char green() const { return m_green; }
    constexpr unsigned char blue() const { return m_blue; }

    void setAlpha(unsigned char alpha) { m_alpha = alpha; }
    void setRed(unsigned char red) { m_red = red; }
    void setGreen(unsigned char green) { m_green = green; }
    void setBlue(unsigned char blue) { m_blue = blue; }

    constexpr bool operator==(const Color& other) const
    {
        return m_alpha == other.m_alpha && m_red == other.m_red && m_green == other.m_green
            && m_blue == other.m_blue;
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }

private:
    unsigned char m_alpha;
    unsigned char m_red;
    unsigned char m_green;
    unsigned char m_blue;
};

static_assert(sizeof(Color) == 4, "a colour is four bytes: alpha, red, green, blue");

} // namespace GraphicsKit
} // namespace Vel

#endif
