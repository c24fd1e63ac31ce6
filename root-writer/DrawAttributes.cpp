/*
 * Streams line, fill and marker attributes as three separate versioned objects, each closed with
 * the value its begin_object returned; the fill part goes through write_fill_attributes, so both
 * entry points give the same fill bytes.
 */
#include "DrawAttributes.h"

namespace root_writer {

void write_draw_attributes(ByteBuffer& out, const DrawAttributes& a, std::int16_t version) {
  const std::size_t line = out.begin_object(version);
  out.i16(a.line_colour);
  out.i16(a.line_style);
  out.i16(a.line_width);
  out.end_object(line);
  write_fill_attributes(out, a, version);
  const std::size_t marker = out.begin_object(version);
  out.i16(a.marker_colour);
  out.i16(a.marker_style);
  out.f32(a.marker_size);
  out.end_object(marker);
}

void write_fill_attributes(ByteBuffer& out, const DrawAttributes& a, std::int16_t version) {
  const std::size_t fill = out.begin_object(version);
  out.i16(a.fill_colour);
  out.i16(a.fill_style);
  out.end_object(fill);
}

}  // namespace root_writer
