#pragma once

#include <istream>
#include <map>
#include <string>

// Reads a photon cross-section table, one record per line: the first number is the
// energy (table key), the second the mass attenuation coefficient in cm2/g, stored
// in mm2/g. A line that does not start with two numbers adds nothing; the rest of a
// line is ignored; a later line replaces the value of an earlier equal energy.
// Numbers are read as formatted stream input does in the classic locale.
//
// Memory and time stay bounded whatever the file: only the first
// kMaxTableLineKept bytes of a line are looked at (a longer line is read and
// skipped), and the reading stops at a NUL byte (the file is not text, such as
// /dev/zero or /dev/urandom), past kMaxTableLines lines or past kMaxTableBytes
// bytes. Returns why it stopped so, or an empty text when the whole table was read.
std::string read_cross_section_lines(std::istream& in, std::map<double, double>& table);

constexpr std::size_t kMaxTableLineKept = 4096;
constexpr long kMaxTableLines = 1000000;
constexpr unsigned long long kMaxTableBytes = 256ull << 20;

// The same from the file at `path`. A FIFO or pipe is read as it comes, but one
// that nothing writes to is refused at once instead of being waited for. Returns
// false with `problem` set when the file cannot be opened (`opened` false, the
// system's reason) or read, or when the reading stopped as above; the table then
// holds what was read.
bool read_cross_section_file(const std::string& path, std::map<double, double>& table,
                             std::string& problem, bool& opened);

// Loads the table at `path` for runs that name their table: unlike the model's own
// loading, which goes on with an empty table, a table that cannot be opened or read,
// is not text, or holds fewer than two usable lines (no depth can be interpolated)
// throws exogam::Error.
std::map<double, double> load_cross_section_table(const std::string& path);
