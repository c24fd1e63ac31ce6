#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "OutputFile.h"
#include "SampleSink.h"

namespace sample {

// How a line-based sample file is written: its header, the byte between the
// values of a line, and the significant digits of a double (0: the shortest
// form that reads back to the same value).
struct LineStyle {
  std::string header;
  char separator;
  int double_digits;
  bool crystals = false;  // each line ends with the crystal and the detector id
  bool weight = false;    // then with the entry's sample_weight
};

// ROOT's text format for trees: the branch line
// `Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I`, values between single
// blanks, doubles in their shortest exact form.
// With `crystals`, Crystal/I and DetID/I follow.
// With `weight`, Weight/D comes last.
LineStyle text_tree_style(bool crystals = false, bool weight = false);
// A Geant4 CSV ntuple of title `title` as Geant4's CSV writer writes it: its
// commented header, values between commas, doubles as `operator<<` writes
// them by default (6 significant digits, so not the generated bits).
LineStyle geant4_csv_style(const std::string& title, bool crystals = false, bool weight = false);

// Writes events one entry per line in `style`; ints are written plainly.
class TextSampleWriter : public SampleSink {
 public:
  TextSampleWriter(OutputFile& file, LineStyle style);

  void write(const SampleEvent& event) override;
  void finish() override;  // writes what is buffered

 private:
  void flush();
  char* put(char* p, char* end, double value) const;

  OutputFile& file_;
  LineStyle style_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace sample
