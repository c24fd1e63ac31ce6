/*
 * Looks for Node.js first and then for jsroot's main module on disk, returning the first obstacle
 * as a sentence that tests show when they skip.
 */
#include "JsrootAvailable.h"

#include <filesystem>

namespace root_writer_tests {

std::string missing_jsroot() {
  if (std::string(NODE_PROGRAM).empty()) return "Node.js (node) is not installed";
  if (!std::filesystem::exists(std::filesystem::path(JSROOT_PACKAGE) / "modules" / "main.mjs")) {
    return std::string("the npm package jsroot is not installed in ") + JSROOT_PACKAGE +
           " (the install_jsroot test installs it with npm)";
  }
  return {};
}

}  // namespace root_writer_tests
