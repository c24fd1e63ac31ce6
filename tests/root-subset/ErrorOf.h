#pragma once

#include <string>

#include "qel_root_subset/TextTreeError.h"

// The what() of the TextTreeError that `action` throws; empty when none.
template <typename Action>
std::string error_of(Action action) {
  try {
    action();
  } catch (const qel_root_subset::TextTreeError& e) {
    return e.what();
  }
  return "";
}
