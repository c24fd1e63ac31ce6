// interaction_geometry: the incidence angles of gamma-ray hits in Exogam detectors.
// Without options it solves the built-in hit as it always has (trace and French
// result lines); with options it solves the hit they give, or with --hits a whole
// list into CSV. Exit status: 0 success, 1 a failed solve or unusable input, 2 a bad
// command line.
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "CommandLine.h"
#include "CrossSectionFile.h"
#include "DefaultTable.h"
#include "HitList.h"
#include "HitListRun.h"
#include "HitSolve.h"
#include "OutputApart.h"
#include "ProgramError.h"
#include "ProgramOutcome.h"
#include "ResultLines.h"
#include "StandardDescriptors.h"
#include "TExogamGeo.h"
#include "TableRange.h"

namespace {

// All 18 flanges of the array at 147 mm.
std::map<unsigned int, double> flange_distances() {
  std::map<unsigned int, double> distances;  // mm
  for (unsigned int flange = 1; flange <= 18; ++flange) distances[flange] = 147.0;
  return distances;
}

// One hit with the model's trace (or, quiet, the result lines alone); 1 when the solve failed.
int run_single_hit(TExogamGeo& model, const Hit& hit, Vector3D& source, bool quiet) {
  model.set_console_output(!quiet);
  const HitSolution solution = solve_hit(model, hit, source);
  if (quiet && !solution.converged) std::cerr << model.solve_failure_message(kMaxIterations);
  print_result_lines(solution.angles);
  return solution.converged ? 0 : 1;
}

std::vector<Hit> read_hits(const std::string& name) {
  if (name == "-") return read_hit_list(std::cin, "standard input");
  return read_hit_list_file(name);
}

// `output`, when not null, is the -O file, already created: the CSV goes to it in
// pieces, and it replaces the earlier file in one step at the end.
int run_hit_list(TExogamGeo& model, const GeometrySettings& settings, Vector3D& source,
                 atomic_write::Replacement* output) {
  const std::vector<Hit> hits = read_hits(settings.hits);
  const auto to_stdout = [](const std::string& piece) { std::cout << piece; };
  const auto to_file = [output](const std::string& piece) {
    output->write(piece.data(), piece.size());
  };
  const std::size_t failed = output ? solve_hit_list(model, hits, source, to_file)
                                    : solve_hit_list(model, hits, source, to_stdout);
  if (output) {
    output->commit();
  } else if (!std::cout.flush()) {
    throw exogam::Error("cannot write the results to standard output");
  }
  std::cerr << table_range_warning(count_hits_outside_table(hits, model.cross_section_table()),
                                   model.cross_section_table());
  if (failed > 0)
    std::cerr << "interaction_geometry: " << failed << " of " << hits.size()
              << " hits did not converge within " << kMaxIterations
              << " iterations or have an interaction depth that is not a positive number "
                 "(converged 0)\n";
  return failed > 0 ? 1 : 0;
}

// Results written to a standard output that was closed would go to /dev/null.
void check_results_have_a_place(const GeometrySettings& settings) {
  if (settings.output.empty() && command_line::started_closed(1))
    throw exogam::Error(
        "standard output is closed, and the results are written to it; give -O FILE with "
        "--hits, or run with standard output open");
}

// The table a run reads: the one named, or ./CoherentGe.xcom, or the bundled one.
GeometrySettings with_table(GeometrySettings settings) {
  if (settings.table_named) return settings;
  settings.table = default_table();
  if (settings.table.empty())
    throw exogam::Error(std::string(kWorkingFolderTable) +
                        ": no attenuation table in the working folder, nor a bundled one (" +
                        bundled_table_places() + "); give --table FILE");
  return settings;
}

int run(const GeometrySettings& named) {
  check_results_have_a_place(named);
  const GeometrySettings settings = with_table(named);
  // Before any file is read: an -O that is an input, or that cannot be created
  // (a missing folder, a name too long), stops the run before the work.
  std::unique_ptr<atomic_write::Replacement> output;
  if (!settings.output.empty()) {
    check_output_apart(settings);
    output = std::make_unique<atomic_write::Replacement>(settings.output);
  }
  TExogamGeo model(flange_distances(), settings.source_z, load_cross_section_table(settings.table));
  Vector3D source(0, 0, settings.source_z);
  if (!settings.hits.empty()) return run_hit_list(model, settings, source, output.get());
  const int status = run_single_hit(model, settings.hit, source, settings.quiet);
  std::cerr << table_range_warning(
      count_hits_outside_table({settings.hit}, model.cross_section_table()),
      model.cross_section_table());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not be taken
  // by a results file.
  if (!command_line::ensure_standard_descriptors()) {
    std::cerr
        << "interaction_geometry: cannot open /dev/null in place of a closed standard stream; "
           "run it with standard input, output and error open"
        << std::endl;
    return 1;
  }
  if (argc <= 1) {
    // The built-in run: ./CoherentGe.xcom read by the model itself, which reports a
    // missing file and goes on, as it always has.
    TExogamGeo model(flange_distances(), -39.0);
    Vector3D source(0, 0, -39);  // mm
    return run_single_hit(model, Hit{}, source, false);
  }
  try {
    return run(parse_command_line(argc, argv));
  } catch (const command_line::Exit& exit) {
    return command_line::report(exit);
  } catch (const exogam::Error& error) {
    std::cerr << "interaction_geometry: " << error.what() << std::endl;
  } catch (const atomic_write::Error& error) {
    std::cerr << "interaction_geometry: cannot write the results file " << error.what()
              << std::endl;
  } catch (const std::bad_alloc&) {
    std::cerr << "interaction_geometry: out of memory; the hit list needs more memory than "
                 "the system gives (nothing written)"
              << std::endl;
  }
  return 1;
}
