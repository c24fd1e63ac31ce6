#pragma once

#include <cstdint>

#include "ByteBuffer.h"

namespace root_writer {

// The version of TAttLine, TAttFill and TAttMarker that ROOT 6 writes; TH1
// names version 1 of them instead.
constexpr std::int16_t kAttributeVersion = 2;

// The line colour ROOT's default style gives trees and histograms.
constexpr std::int16_t kStyleLineColour = 602;

// How a tree, histogram or graph is drawn: the members of its TAttLine,
// TAttFill and TAttMarker bases. The defaults are ROOT's own.
struct DrawAttributes {
  std::int16_t line_colour = 1;
  std::int16_t line_style = 1;
  std::int16_t line_width = 1;
  std::int16_t fill_colour = 0;
  std::int16_t fill_style = 1001;
  std::int16_t marker_colour = 1;
  std::int16_t marker_style = 1;
  float marker_size = 1.0f;
};

// The TAttLine, TAttFill and TAttMarker parts of an object, in that order,
// each at `version`.
void write_draw_attributes(ByteBuffer& out, const DrawAttributes& a,
                           std::int16_t version = kAttributeVersion);
// The TAttFill part alone, for a class with no other attribute base.
void write_fill_attributes(ByteBuffer& out, const DrawAttributes& a,
                           std::int16_t version = kAttributeVersion);

}  // namespace root_writer
