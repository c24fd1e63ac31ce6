#include "EfficiencyObject.h"

#include <stdexcept>

#include "DrawAttributes.h"

namespace root_writer {

// TEfficiency's layout comes from the streamer-info record of a file ROOT 6
// wrote (one holding a TEfficiency with its two TH1F): from that record, the
// class version 2 and checksum 0x52931AEB; the bases TNamed 1, TAttLine 2,
// TAttFill 2, TAttMarker 2; the members in their order, fBeta_alpha,
// fBeta_beta (double), fBeta_bin_params (TStreamerSTL, type 500, vector 1 of
// objects 61, "vector<pair<double,double> >"), fConfLevel (double),
// fFunctions (TList*, type 63: in place), fPassedHistogram (TH1*, type 64: a
// pointer with its class), fStatisticOption (int), fTotalHistogram (TH1*, 64),
// fWeight (double); and pair<double,double> version 1, checksum 0x00D7BED2,
// of first and second. From that file's object: the attributes a TEfficiency
// gets (line 1/1/1, fill 19/1001, marker 1/1/1), and how the vector is
// streamed: a byte count, the version word 0x4009 (member-wise, 9), a
// version 0 of the pairs followed by the checksum of pair<double,double>, the
// count, then every `first` and every `second`. Inferred, not seen: that an empty vector is the
// same with a count of 0; that Clopper-Pearson is option 0 (the file's object, frequentist, holds
// 0, and it is ROOT's default); that the file's extra status bit 0x00020000 goes with the
// bin-by-bin priors that object holds, so ours, with none, leave it clear.
namespace {

constexpr std::uint32_t kTEfficiencyChecksum = 0x52931AEB;
constexpr std::uint32_t kPairChecksum = 0x00D7BED2;
constexpr int kPairVersion = 1;
constexpr std::int16_t kMemberWiseVector = 0x4009;
constexpr int kSTLVector = 1;

void check_histogram(const EfficiencyObject& e, const Histogram1D& h) {
  if (h.edges != e.total.edges || h.contents.size() != e.total.contents.size())
    throw std::invalid_argument("efficiency '" + e.name + "': histogram '" + h.name +
                                "' has other bins than '" + e.total.name + "'");
}

}  // namespace

void write_tefficiency(ObjectWriter& w, const EfficiencyObject& e) {
  if (e.two_d) {
    if (e.passed_2d.x_edges != e.total_2d.x_edges || e.passed_2d.y_edges != e.total_2d.y_edges)
      throw std::invalid_argument("efficiency '" + e.name + "': histogram '" + e.passed_2d.name +
                                  "' has other bins than '" + e.total_2d.name + "'");
  } else {
    check_histogram(e, e.passed);
  }
  ByteBuffer& out = w.out();
  const std::size_t efficiency = out.begin_object(kTEfficiencyVersion);
  w.tnamed(e.name, e.title, kObjectBits | e.status_bits);
  DrawAttributes look;
  look.fill_colour = 19;
  write_draw_attributes(out, look);
  out.f64(e.beta_alpha);
  out.f64(e.beta_beta);
  const std::size_t bin_priors = out.begin_object(kMemberWiseVector);
  out.i16(0);  // pair<double,double> is known by its checksum, not a version
  out.u32(kPairChecksum);
  out.i32(0);
  out.end_object(bin_priors);
  out.f64(e.confidence_level);
  w.end_object(w.begin_list("", 0));  // fFunctions, in place
  const auto histogram = [&](const Histogram1D& one, const Histogram2D& two) {
    const auto pointer = w.begin_pointer(e.two_d ? "TH2D" : "TH1D");
    if (e.two_d)
      write_th2d(w, two);
    else
      write_th1d(w, one);
    w.end_pointer(pointer);
  };
  histogram(e.passed, e.passed_2d);
  out.i32(e.statistic_option);
  histogram(e.total, e.total_2d);
  out.f64(e.weight);
  out.end_object(efficiency);
}

std::vector<ClassSpec> classes_of_efficiencies() {
  using namespace type_code;
  using namespace element;
  const auto dbl = [](const char* n) { return basic(n, kDouble, "double", 8); };
  ClassSpec efficiency{
      "TEfficiency", kTEfficiencyVersion, kTEfficiencyChecksum,
      drawable({dbl("fBeta_alpha"), dbl("fBeta_beta"),
                stl("fBeta_bin_params", "vector<pair<double,double> >", kSTLVector, kObject, 24),
                dbl("fConfLevel"), object_pointer("fFunctions", "TList", kObjectNeverNull),
                object_pointer("fPassedHistogram", "TH1"),
                basic("fStatisticOption", kInt, "TEfficiency::EStatOption", 4),
                object_pointer("fTotalHistogram", "TH1"), dbl("fWeight")},
               kAttributeVersion, 0, 0)};
  ClassSpec pair{"pair<double,double>", kPairVersion, kPairChecksum, {dbl("first"), dbl("second")}};
  return {efficiency, pair};
}

}  // namespace root_writer
