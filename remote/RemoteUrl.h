#pragma once

#include <string>

namespace qel_remote {

// Whether `name` is an XRootD URL (root://host[:port]//path or xroot://...)
// rather than a local path.
bool is_remote_url(const std::string& name);

// Why `url` cannot be read as one input, or "" when it can: a '*' would ask
// for a listing of the server's folder, which the run does not do.
std::string remote_url_problem(const std::string& url);

}  // namespace qel_remote
