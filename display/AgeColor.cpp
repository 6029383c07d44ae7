#include "AgeColor.h"

namespace {

constexpr Color Pack(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // The unsigned casts cut each channel to its low 8 bits, negative ones included.
    return (static_cast<Color>(red) & 0xFFU) | (static_cast<Color>(green) & 0xFFU) << 8 |
           (static_cast<Color>(blue) & 0xFFU) << 16;
}

// The product in 32-bit two's complement, computed unsigned where it wraps.
constexpr std::int32_t WrappedProduct(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) *
                                     static_cast<std::uint32_t>(RampLength));
}

}  // namespace

Color AgeColor(std::int32_t value, std::int32_t scale) {
    if (scale == 0) {
        throw DivisionByZero();
    }
    const std::int32_t product = WrappedProduct(value);
    // INT32_MIN / -1 is the one quotient that does not fit; it wraps back to INT32_MIN.
    const std::int32_t v = scale == -1
                               ? static_cast<std::int32_t>(0U - static_cast<std::uint32_t>(product))
                               : product / scale;
    if (v < 256) {
        return Pack(0, 0, v);
    }
    if (v < 512) {
        return Pack(0, v - 256, 255);
    }
    if (v < 768) {
        return Pack(0, 255, 767 - v);
    }
    if (v < 1024) {
        return Pack(v - 768, 255, 0);
    }
    if (v < 1280) {
        return Pack(255, 1279 - v, 0);
    }
    if (v < 1536) {
        return Pack(255, 0, v - 1280);
    }
    return Pack(255, v - 1536, 255);
}
