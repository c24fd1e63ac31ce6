#pragma once

namespace root_format {

// The type codes of the members a streamer info describes (a member's fType).
namespace type_code {
// Basic types.
inline constexpr int kBase = 0;  // a base class
inline constexpr int kChar = 1, kShort = 2, kInt = 3, kLong = 4, kFloat = 5;
inline constexpr int kCounter = 6;  // an Int_t that counts another member's values
inline constexpr int kCharStar = 7;
inline constexpr int kDouble = 8;
inline constexpr int kDouble32 = 9;  // packed as its member's title says
inline constexpr int kUChar = 11, kUShort = 12, kUInt = 13, kULong = 14;
inline constexpr int kBits = 15;  // TObject's fBits, a UInt_t
inline constexpr int kLong64 = 16, kULong64 = 17, kBool = 18;
inline constexpr int kFloat16 = 19;  // packed as its member's title says
// Added to a basic type's code: a fixed-size array of it, or one counted by
// another member.
inline constexpr int kOffsetL = 20;
inline constexpr int kOffsetP = 40;
// Members that are objects.
inline constexpr int kObject = 61;  // 61 .. 70: objects, pointers to them, TString, TObject
inline constexpr int kAny = 62;
inline constexpr int kObjectNeverNull = 63;
inline constexpr int kObjectP = 64;
inline constexpr int kTString = 65;
inline constexpr int kTObject = 66;
inline constexpr int kTNamed = 67;
// STL containers and strings: 300 and up; 500 for those with a streamer of their own.
inline constexpr int kSTL = 300;
inline constexpr int kStreamer = 500;
}  // namespace type_code

}  // namespace root_format
