#include "SettingsCommandLine.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>

#include "BranchExpression.h"
#include "Errors.h"
#include "InputFiles.h"
#include "ProgramOutcome.h"
#include "RemoteUrl.h"
#include "ResultsPlace.h"
#include "TextFields.h"

#ifndef QEL_VERSION
#define QEL_VERSION "unknown"
#endif

namespace qel {

namespace {

constexpr const char* kProgram = "qelefficiency";

[[noreturn]] void bad_command_line(const std::string& message) {
  throw command_line::bad_command_line(kProgram, message);
}

// An int option's text, checked in words that name the value; the text is
// left as the decimal of its value, which CLI11 then converts (so that "010"
// is ten, not CLI11's octal eight). With `at_least_zero`, a negative value is
// refused too.
CLI::Validator int_text(bool at_least_zero) {
  return CLI::Validator(
      [at_least_zero](std::string& text) -> std::string {
        const auto value = parse_int(text);
        if (!value) return not_an_int(text);
        if (at_least_zero && *value < 0) return text + " is negative; the first entry is 0";
        text = std::to_string(*value);
        return {};
      },
      "");
}

// The option names that IsDefault knows, with CLI11's name of each.
const std::pair<const char*, const char*> kOptionNames[] = {
    {"Detector", "--detector"},     {"Efficiency", "--efficiency"},
    {"Input", "--input"},           {"Tree", "--tree"},
    {"Output", "--output"},         {"Histograms", "--histograms"},
    {"Limit", "--limit"},           {"First", "--first"},
    {"Count", "--count"},           {"RootOutput", "--root-output"},
    {"Chain", "--chain"},           {"SaveChain", "--save-chain"},
    {"Check", "--check"},           {"List", "--list"},
    {"Flange", "--flange"},         {"Crystal", "--crystal"},
    {"Interval", "--interval"},     {"Level", "--level"},
    {"BinCentres", "--bin-centres"}};

// A file given by one option, as the system identifies it.
struct NamedFile {
  const char* option;
  std::string path;
  struct stat status;
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string named(const NamedFile& file) {
  return std::string(file.option) + " '" + file.path + "'";
}

// A file the run writes, where it is (see ResultsPlace).
struct Target {
  const char* option = nullptr;
  std::string path;
  ResultsPlace place;
};

std::optional<Target> target_of(const char* option, const std::string& given) {
  Target target{option, given, results_place(given)};
  // A device or pipe is written in place and replaces nothing; a missing
  // folder is reported when the file is created.
  if (!target.place.known || (target.place.exists && !target.place.regular)) return std::nullopt;
  return target;
}

// Refuses, before any file is read, a results file (-O, --root-output, their
// slice records, --save-chain's record) that is one of the files the run
// reads (under any name: ./, a hard or symbolic link), which it would replace,
// or that is another of them; and an input file given twice, whose entries
// would be counted twice. Only regular files are compared: a device written in
// place replaces nothing. Files that do not exist are left to the readers to
// report.
void check_distinct_files(const RunSettings& settings) {
  std::vector<NamedFile> read;
  const auto add = [&read](const char* option, const std::string& path) {
    struct stat status {};
    if (!path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
      read.push_back({option, path, status});
  };
  add("-D", settings.ConfigurationFile);
  add("-E", settings.EfficiencyFile);
  add("--chain", settings.ChainFile);
  const std::size_t first_input = read.size();
  // The inputs come from -I, or from the chain record that --chain names.
  const char* const inputs = settings.ChainFile.empty() ? "-I" : "the chain record's input";
  for (const auto& path : settings.InputPaths()) add(inputs, path);

  std::vector<Target> written;
  const auto write = [&written](const char* option, const std::string& path) {
    if (path.empty()) return;
    if (auto target = target_of(option, path)) written.push_back(std::move(*target));
  };
  const bool results =
      !settings.CountEntries && (settings.SaveChainFile.empty() || settings.CheckOnly);
  if (results) {
    write("-O", settings.OutputFile);
    write("--root-output", settings.RootOutputFile);
    // A slice run writes its records beside the results; any other run
    // removes a stale one there.
    write("-O", slice_record_path(settings.OutputFile));
    if (!settings.RootOutputFile.empty())
      write("--root-output", slice_record_path(settings.RootOutputFile));
  }
  if (!settings.CountEntries) write("--save-chain", settings.SaveChainFile);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const Target& out = written[i];
    for (const auto& file : read)
      if (out.place.exists && file.status.st_dev == out.place.device &&
          file.status.st_ino == out.place.inode)
        throw Error(out.path + ": " + out.option + " names the same file as " + named(file) +
                    ": the results would replace it; name another results file");
    for (std::size_t j = 0; j < i; ++j)
      if (same_place(out.place, written[j].place))
        throw Error(out.path + ": " + out.option + " names the same file as " + written[j].option +
                    " '" + written[j].path + "': one would replace the other; give two files");
  }
  if (settings.AllowRepeatedInput) return;
  for (std::size_t i = first_input; i < read.size(); ++i)
    for (std::size_t j = first_input; j < i; ++j)
      if (same_file(read[i].status, read[j].status))
        throw Error(read[i].path + ": the same file as " + named(read[j]) +
                    ": its entries would be counted twice; give it once, or add "
                    "--allow-repeated-input to chain it again");
  // A remote input has no device and inode here: the same URL is the same file.
  const auto paths = settings.InputPaths();
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (std::size_t j = 0; j < i && qel_remote::is_remote_url(paths[i]); ++j)
      if (paths[i] == paths[j])
        throw Error(paths[i] + ": given twice (" + inputs +
                    "): its entries would be counted twice; give it once, or add "
                    "--allow-repeated-input to chain it again");
}

// The flange and crystal settings: not empty, and an expression of valid syntax
// (its branches are checked with the input's). A crystal needs flanges to split.
void check_detector_sources(const RunSettings& s) {
  for (const auto& [option, text] :
       {std::pair<const char*, const std::string&>{"--flange", s.FlangeSource},
        {"--crystal", s.CrystalSource}}) {
    if (text.find_first_not_of(" \t") == std::string::npos) {
      if (std::string(option) == "--crystal" && s.GivenCount.count("Crystal") == 0) continue;
      bad_command_line(std::string(option) + " is empty: give a branch or an expression");
    }
    if (is_branch_name(text)) continue;
    try {
      expression_branches(text);
    } catch (const ExpressionError& e) {
      bad_command_line(std::string(option) + " \"" + text + "\", column " +
                       std::to_string(e.column) + ": " + e.what());
    }
  }
  if (!s.CrystalSource.empty() && s.ConfigurationFile.empty())
    bad_command_line(
        "--crystal splits the results of the flanges -D lists: give the detector file with -D");
}

}  // namespace

bool is_option_name(const std::string& name) {
  for (const auto& [known, cli_name] : kOptionNames)
    if (name == known) return true;
  return false;
}

RunSettings settings_from_command_line(const std::vector<std::string>& words) {
  RunSettings s;
  CLI::App app(
      "Computes detection efficiencies, with their intervals (Clopper-Pearson unless --interval "
      "chooses another), from the "
      "entries of an input chain and writes them as CSV.",
      kProgram);
  app.add_option("-D,--detector", s.ConfigurationFile,
                 "Detector configuration (lines 'Exogam Flange <1..18> Distance <mm>'); "
                 "without it, whole-array results only")
      ->type_name("FILE");
  app.add_option("-E,--efficiency", s.EfficiencyFile,
                 "Efficiency definitions (lines 'Efficiency <name> <x-branch> <bins> <low> "
                 "<high> <passed-branch>')")
      ->type_name("FILE");
  // Several files may follow one -I (a pattern the shell expanded), up to the next option.
  app.add_option("-I,--input", s.InputFiles,
                 "Input files, one tree each, in chain order; several after one -I, or -I "
                 "repeated")
      ->type_name("FILE")
      ->expected(1, -1);
  app.add_option("-T,--tree", s.TreeName, "Name of the trees in the input files")
      ->capture_default_str()
      ->type_name("NAME");
  app.add_option("-O,--output", s.OutputFile,
                 "Results file: CSV, or ROOT objects when it ends in .root")
      ->capture_default_str()
      ->type_name("FILE");
  app.add_option("--root-output", s.RootOutputFile,
                 "A second results file, of ROOT objects (histograms and efficiency graphs)")
      ->type_name("FILE");
  app.add_flag("--bin-centres", s.BinCentres,
               "Put the ROOT efficiency graphs' points at the bins' centres instead of at the "
               "mean x of each bin's entries");
  app.add_option("-H,--histograms", s.HistogramsCalibName, "Name of the histogram set")
      ->capture_default_str()
      ->type_name("NAME");
  app.add_option("--flange", s.FlangeSource,
                 "The integer branch, or an expression of branches, whose value is an entry's "
                 "flange (1 to 18; any other value is no listed flange), e.g. \"DetID + 1\"")
      ->capture_default_str()
      ->type_name("BRANCH|EXPR");
  app.add_option("--crystal", s.CrystalSource,
                 "The branch or expression whose value (0 to 3) is an entry's crystal: each "
                 "listed flange's results are split per crystal too (a crystal column is added "
                 "to the CSV)")
      ->type_name("BRANCH|EXPR");
  app.add_option("-L,--limit", s.EntryLimit, "Largest number of entries to treat; 0 or -1: all")
      ->transform(int_text(false))
      ->capture_default_str()
      ->type_name("N");
  app.add_option("-F,--first", s.FirstEntry, "First entry to treat, from 0")
      ->transform(int_text(true))
      ->capture_default_str()
      ->type_name("N");
  app.add_flag("--count", s.CountEntries,
               "Print the number of entries of the input chain and exit (reads the files' "
               "headers, or the rows of text trees)");
  app.add_option("--chain", s.ChainFile,
                 "Read the input files of this chain record (written by --save-chain) instead "
                 "of --input; refuses files that changed since it was saved")
      ->type_name("FILE");
  app.add_option("--save-chain", s.SaveChainFile,
                 "Write the chain record of the input (its files with their entries, size, "
                 "time and UUID) to FILE and exit without a pass")
      ->type_name("FILE");
  app.add_flag("--check", s.CheckOnly,
               "Check the detector and efficiency files, the inputs' trees and branches and "
               "the results file, as a run does before its pass, and exit without counting");
  app.add_flag(
      "--list", s.ListInputs,
      "Print the trees of each --input file, with their entries and branches, each "
      "branch's type and whether it can be read, and exit; goes with --input and --tree only");
  std::string interval_text, level_text;
  app.add_option("--interval", interval_text,
                 "Interval of the efficiencies: " + method_names() +
                     " (as beta:ALPHA:BETA); jeffreys, uniform and beta:ALPHA:BETA also as "
                     "<name>-shortest. A definition's interval= keyword overrides it")
      ->default_str("clopper-pearson")
      ->type_name("METHOD");
  app.add_option("--level", level_text,
                 "Probability the intervals hold, between 0 and 1 (0.9, 0.95); a definition's "
                 "level= keyword overrides it")
      ->default_str("0.6827 (1 sigma)")
      ->type_name("P");
  app.add_flag("--allow-repeated-input", s.AllowRepeatedInput,
               "Accept an input file given more than once (under any name); its entries are "
               "then counted once per time it is given");
  app.footer(
      "Units: x is binned in whatever unit its branch (or expression) holds, and a "
      "definition's low and high are in that unit; unit=\"keV\" after a definition states it, "
      "for the plots' axis titles.");
  app.set_version_flag("--version", std::string(kProgram) + " " + QEL_VERSION);
  command_line::parse(app, words);

  for (const auto& [name, cli_name] : kOptionNames)
    if (const std::size_t given = app.count(cli_name); given > 0) s.GivenCount[name] = given;
  // Each option's text read on its own, so that a message names its option.
  const auto read_option = [](const char* option, const std::function<void()>& read) {
    try {
      read();
    } catch (const Error& e) {
      bad_command_line(std::string(option) + ": " + e.what());
    }
  };
  if (s.GivenCount.count("Interval") > 0)
    read_option("--interval", [&] { read_method_text(interval_text, s.Interval); });
  if (s.GivenCount.count("Level") > 0)
    read_option("--level", [&] { s.Interval.level = read_level(level_text); });
  const bool has_input = !s.InputFiles.empty() || !s.ChainFile.empty();
  if (s.ListInputs) {
    if (s.InputFiles.empty()) bad_command_line("--list needs at least one --input file to list");
    // A listing reads the input files only: an option of a run is a mistake
    // the user should hear of, not one left quietly unused.
    for (const auto& [name, cli_name] : kOptionNames) {
      const std::string option = cli_name;
      if (s.GivenCount.count(name) > 0 && option != "--list" && option != "--input" &&
          option != "--tree")
        bad_command_line("--list lists the input files and runs nothing: leave out " + option +
                         " (only --input and --tree go with it)");
    }
    return s;
  }
  if (!s.ChainFile.empty() && !s.InputFiles.empty())
    bad_command_line(
        "--chain names the input files (its chain record's): give --chain or --input, "
        "not both");
  if (s.CountEntries && !has_input)
    bad_command_line("--count needs at least one --input file (or --chain) to count");
  if (!s.IsDefault("Efficiency") && !has_input)
    bad_command_line("--efficiency needs at least one --input file (or --chain) to read");
  if (!s.SaveChainFile.empty() && !has_input)
    bad_command_line("--save-chain needs at least one --input file to save the chain of");
  if (s.CheckOnly && s.IsDefault("Efficiency"))
    bad_command_line("--check needs the --efficiency file to check");
  check_detector_sources(s);
  if (!s.ChainFile.empty()) {
    s.FrozenChain = read_chain_record(s.ChainFile);
    if (!s.IsDefault("Tree") && s.TreeName != s.FrozenChain.tree)
      bad_command_line("--tree '" + s.TreeName + "' is not the tree '" + s.FrozenChain.tree +
                       "' of the chain saved in " + s.ChainFile + "; leave --tree out");
    s.TreeName = s.FrozenChain.tree;
  }
  check_distinct_files(s);
  return s;
}

}  // namespace qel
