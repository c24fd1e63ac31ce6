#pragma once

#include <cstdint>

class QelOptionManager;

// The runs of qelefficiency that stop before the pass.

// --count: the number of entries of the chain (a --chain record's files,
// checked against it, or -I's).
std::uint64_t count_entries(const QelOptionManager& options);

// --save-chain without --check: writes the chain record of the input.
// Returns the exit status.
int save_chain(const QelOptionManager& options);

// --check (with --save-chain, the record too): reads the settings files,
// checks the input and creates the results files' temporary files as the run
// does, removes them, and prints one line saying what a pass would count.
// Returns the exit status.
int check_run(const QelOptionManager& options);
