#pragma once
// A picture on its way to the clipboard: straight-alpha RGBA in, the pixels to encode out.
// A picture without transparency keeps its colours exactly; one with transparency keeps it
// when the user wants that, else it is composed over white.
#include <string>
#include <string_view>

namespace clipboard {

// True at the first pixel whose alpha is below 255.
bool has_transparency(std::string_view rgba);

// RGB of every pixel composed over white: each channel becomes (c × a + 255 × (255 − a)) / 255.
std::string compose_on_white(std::string_view rgba);

// RGB of every pixel, alpha dropped.
std::string drop_alpha(std::string_view rgba);

// The picture without its alpha channel: composed over white when it has transparency,
// else its colours unchanged.
std::string opaque_rgb(std::string_view rgba, bool has_transparency);

}  // namespace clipboard
