// qelfit: fits a curve to an efficiency of a qelefficiency results file by
// maximum likelihood on the binomial counts, and reads it off at given x.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>

#include "CommandLineAnswers.h"
#include "EfficiencyModel.h"
#include "FitRun.h"
#include "ProgramOutcome.h"
#include "StandardDescriptors.h"

#ifndef QEL_VERSION
// Used only where the build defines no version of its own; --version then prints "qelfit unknown".
#define QEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "qelfit";

// Turns the command line into the settings run_fit takes. Each option is bound to a field of s, or
// to a local where "not given" must stay distinguishable from a value. A bad command line leaves
// by exception, so a returned FitSettings has passed every check here.
fit::FitSettings parse(int argc, char** argv) {
  CLI::App app(
      "Fits a model of eps(x) to one efficiency of a qelefficiency results file (CSV or ROOT) "
      "by maximum likelihood on each bin's binomial counts, and prints the parameters with "
      "their uncertainties and correlations, the deviance and each bin's residual.",
      kProgram);
  fit::FitSettings s;
  // range and x0 are locals because they are copied into s only if their option was given;
  // otherwise the fields keep what FitSettings gives them.
  std::pair<double, double> range;
  double x0 = 0;
  app.add_option("results", s.results, "Results file of qelefficiency or qelmerge")
      ->required()
      ->type_name("FILE");
  app.add_option("-e,--efficiency", s.efficiency,
                 "The efficiency to fit (default: the file's only one)");
  app.add_option("--flange", s.flange, "The block: 'all' (the whole array) or a flange number")
      ->capture_default_str();
  app.add_option("--crystal", s.crystal,
                 "With --flange N: that flange's crystal block (0 to 3), in results counted "
                 "per crystal");
  app.add_option("-m,--model", s.model,
                 "loglog:N (ln eps a polynomial of order N in ln(x/x0)) or radware (the "
                 "seven-parameter form, x in keV)")
      ->capture_default_str()
      ->check([](const std::string& text) {
        // The model is parsed only for the exception it may throw, and the result is dropped.
        // CLI11 takes an empty string as "valid" and any other text as the error to show.
        try {
          fit::EfficiencyModel::parse(text);
        } catch (const std::exception& error) {
          return std::string(error.what());
        }
        return std::string();
      });
  // x0 divides x inside a logarithm, so zero and negative values are refused here.
  auto* x0_option = app.add_option("--x0", x0,
                                   "loglog's reference x (default: the geometric mean of the "
                                   "fitted bins' centres)")
                        ->check(CLI::PositiveNumber);
  auto* range_option = app.add_option("--range", range, "Fit the bins inside [LOW, HIGH] only")
                           ->type_name("LOW HIGH");
  // The delimiter lets one argument carry several values: "--bin-x 511,1275" gives two.
  app.add_option("--bin-x", s.bin_x,
                 "Fit each bin that holds one of these x at that x instead of its centre (a "
                 "source's line energies)")
      ->delimiter(',')
      ->type_name("X,...");
  app.add_option("--at", s.at, "Print eps and its 68 % uncertainty at these x")
      ->delimiter(',')
      ->type_name("X,...");
  app.add_option("--at-file", s.at_file, "Also at the x values of FILE, one or more a line")
      ->type_name("FILE");
  app.add_option("--curve", s.curve, "Write the curve and its band on a grid as CSV")
      ->type_name("FILE");
  app.add_option("--points", s.curve_points, "Points of the --curve grid")
      ->check(CLI::Range(2, 100000))
      ->capture_default_str();
  app.add_option("--parameters", s.parameters,
                 "Write the model, x0, range, parameters and covariance as JSON")
      ->type_name("FILE");
  app.add_option("--residuals", s.residuals,
                 "Write the fitted bins with their fitted eps and deviance residuals as CSV")
      ->type_name("FILE");
  app.set_version_flag("--version", std::string(kProgram) + " " + QEL_VERSION);
  // The bound variables hold the user's values only after this call, so the checks that combine
  // options have to follow it.
  command_line::parse(app, command_line::words_of(argc, argv));
  if (!s.crystal.empty() && s.flange == "all")
    throw command_line::bad_command_line(kProgram,
                                         "--crystal needs --flange N: a crystal "
                                         "belongs to one flange");
  // count() is what tells a given option from an absent one; x0's initial 0 is never passed on.
  if (x0_option->count() > 0) s.x0 = x0;
  if (range_option->count() > 0) {
    // Written as a negation so that a NaN bound is refused too, as is an empty range such as "5
    // 5".
    if (!(range.first < range.second))
      throw command_line::bad_command_line(kProgram, "--range: LOW must be below HIGH");
    s.range = range;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything opens a file: the system hands out the lowest free descriptor, so with
  // standard output closed a results file could become descriptor 1 and receive what std::cout
  // prints.
  if (!command_line::ensure_standard_descriptors()) {
    std::cerr << "qelfit: cannot open /dev/null in place of a closed standard stream; "
                 "run it with standard input, output and error open"
              << std::endl;
    return 1;
  }
  try {
    // parse finishes before run_fit is entered, so a bad command line is reported before any
    // fitting starts.
    fit::run_fit(parse(argc, argv), std::cout, std::cerr);
    std::cout.flush();
    return 0;
  } catch (const command_line::Exit& exit) {
    // The exit status is report's to choose, unlike the failures below, which all return 1.
    return command_line::report(exit);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so this handler has to stand before the general
    // one to be reached.
    std::cerr << kProgram << ": out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << std::endl;
    return 1;
  }
}
