/*
 * Streams a one-dimensional histogram as nested TH1D, TH1 and TAxis parts, each opened with
 * begin_object and closed with the position it returned. write_th1d checks the sizes, derives the
 * fill statistics from the contents and passes them to write_th1_part, which writes the name,
 * attributes, three axes and sums; the bin contents follow. The two-dimensional writer builds on
 * write_th1_part and array_d as well. The order and width of the writes are the file layout, so
 * they must stay in step with the member lists in the class tables.
 */
#include "Histogram1D.h"

#include <stdexcept>

#include "DrawAttributes.h"
#include "HistogramClasses.h"

namespace root_writer {

// The array goes out without a version or byte count of its own, so an empty list is just a zero
// size.
void array_d(ByteBuffer& out, const std::vector<double>& values) {
  out.i32(static_cast<std::int32_t>(values.size()));
  for (double v : values) out.f64(v);
}

namespace {

void axis(ObjectWriter& w, const std::string& name, const std::string& title, int bins, double low,
          double high, const std::vector<double>& edges) {
  ByteBuffer& out = w.out();
  const std::size_t count = out.begin_object(kTAxisVersion);
  w.tnamed(name, title);
  const std::size_t att = out.begin_object(kTAttAxisVersion);
  out.i32(510);  // divisions
  out.i16(1);    // axis colour
  out.i16(1);    // label colour
  out.i16(62);   // label font
  out.f32(0.005f);
  out.f32(0.04f);
  out.f32(0.03f);  // tick length
  out.f32(1.0f);   // title offset
  out.f32(0.04f);
  out.i16(1);   // title colour
  out.i16(62);  // title font
  out.end_object(att);
  out.i32(bins);
  out.f64(low);
  out.f64(high);
  array_d(out, edges);
  out.i32(0);  // first bin shown: all
  out.i32(0);
  out.u8(0);  // no time display
  out.tstring("");
  out.end_object(count);
}

}  // namespace

void write_th1_part(ObjectWriter& w, const std::string& name, const std::string& title, int cells,
                    const AxisEdges& x, const AxisEdges& y, const FillSums& sums,
                    const std::vector<double>& sumw2) {
  ByteBuffer& out = w.out();
  const std::size_t th1 = out.begin_object(kTH1Version);
  w.tnamed(name, title);
  DrawAttributes look;
  look.line_colour = kStyleLineColour;
  write_draw_attributes(out, look, kHistogramAttributeVersion);
  out.i32(cells);
  // An axis without edges falls back to one bin from 0 to 1; with edges {0, 1, 3} it gets 2 bins,
  // low 0 and high 3.
  for (const AxisEdges* a : {&x, &y}) {
    const bool used = !a->edges.empty();
    axis(w, a == &x ? "xaxis" : "yaxis", a->title, used ? static_cast<int>(a->edges.size()) - 1 : 1,
         used ? a->edges.front() : 0, used ? a->edges.back() : 1, a->edges);
  }
  axis(w, "zaxis", "", 1, 0, 1, {});
  out.i16(0);     // bar offset
  out.i16(1000);  // bar width
  out.f64(sums.entries);
  out.f64(sums.sum);     // sum of weights
  out.f64(sums.sum_w2);  // of squared weights
  out.f64(sums.sum_x);
  out.f64(sums.sum_x2);
  out.f64(kUnsetRange);
  out.f64(kUnsetRange);
  out.f64(0);           // no normalisation
  array_d(out, {});     // contours
  array_d(out, sumw2);  // squared weights per cell: none for unit weights
  out.tstring("");      // draw option
  // The list of fitted functions, never null, streamed in place.
  const std::size_t functions = w.begin_list("", 0);
  w.end_object(functions);
  out.end_object(th1);
}

void write_th1d(ObjectWriter& w, const Histogram1D& h) {
  // Checked before the first byte is written, so a bad histogram leaves the buffer as it was.
  // Three edges make 2 bins and need 4 contents.
  if (h.edges.size() < 2 || h.contents.size() != h.edges.size() + 1)
    throw std::invalid_argument("histogram '" + h.name + "': " + std::to_string(h.edges.size()) +
                                " edges and " + std::to_string(h.contents.size()) + " contents");
  const int bins = static_cast<int>(h.edges.size()) - 1;
  if (!h.sumw2.empty() && h.sumw2.size() != h.contents.size())
    throw std::invalid_argument("histogram '" + h.name + "': " + std::to_string(h.sumw2.size()) +
                                " sums of squared weights for " +
                                std::to_string(h.contents.size()) + " contents");
  double entries = 0, sum = 0, sum_w2 = 0, sum_x = 0, sum_x2 = 0;
  for (std::size_t slot = 0; slot < h.contents.size(); ++slot) {
    const double c = h.contents[slot];
    entries += c;
    // Underflow and overflow count as entries but stay out of the sums, having no centre; skipping
    // slot 0 also keeps edges[slot - 1] in range.
    if (slot == 0 || slot == h.contents.size() - 1) continue;
    // Slot s lies between edges s - 1 and s: with edges {0, 1, 3}, slot 2 has its centre at 2.
    const double centre = (h.edges[slot - 1] + h.edges[slot]) / 2;
    sum += c;
    // A unit weight equals its square, so without sumw2 the content itself is the sum of squared
    // weights.
    sum_w2 += h.sumw2.empty() ? c : h.sumw2[slot];
    sum_x += c * centre;
    sum_x2 += c * centre * centre;
  }

  ByteBuffer& out = w.out();
  const std::size_t th1d = out.begin_object(kTH1DVersion);
  const std::vector<double> none;
  write_th1_part(w, h.name, h.title, bins + 2, {h.x_title, h.edges}, {h.y_title, none},
                 {entries, sum, sum_w2, sum_x, sum_x2}, h.sumw2);
  array_d(out, h.contents);
  out.end_object(th1d);
}

}  // namespace root_writer
