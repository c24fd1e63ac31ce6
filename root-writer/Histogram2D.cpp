/*
 * Streams a two-dimensional histogram as a TH2D around a TH2 around the TH1 part it shares with
 * write_th1d. One pass over the cells gathers the sums: those in x go into the TH1 part, those in
 * y and the mixed one follow it in the TH2 part, and the contents come last.
 */
#include "Histogram2D.h"

#include <stdexcept>

#include "Histogram1D.h"
#include "HistogramClasses.h"

namespace root_writer {

void write_th2d(ObjectWriter& w, const Histogram2D& h) {
  // An axis has one more slot than edges, so 3 x edges and 2 y edges need 4 * 3 = 12 contents.
  const std::size_t nx = h.x_edges.size() + 1, ny = h.y_edges.size() + 1;  // slots
  if (h.x_edges.size() < 2 || h.y_edges.size() < 2 || h.contents.size() != nx * ny ||
      (!h.sumw2.empty() && h.sumw2.size() != h.contents.size()))
    throw std::invalid_argument("histogram '" + h.name + "': " + std::to_string(h.x_edges.size()) +
                                " x edges, " + std::to_string(h.y_edges.size()) + " y edges, " +
                                std::to_string(h.contents.size()) + " contents and " +
                                std::to_string(h.sumw2.size()) + " sums of squared weights");
  FillSums sums;
  double sum_y = 0, sum_y2 = 0, sum_xy = 0;
  for (std::size_t cell = 0; cell < h.contents.size(); ++cell) {
    const double c = h.contents[cell];
    sums.entries += c;
    // With nx = 4, cell 6 is x slot 2 and y slot 1.
    const std::size_t i = cell % nx, j = cell / nx;
    // Cells outside either range count only as entries; they have no centre in both directions.
    if (i == 0 || i == nx - 1 || j == 0 || j == ny - 1) continue;
    const double x = (h.x_edges[i - 1] + h.x_edges[i]) / 2;
    const double y = (h.y_edges[j - 1] + h.y_edges[j]) / 2;
    sums.sum += c;
    sums.sum_w2 += h.sumw2.empty() ? c : h.sumw2[cell];
    sums.sum_x += c * x;
    sums.sum_x2 += c * x * x;
    sum_y += c * y;
    sum_y2 += c * y * y;
    sum_xy += c * x * y;
  }
  ByteBuffer& out = w.out();
  const std::size_t th2d = out.begin_object(kTH2DVersion);
  const std::size_t th2 = out.begin_object(kTH2Version);
  write_th1_part(w, h.name, h.title, static_cast<int>(h.contents.size()), {h.x_title, h.x_edges},
                 {h.y_title, h.y_edges}, sums, h.sumw2);
  out.f64(1);  // scale factor
  out.f64(sum_y);
  out.f64(sum_y2);
  out.f64(sum_xy);
  out.end_object(th2);
  array_d(out, h.contents);
  out.end_object(th2d);
}

}  // namespace root_writer
