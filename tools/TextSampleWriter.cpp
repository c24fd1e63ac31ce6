#include "TextSampleWriter.h"

#include <charconv>
#include <cstring>

namespace sample {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{4} << 20;
// Three doubles of at most 24 characters, two ints of at most 11, blanks, newline.
constexpr std::size_t kMaxLineBytes = 3 * 24 + 2 * 11 + 5;
constexpr char kBranchLine[] = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n";

}  // namespace

TextSampleWriter::TextSampleWriter(OutputFile& file) : file_(file), buffer_(kBufferBytes) {
  std::memcpy(buffer_.data(), kBranchLine, sizeof kBranchLine - 1);
  used_ = sizeof kBranchLine - 1;
}

void TextSampleWriter::write(const SampleEvent& event) {
  if (buffer_.size() - used_ < kMaxLineBytes) flush();
  char* p = buffer_.data() + used_;
  char* const end = buffer_.data() + buffer_.size();
  p = std::to_chars(p, end, event.energy_keV).ptr;
  *p++ = ' ';
  p = std::to_chars(p, end, event.theta).ptr;
  *p++ = ' ';
  p = std::to_chars(p, end, event.phi).ptr;
  *p++ = ' ';
  p = std::to_chars(p, end, event.full_energy).ptr;
  *p++ = ' ';
  p = std::to_chars(p, end, event.flange).ptr;
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - buffer_.data());
}

void TextSampleWriter::finish() {
  flush();
}

void TextSampleWriter::flush() {
  file_.append(buffer_.data(), used_);
  used_ = 0;
}

}  // namespace sample
