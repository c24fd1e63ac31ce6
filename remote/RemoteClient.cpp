#include "RemoteClient.h"

#include <XProtocol/XProtocol.hh>
#include <XrdCl/XrdClDefaultEnv.hh>
#include <XrdCl/XrdClEnv.hh>
#include <XrdCl/XrdClXRootDResponses.hh>

#include <algorithm>
#include <mutex>

namespace qel_remote {

namespace {

// XRootD's own defaults suit a server that is down for a while: a refused
// connection is tried again for ten minutes and a request waits half an hour.
// A pass should rather say so within a minute. The keys are XRootD's own
// settings, which the user may set instead in the environment (XRD_ and the
// key in capitals: XRD_REQUESTTIMEOUT), and which then win.
struct Default {
  const char* key;
  int value;
};
constexpr Default kDefaults[] = {
    {"RequestTimeout", 60},     // seconds a request may wait for its answer
    {"ConnectionWindow", 5},    // seconds one connection attempt may take
    {"ConnectionRetry", 3},     // attempts before a connection is given up
    {"StreamErrorWindow", 30},  // seconds a lost connection is tried again
};

}  // namespace

void use_client_defaults() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The client's settings are shared by every user of the library in this
    // process: an installed ROOT's XRootD plug-in gets the same ones.
    XrdCl::Env* env = XrdCl::DefaultEnv::GetEnv();
    for (const auto& d : kDefaults) env->PutInt(d.key, d.value);  // false: the user's wins
  });
}

int request_timeout() {
  use_client_defaults();
  int seconds = 0;
  XrdCl::DefaultEnv::GetEnv()->GetInt("RequestTimeout", seconds);
  return seconds > 0 ? seconds : 60;
}

std::string describe(const XrdCl::XRootDStatus& status) {
  using namespace XrdCl;
  std::string said =
      status.GetErrorMessage().empty() ? status.ToString() : status.GetErrorMessage();
  // The server's text may end in a newline or a NUL: one line, without them.
  said.erase(std::remove(said.begin(), said.end(), '\0'), said.end());
  std::replace(said.begin(), said.end(), '\n', ' ');
  while (!said.empty() && said.back() == ' ') said.pop_back();
  switch (status.code) {
    case errInvalidAddr:
      return "the host is unknown (" + status.ToString() + "); check the host name in the URL";
    case errConnectionError:
    case errSocketError:
    case errSocketDisconnected:
    case errStreamDisconnect:
    case errSocketTimeout:
      return "the connection to the server failed or was lost, and XRootD's client could not "
             "make it again (" +
             status.ToString() +
             "); check that the server runs and that host and port in the URL are right";
    case errOperationExpired:
      return "the server did not answer within " + std::to_string(request_timeout()) +
             " s (set another time-out in seconds with XRD_REQUESTTIMEOUT)";
    case errRedirectLimit:
      return "too many redirections (" + status.ToString() + ")";
    case errErrorResponse:
      switch (status.errNo) {
        case kXR_NotFound:
          return "no such file on the server";
        case kXR_NotAuthorized:
          return "the server denies access to it (" + said + ")";
        case kXR_isDirectory:
          return "it is a folder on the server, not a file";
        default:
          return "the server answers: " + said;
      }
    default:
      return status.ToString();
  }
}

}  // namespace qel_remote
