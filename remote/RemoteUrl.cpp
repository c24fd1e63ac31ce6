/*
 * Decides from the text alone, with no server contacted, whether an input name is remote and
 * whether its URL is whole.
 */
#include "RemoteUrl.h"

namespace qel_remote {

bool is_remote_url(const std::string& name) {
  return name.rfind("root://", 0) == 0 || name.rfind("xroot://", 0) == 0;
}

std::string remote_url_problem(const std::string& url) {
  // '?' starts the URL's options and '[' an IPv6 host: only '*' is a pattern.
  if (url.find('*') != std::string::npos)
    return url +
           ": a pattern (*) in a URL is not expanded: the server's folders are not listed; "
           "give each remote file by its own URL";
  const auto host = url.find("://") + 3;
  const auto path = url.find('/', host);
  if (path == host || path == std::string::npos || path + 1 >= url.size())
    return url + ": not a whole XRootD URL; give root://host[:port]//path/to/file.root";
  return "";
}

}  // namespace qel_remote
