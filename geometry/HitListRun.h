#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Hit.h"
#include "TExogamGeo.h"
#include "Vector3D.h"

// Solves every hit of a list with one model (its table read once), with the model's
// console output off, and hands the CSV text, header first, to `write` in pieces of
// some tens of kilobytes. Returns how many solves failed.
std::size_t solve_hit_list(TExogamGeo& model, const std::vector<Hit>& hits, Vector3D& source,
                           const std::function<void(const std::string&)>& write);
