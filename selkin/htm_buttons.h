// The button pictures of the HTML navigation set: GIF files held as byte
// arrays (htm_buttons.cpp, written by buttons/make_buttons.py from the
// pixel maps in buttons/).
#pragma once

#include <array>
#include <cstddef>

namespace selkin {

struct htm_button {
    const char* file_name;
    const unsigned char* bytes;
    std::size_t length;
};

constexpr std::size_t kButtonCount = 13;

// In the order the set writes them.
extern const std::array<htm_button, kButtonCount> kButtons;

}  // namespace selkin
