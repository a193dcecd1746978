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

    // From one packed value: alpha in bits 24 to 31, then red, green, blue.
    explicit constexpr Color(int argb)
        : m_alpha(static_cast<unsigned char>((static_cast<unsigned int>(argb) >> 24) & 0xFFu)),
          m_red(static_cast<unsigned char>((static_cast<unsigned int>(argb) >> 16) & 0xFFu)),
          m_green(static_cast<unsigned char>((static_cast<unsigned int>(argb) >> 8) & 0xFFu)),
          m_blue(static_cast<unsigned char>(static_cast<unsigned int>(argb) & 0xFFu))
    {
    }

    // The packed form, alpha in the top byte (negative from alpha 128 on),
    // as drawing documents write a colour.
    constexpr int ToArgb() const
    {
        return static_cast<int>((static_cast<unsigned int>(m_alpha) << 24) | (static_cast<unsigned int>(m_red) << 16)
                                | (static_cast<unsigned int>(m_green) << 8) | static_cast<unsigned int>(m_blue));
    }

    // Channels from 0.0 to 1.0, the form cairo takes.
    constexpr double getAlpha() const { return m_alpha / 255.0; }
    constexpr double getRed() const { return m_red / 255.0; }
    constexpr double getGreen() const { return m_green / 255.0; }
    constexpr double getBlue() const { return m_blue / 255.0; }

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
