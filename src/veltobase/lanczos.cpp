#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "veltobase/lanczos.hpp"

namespace velto {
namespace {

constexpr double kRadius = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double pi_x = std::numbers::pi * x;
    return std::sin(pi_x) / pi_x;
}

double lanczos3(double x) {
    return std::abs(x) < kRadius ? sinc(x) * sinc(x / kRadius) : 0.0;
}

// For every output position, the first source index and the normalised weights of the source
// samples it takes. When shrinking, the filter widens with the scale so every source sample
// counts.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Taps> make_taps(int source_size, int target_size) {
    const double scale = static_cast<double>(source_size) / target_size;
    const double stretch = std::max(scale, 1.0);
    const double support = kRadius * stretch;
    std::vector<Taps> taps(static_cast<std::size_t>(target_size));
    for (int out = 0; out < target_size; ++out) {
        const double centre = (out + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + support)));
        Taps& tap = taps[static_cast<std::size_t>(out)];
        tap.first = first;
        double sum = 0.0;
        for (int in = first; in <= last; ++in) {
            const double weight = lanczos3((in + 0.5 - centre) / stretch);
            tap.weights.push_back(weight);
            sum += weight;
        }
        if (sum != 0.0)
            for (double& weight : tap.weights) weight /= sum;
    }
    return taps;
}

// Premultiplied channels as doubles, so that the two passes lose nothing in between.
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<double> values;  // 4 per pixel
};

// The first pass reads the bytes and premultiplies them as it goes, so a large source is never
// held as doubles.
FloatImage scale_rows(const RgbaPixels& image, int width) {
    const std::vector<Taps> taps = make_taps(image.width, width);
    FloatImage out{width, image.height, std::vector<double>(std::size_t(width) * image.height * 4)};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Taps& tap = taps[static_cast<std::size_t>(x)];
            double* target = &out.values[(std::size_t(y) * width + x) * 4];
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const std::uint8_t* source =
                    &image.pixels[(std::size_t(y) * image.width + tap.first + k) * 4];
                const double weight = tap.weights[k];
                const double alpha_weight = weight * source[3] / 255.0;
                for (int c = 0; c < 3; ++c) target[c] += source[c] * alpha_weight;
                target[3] += source[3] * weight;
            }
        }
    }
    return out;
}

FloatImage scale_columns(const FloatImage& image, int height) {
    const std::vector<Taps> taps = make_taps(image.height, height);
    FloatImage out{image.width, height, std::vector<double>(std::size_t(image.width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        const Taps& tap = taps[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const double weight = tap.weights[k];
            const double* source = &image.values[std::size_t(tap.first + k) * image.width * 4];
            double* target = &out.values[std::size_t(y) * image.width * 4];
            for (std::size_t i = 0; i < std::size_t(image.width) * 4; ++i)
                target[i] += source[i] * weight;
        }
    }
    return out;
}

std::uint8_t to_byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

RgbaPixels unpremultiplied(const FloatImage& image) {
    RgbaPixels out{image.width, image.height, std::vector<std::uint8_t>(image.values.size())};
    for (std::size_t i = 0; i < image.values.size(); i += 4) {
        const double alpha = std::clamp(image.values[i + 3], 0.0, 255.0);
        out.pixels[i + 3] = to_byte(alpha);
        for (std::size_t c = 0; c < 3; ++c)
            out.pixels[i + c] = alpha > 0.0 ? to_byte(image.values[i + c] * 255.0 / alpha) : 0;
    }
    return out;
}

}  // namespace

RgbaPixels resize_lanczos3(const RgbaPixels& image, int width, int height) {
    return unpremultiplied(scale_columns(scale_rows(image, width), height));
}

}  // namespace velto
