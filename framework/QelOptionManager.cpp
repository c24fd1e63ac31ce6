#include "QelOptionManager.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <limits>
#include <memory>

#include "CommandLineAnswers.h"
#include "Errors.h"
#include "InputFiles.h"
#include "TextFields.h"

#ifndef QEL_VERSION
#define QEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "qelefficiency";

[[noreturn]] void bad_command_line(const std::string& message) {
  throw qel::CommandLineExit(
      2, std::string(kProgram) + ": " + message + "\nRun with --help for the options.\n");
}

int to_int(const std::string& option, const std::string& word) {
  const auto value = qel::parse_long(word);
  if (!value) bad_command_line(option + ": '" + word + "' is not an integer");
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    bad_command_line(option + ": " + word + " is out of range");
  return static_cast<int>(*value);
}

// The option names that IsDefault knows, with CLI11's name of each.
const std::pair<const char*, const char*> kOptionNames[] = {
    {"Detector", "--detector"}, {"Efficiency", "--efficiency"},
    {"Input", "--input"},       {"Tree", "--tree"},
    {"Output", "--output"},     {"Histograms", "--histograms"},
    {"Limit", "--limit"},       {"First", "--first"},
    {"Count", "--count"},       {"RootOutput", "--root-output"}};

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

// Refuses, before any file is read, a results file that is one of the files
// the run reads (under any name: ./, a hard or symbolic link), which the
// results would replace, and an input file given twice, whose entries would be
// counted twice. Only regular files are compared: a device written in place
// replaces nothing. Files that do not exist are left to the readers to report.
void check_distinct_files(const QelOptionManager& options) {
  std::vector<NamedFile> read;
  const auto add = [&read](const char* option, const std::string& path) {
    struct stat status {};
    if (!path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
      read.push_back({option, path, status});
  };
  add("-D", options.ConfigurationFile);
  add("-E", options.EfficiencyFile);
  const std::size_t first_input = read.size();
  for (const auto& path : qel::expand_input_files(options.InputFiles)) add("-I", path);

  struct stat output {};
  if (!options.CountEntries && stat(options.OutputFile.c_str(), &output) == 0 &&
      S_ISREG(output.st_mode)) {
    for (const auto& file : read)
      if (same_file(file.status, output))
        throw qel::Error(options.OutputFile + ": -O names the same file as " + named(file) +
                         ": the results would replace it; name another results file");
  }
  if (options.AllowRepeatedInput) return;
  for (std::size_t i = first_input; i < read.size(); ++i)
    for (std::size_t j = first_input; j < i; ++j)
      if (same_file(read[i].status, read[j].status))
        throw qel::Error(read[i].path + ": the same file as " + named(read[j]) +
                         ": its entries would be counted twice; give it once, or add "
                         "--allow-repeated-input to chain it again");
}

}  // namespace

QelOptionManager* QelOptionManager::instance_ = nullptr;

QelOptionManager* QelOptionManager::getInstance(int argc, char** argv) {
  if (instance_ == nullptr) {
    std::unique_ptr<QelOptionManager> options(new QelOptionManager());
    options->Parse(argc, argv);
    instance_ = options.release();
  }
  return instance_;
}

void QelOptionManager::Destroy() {
  delete instance_;
  instance_ = nullptr;
}

bool QelOptionManager::IsDefault(const char* option) const {
  for (const auto& [name, cli_name] : kOptionNames)
    if (std::string(option) == name) return given_.count(name) == 0;
  throw qel::Error(std::string("IsDefault: unknown option name '") + option + "'");
}

void QelOptionManager::Parse(int argc, char** argv) {
  CLI::App app(
      "Computes detection efficiencies, with Clopper-Pearson intervals, from the "
      "entries of an input chain and writes them as CSV.",
      kProgram);
  std::string limit = std::to_string(EntryLimit);
  std::string first = std::to_string(FirstEntry);
  app.add_option("-D,--detector", ConfigurationFile,
                 "Detector configuration (lines 'Exogam Flange <1..18> Distance <mm>'); "
                 "without it, whole-array results only")
      ->type_name("FILE");
  app.add_option("-E,--efficiency", EfficiencyFile,
                 "Efficiency definitions (lines 'Efficiency <name> <x-branch> <bins> <low> "
                 "<high> <passed-branch>')")
      ->type_name("FILE");
  app.add_option("-I,--input", InputFiles, "Input file, one tree each; repeat for a chain")
      ->type_name("FILE")
      ->allow_extra_args(false);  // one file per -I: a stray word is an error, not an input
  app.add_option("-T,--tree", TreeName, "Name of the trees in the input files")
      ->capture_default_str()
      ->type_name("NAME");
  app.add_option("-O,--output", OutputFile,
                 "Results file: CSV, or ROOT objects when it ends in .root")
      ->capture_default_str()
      ->type_name("FILE");
  app.add_option("--root-output", RootOutputFile,
                 "A second results file, of ROOT objects (histograms and efficiency graphs)")
      ->type_name("FILE");
  app.add_option("-H,--histograms", HistogramsCalibName, "Name of the histogram set")
      ->capture_default_str()
      ->type_name("NAME");
  app.add_option("-L,--limit", limit, "Largest number of entries to treat; 0 or -1: all")
      ->capture_default_str()
      ->type_name("N");
  app.add_option("-F,--first", first, "First entry to treat, from 0")
      ->capture_default_str()
      ->type_name("N");
  app.add_flag("--count", CountEntries,
               "Print the number of entries of the input chain and exit (reads the files' "
               "headers, or the rows of text trees)");
  app.add_flag("--allow-repeated-input", AllowRepeatedInput,
               "Accept an input file given more than once (under any name); its entries are "
               "then counted once per time it is given");
  app.set_version_flag("--version", std::string(kProgram) + " " + QEL_VERSION);

  const std::vector<std::string> words = command_line::words_of(argc, argv);
  switch (command_line::early_request(words)) {
    case command_line::Request::kHelp:
      throw qel::CommandLineExit(0, app.help());
    case command_line::Request::kVersion:
      throw qel::CommandLineExit(0, app.version() + "\n");
    case command_line::Request::kRun:
      break;
  }
  try {
    // CLI11 takes the words last first.
    app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
  } catch (const CLI::CallForHelp&) {
    throw qel::CommandLineExit(0, app.help());
  } catch (const CLI::CallForVersion& version) {
    throw qel::CommandLineExit(0, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    bad_command_line(command_line::describe_error(app, error, words));
  }

  for (const auto& [name, cli_name] : kOptionNames)
    if (app.count(cli_name) > 0) given_.insert(name);
  EntryLimit = to_int("--limit", limit);
  FirstEntry = to_int("--first", first);
  if (FirstEntry < 0) bad_command_line("--first: " + first + " is negative; the first entry is 0");
  if (CountEntries && InputFiles.empty())
    bad_command_line("--count needs at least one --input file to count");
  if (given_.count("Efficiency") > 0 && InputFiles.empty())
    bad_command_line("--efficiency needs at least one --input file to read");
  if (!RootOutputFile.empty() && RootOutputFile == OutputFile)
    bad_command_line("--root-output names the --output file: give two files");
  check_distinct_files(*this);
}
