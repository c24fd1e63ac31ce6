#pragma once

#include "CommandLine.h"

// Throws exogam::Error when the -O file is the hit list or the --table file
// (under any name: ./, a hard or a symbolic link), which writing the results
// would replace; with "--hits -", the file standard input reads counts as the
// hit list. Files are compared by device and inode, and only a regular file that
// exists: a device or pipe is written in place and replaces nothing.
void check_output_apart(const GeometrySettings& settings);
