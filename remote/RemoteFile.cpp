#include "RemoteFile.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace qel_remote {

namespace {

// The installed module beside an installed program ("../lib/exogam/..." from
// its folder); empty when the program's folder is unknown or has none.
std::string installed_module() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  const fs::path module =
      (program.parent_path() / QEL_XROOTD_MODULE_FROM_PROGRAM / QEL_XROOTD_MODULE_NAME)
          .lexically_normal();
  return fs::is_regular_file(module, error) ? module.string() : std::string();
}

// The module's entry point, loaded once; throws when it cannot be.
OpenFunction open_function() {
  static std::mutex mutex;
  static OpenFunction open = nullptr;
  static std::string problem;
  std::lock_guard<std::mutex> lock(mutex);
  if (open != nullptr) return open;
  if (problem.empty()) {
    // The installed one, else where the build put it, else wherever the loader finds it.
    const std::string installed = installed_module();
    void* module = installed.empty() ? nullptr : ::dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) module = ::dlopen(QEL_XROOTD_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) module = ::dlopen(QEL_XROOTD_MODULE_NAME, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      problem = std::string("the XRootD client module " QEL_XROOTD_MODULE " cannot be loaded (") +
                (why != nullptr ? why : "unknown reason") +
                "); install libxrootd-client-dev (scripts/install-deps) and rebuild";
    } else {
      open = reinterpret_cast<OpenFunction>(::dlsym(module, kOpenSymbol));
      if (open != nullptr) return open;
      problem = std::string("the XRootD client module " QEL_XROOTD_MODULE " has no ") + kOpenSymbol;
    }
  }
  throw RemoteError(problem);
}

}  // namespace

std::shared_ptr<const RemoteFile> open_remote_file(const std::string& url) {
  constexpr std::size_t kKept = 4;
  static std::mutex mutex;
  // Never destroyed: closing files while the process ends could run after
  // XRootD's client has shut down.
  static auto* recent = new std::vector<std::shared_ptr<const RemoteFile>>();
  std::lock_guard<std::mutex> lock(mutex);
  for (auto it = recent->begin(); it != recent->end(); ++it) {
    if ((*it)->url() != url) continue;
    auto file = *it;
    recent->erase(it);
    recent->insert(recent->begin(), file);
    return file;
  }
  OpenFunction open = nullptr;
  try {
    open = open_function();
  } catch (const RemoteError& error) {
    throw RemoteError(url + ": cannot open the input file over XRootD: " + error.what());
  }
  std::string problem;
  std::shared_ptr<const RemoteFile> file(open(url.c_str(), &problem));
  if (!file) throw RemoteError(url + ": " + problem);
  recent->insert(recent->begin(), file);
  if (recent->size() > kKept) recent->pop_back();
  return file;
}

}  // namespace qel_remote
