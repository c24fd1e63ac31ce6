/*
 * Gives typed access to a streamed object's members by name. The getters look the name up with
 * find, which returns the first match, and give an empty value or the fallback both when the
 * member is absent and when it holds a type they do not take.
 */
#include "root-io/streaming/StreamedObject.h"

namespace qel_root_subset {

std::int64_t StreamedObject::integer(const std::string& name, std::int64_t fallback) const {
  const MemberValue* value = find(name);
  if (value == nullptr) return fallback;
  if (const auto* i = std::get_if<std::int64_t>(value)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(value)) return static_cast<std::int64_t>(*u);
  // The bounds lie just inside the 64-bit range, so the cast is defined: 12.9 gives 12, while NaN
  // fails both tests and ends at the fallback.
  if (const auto* d = std::get_if<double>(value)) {
    // Old trees keep counts in doubles; anything beyond 2^63 is nonsense.
    if (*d >= -9.2e18 && *d <= 9.2e18) return static_cast<std::int64_t>(*d);
  }
  return fallback;
}

std::string StreamedObject::text(const std::string& name) const {
  const MemberValue* value = find(name);
  if (value == nullptr) return "";
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  return "";
}

std::vector<std::int64_t> StreamedObject::integers(const std::string& name) const {
  const MemberValue* value = find(name);
  if (value == nullptr) return {};
  if (const auto* v = std::get_if<std::vector<std::int64_t>>(value)) return *v;
  return {};
}

ObjectPtr StreamedObject::object(const std::string& name) const {
  const MemberValue* value = find(name);
  if (value == nullptr) return nullptr;
  if (const auto* o = std::get_if<ObjectPtr>(value)) return *o;
  return nullptr;
}

std::vector<ObjectPtr> StreamedObject::objects(const std::string& name) const {
  const MemberValue* value = find(name);
  if (value == nullptr) return {};
  if (const auto* v = std::get_if<std::vector<ObjectPtr>>(value)) return *v;
  // The object pointed to is asked for its own fObjects; a null pointer falls through to the empty
  // result.
  if (const auto* o = std::get_if<ObjectPtr>(value)) {
    // A collection held through a pointer member.
    if (*o) return (*o)->objects("fObjects");
  }
  return {};
}

}  // namespace qel_root_subset
