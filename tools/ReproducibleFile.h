#pragma once

#include <ctime>
#include <optional>

#include "FileRecords.h"
#include "GeneratorOptions.h"

namespace sample {

// SOURCE_DATE_EPOCH from the environment, the reproducible-builds convention:
// seconds since 1970-01-01 UTC to date the file with instead of now; none when
// unset. A value that is not a whole number of seconds ROOT's dates can hold
// (1995 to 2058) is a bad command line.
std::optional<std::time_t> source_date_epoch();

// The UUID of a reproducible ROOT sample: a hash of everything that makes its
// bytes (seed, entries, energies, tree, compression, file name), so that the
// same command gives the same file and another sample another UUID.
root_writer::UUID sample_uuid(const GeneratorOptions& options);

}  // namespace sample
