/*
 * Packs the sampled curve of a fit into the bytes of a ROOT file, held in memory and returned as a
 * string for the caller to write.
 */
#include "FitRootCurve.h"

#include "ErrorsGraph.h"
#include "HistogramClasses.h"
#include "ObjectsFileWriter.h"
#include "ResultsRootFile.h"
#include "StringSink.h"

namespace fit {

std::string curve_root(const FitRecord& fit, int points, const std::string& file_name) {
  root_writer::ErrorsGraph graph;
  graph.name = qel::results_object_name(fit.efficiency, fit.flange, "fit", fit.crystal);
  const std::string label =
      (fit.flange == "all" ? fit.efficiency : fit.efficiency + ", flange " + fit.flange) +
      (fit.crystal.empty() ? "" : ", crystal " + fit.crystal);
  // ROOT splits a title at semicolons into the graph's title, the x axis title and the y axis
  // title.
  graph.title = label + ": " + fit.model.name() + " fit, 68 % band;x;efficiency";
  for (const auto& row : curve_rows(fit, points)) {
    // The six vectors grow together, one entry per point. The x errors are zero because the band
    // is in y alone, and symmetric.
    graph.x.push_back(row.x);
    graph.y.push_back(row.eps);
    graph.x_low.push_back(0);
    graph.x_high.push_back(0);
    graph.y_low.push_back(row.error);
    graph.y_high.push_back(row.error);
  }
  root_writer::StringSink sink;
  root_writer::ObjectsFileOptions options;
  options.file_name = file_name;
  options.file_title = "efficiency fit";
  root_writer::ObjectsFileWriter file(sink, options);
  file.write_object(
      root_writer::ObjectsFileWriter::kTop, "TGraphAsymmErrors", graph.name, graph.title,
      [&graph](root_writer::ObjectWriter& w) { root_writer::write_tgraph_asymm_errors(w, graph); });
  // Close before taking the bytes: the file is complete only once it has been closed with its
  // class descriptions.
  file.close(root_writer::classes_of_histograms_and_graphs());
  return sink.take();
}

}  // namespace fit
