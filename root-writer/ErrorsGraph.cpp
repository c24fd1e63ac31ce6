#include "ErrorsGraph.h"

#include <stdexcept>

#include "DrawAttributes.h"
#include "HistogramClasses.h"

namespace root_writer {

namespace {

// A member pointer to `values.size()` doubles: a flag byte (1: values follow;
// 0: none), then the values.
void points(ByteBuffer& out, const std::vector<double>& values) {
  out.u8(values.empty() ? 0 : 1);
  for (double v : values) out.f64(v);
}

}  // namespace

void write_tgraph_asymm_errors(ObjectWriter& w, const ErrorsGraph& g) {
  const std::size_t n = g.x.size();
  for (const auto* v : {&g.y, &g.x_low, &g.x_high, &g.y_low, &g.y_high}) {
    if (v->size() != n)
      throw std::invalid_argument("graph '" + g.name + "': vectors of different lengths");
  }
  ByteBuffer& out = w.out();
  const std::size_t graph = out.begin_object(kTGraphAsymmErrorsVersion);
  const std::size_t base = out.begin_object(kTGraphVersion);
  w.tnamed(g.name, g.title);
  DrawAttributes look;
  look.marker_style = 20;  // full circles
  write_draw_attributes(out, look);
  out.i32(static_cast<std::int32_t>(n));
  points(out, g.x);
  points(out, g.y);
  const auto functions = w.begin_pointer("TList");
  w.end_object(w.begin_list("", 0));
  w.end_pointer(functions);
  w.null_pointer();  // no histogram: one is made when the graph is drawn
  out.f64(kUnsetRange);
  out.f64(kUnsetRange);
  out.end_object(base);
  points(out, g.x_low);
  points(out, g.x_high);
  points(out, g.y_low);
  points(out, g.y_high);
  out.end_object(graph);
}

}  // namespace root_writer
