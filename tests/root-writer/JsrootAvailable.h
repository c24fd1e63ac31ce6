#pragma once

#include <string>

namespace root_writer_tests {

// Why jsroot cannot run here (no Node.js, or the npm package not installed
// where the install_jsroot test puts it), or empty when it can.
std::string missing_jsroot();

}  // namespace root_writer_tests
