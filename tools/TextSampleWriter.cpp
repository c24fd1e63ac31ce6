/*
 * Formats events as text lines in a memory buffer and passes it to the OutputFile in large blocks.
 * A LineStyle holds what differs between the formats, and write() emits the columns in the order
 * the style's header announces. The header is the buffer's first content, so finish() must be
 * called to bring out the last block, or even the header of a short sample.
 */
#include "TextSampleWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace sample {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{4} << 20;
// Four doubles of at most 24 characters, four ints of at most 11, separators, newline.
constexpr std::size_t kMaxLineBytes = 4 * 24 + 4 * 11 + 8;  // with a weight

}  // namespace

LineStyle text_tree_style(bool crystals, bool weight) {
  return {std::string("Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I") +
              (crystals ? ":Crystal/I:DetID/I" : "") + (weight ? ":Weight/D" : "") + "\n",
          ' ', 0, crystals, weight};
}

// The 44 in the header is the character code of the comma given as separator below, so the two
// must change together. The column lines must keep the order of write().
LineStyle geant4_csv_style(const std::string& title, bool crystals, bool weight) {
  return {"#class tools::wcsv::ntuple\n#title " + title +
              "\n#separator 44\n#vector_separator 59\n#column double Energy\n"
              "#column double Theta\n#column double Phi\n#column int FullEnergy\n"
              "#column int Flange\n" +
              (crystals ? "#column int Crystal\n#column int DetID\n" : "") +
              (weight ? "#column double Weight\n" : ""),
          ',', 6, crystals, weight};
}

// The title can make the header arbitrarily long, so the buffer grows to hold it whole; if that
// leaves no room for a line, the first write() flushes.
TextSampleWriter::TextSampleWriter(OutputFile& file, LineStyle style)
    : file_(file), style_(std::move(style)), buffer_(std::max(kBufferBytes, style_.header.size())) {
  std::memcpy(buffer_.data(), style_.header.data(), style_.header.size());
  used_ = style_.header.size();
}

// Returns the position just past the number. With 6 digits, 1408.013 becomes 1408.01.
char* TextSampleWriter::put(char* p, char* end, double value) const {
  // to_chars with a precision writes what printf's %g does, which is what a
  // default std::ostream writes.
  if (style_.double_digits > 0)
    return std::to_chars(p, end, value, std::chars_format::general, style_.double_digits).ptr;
  return std::to_chars(p, end, value).ptr;
}

void TextSampleWriter::write(const SampleEvent& event) {
  // Makes room for the longest line beforehand, because the separators and newline below are
  // stored without a check against `end`. The longest has 8 values, hence 7 separators and a
  // newline: 96 + 44 + 8 = 148 bytes.
  if (buffer_.size() - used_ < kMaxLineBytes) flush();
  char* p = buffer_.data() + used_;
  char* const end = buffer_.data() + buffer_.size();
  const char separator = style_.separator;
  p = put(p, end, event.energy_keV);
  *p++ = separator;
  p = put(p, end, event.theta);
  *p++ = separator;
  p = put(p, end, event.phi);
  *p++ = separator;
  p = std::to_chars(p, end, event.full_energy).ptr;
  *p++ = separator;
  p = std::to_chars(p, end, event.flange).ptr;
  if (style_.crystals) {
    *p++ = separator;
    p = std::to_chars(p, end, event.crystal).ptr;
    *p++ = separator;
    p = std::to_chars(p, end, event.detector_id).ptr;
  }
  if (style_.weight) {
    *p++ = separator;
    p = put(p, end, sample_weight(event));
  }
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - buffer_.data());
}

void TextSampleWriter::finish() {
  flush();
}

// used_ is reset only after append() returns; if it throws, the exception passes to the caller.
void TextSampleWriter::flush() {
  file_.append(buffer_.data(), used_);
  used_ = 0;
}

}  // namespace sample
