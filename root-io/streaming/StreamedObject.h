#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qel_root_subset {

struct StreamedObject;
using ObjectPtr = std::shared_ptr<StreamedObject>;

// One member's value as it was streamed: nothing (a null pointer, a member
// that was not read), a number, a string (also raw bytes), an array of numbers,
// an object, or a collection of objects.
using MemberValue =
    std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::string,
                 std::vector<std::int64_t>, std::vector<double>, ObjectPtr, std::vector<ObjectPtr>>;

// An object read from a record: its class, the version it was written with and
// its members by name, those of its base classes included. An object of a
// class that could not be interpreted keeps only its class name (`opaque`).
struct StreamedObject {
  std::string class_name;
  int version = 0;
  bool opaque = false;
  // A reference to an object that encloses this place (or is this object),
  // given as an opaque stand-in of its class.
  bool encloses_itself = false;
  std::vector<std::pair<std::string, MemberValue>> members;

  const MemberValue* find(const std::string& name) const {
    for (const auto& [member, value] : members) {
      if (member == name) return &value;
    }
    return nullptr;
  }
  // A number member as a 64-bit integer (a double one is truncated, as old
  // trees kept entry counts in doubles); `fallback` when it is absent.
  std::int64_t integer(const std::string& name, std::int64_t fallback = 0) const;
  std::string text(const std::string& name) const;
  // A number array (integers); empty when absent.
  std::vector<std::int64_t> integers(const std::string& name) const;
  ObjectPtr object(const std::string& name) const;
  // The objects of a collection member (null slots kept); empty when absent.
  std::vector<ObjectPtr> objects(const std::string& name) const;
};

}  // namespace qel_root_subset
