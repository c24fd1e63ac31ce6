#pragma once

#include <optional>
#include <string_view>

// Numbers as the user types them, the whole text or nothing (no locale, no
// leading blanks, no trailing characters), for the command line and the hit list.

// A whole decimal number such as 12 or -3.
std::optional<long> parse_whole(std::string_view text);
// A finite number greater than 0, such as 1, 0.662 or 1.17e3: a photon energy.
std::optional<double> parse_positive(std::string_view text);
