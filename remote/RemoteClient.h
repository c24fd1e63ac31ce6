#pragma once

#include <string>

namespace XrdCl {
class XRootDStatus;
}

namespace qel_remote {

// Sets XRootD's client time-outs to this program's defaults, each unless the
// user's environment sets it (XRD_REQUESTTIMEOUT and the others, read by
// XRootD's client itself in both builds). Call before any URL is opened;
// calling again does nothing.
void use_client_defaults();

// The time-out of one request, in seconds, as the client will apply it.
int request_timeout();

// What `status` says went wrong, in words a user acts on.
std::string describe(const XrdCl::XRootDStatus& status);

}  // namespace qel_remote
