#pragma once

namespace qel {

// The one instance of T per process behind T::getInstance and T::Destroy():
// made by the first getInstance, released by Destroy(), made anew by a
// getInstance after that.
template <class T>
class ProcessInstance {
 public:
  // The instance; `make` (returning a new T) runs only when there is none.
  template <class Make>
  static T* get(Make&& make) {
    if (instance_ == nullptr) instance_ = make();
    return instance_;
  }
  static void release() {
    delete instance_;
    instance_ = nullptr;
  }

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace qel
