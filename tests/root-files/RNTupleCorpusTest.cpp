// Every RNTuple of the corpus of real ROOT files, read through ROOT's
// interface by the bundled reader: its entries, the 12 counts of each
// efficiency its expected/ file defines on the top-level fields of a basic
// type, their first values and sums, and the kind each other top-level field
// is refused as, against what an independent reader found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BranchKind.h"
#include "ExpectedTree.h"
#include "RealFiles.h"
#include "TChain.h"
#include "TLeaf.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"

namespace {

using nlohmann::json;
// Sums of 64-bit integers are kept in 128 bits, because two values near 2^63 already add up to
// more than a signed 64-bit integer holds. __extension__ keeps pedantic builds from warning about
// the type.
__extension__ typedef __int128 Wide;

// Runs when the suite is instantiated, before a test body can skip. Without the corpus it
// therefore returns one placeholder name, which gives the suite a test whose body then skips.
std::vector<std::string> rntuple_files() {
  if (!testing_support::have_root_corpus()) return {"absent"};
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::root_corpus() / "expected")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // The stem drops ".json", which the test puts back when it opens the file.
    if (json::parse(in).contains("rntuple_fields")) names.push_back(entry.path().stem().string());
  }
  // Directory iteration has no fixed order; sorting keeps the order of the tests the same between
  // runs.
  std::sort(names.begin(), names.end());
  return names;
}

// ROOT's name of the type a field of stored type `type` is read as.
std::string leaf_type_of(const std::string& type) {
  const std::pair<const char*, const char*> kTypes[] = {
      {"bool", "Bool_t"},           {"char", "Char_t"},
      {"std::int8_t", "Char_t"},    {"std::uint8_t", "UChar_t"},
      {"std::int16_t", "Short_t"},  {"std::uint16_t", "UShort_t"},
      {"std::int32_t", "Int_t"},    {"std::uint32_t", "UInt_t"},
      {"std::int64_t", "Long64_t"}, {"std::uint64_t", "ULong64_t"},
      {"float", "Float_t"},         {"double", "Double_t"}};
  for (const auto& [stored, root] : kTypes)
    if (type == stored) return root;
  // A type outside the table is an error in the listed definitions; the exception reaches the
  // catch in the test body and becomes a failure there.
  throw std::invalid_argument("no basic type '" + type + "'");
}

// One field's value in the current entry: as a double, and exactly for an integer.
struct FieldValue {
  std::function<double()> real;
  // Left empty for float and double. expect_fields tests for that to choose between the exact and
  // the floating-point sum; bool counts as integral and has it.
  std::function<Wide()> whole;
};

// Ties a field to the reader and returns closures that read it on demand. It must be called before
// the reader's first Next(), and the closures give the value of whichever entry the reader is on
// when they are called.
FieldValue value_of(TTreeReader& reader, const std::string& field, const std::string& type) {
  return root_files::visit_leaf_type(leaf_type_of(type), [&](auto zero) {
    using T = decltype(zero);
    // Both closures share this one reader value. A std::function must be copyable, and the value
    // must stay at one address while the reader knows it, so it lives on the heap.
    auto value = std::make_shared<TTreeReaderValue<T>>(reader, field.c_str());
    FieldValue v;
    // The first star goes through the shared pointer, the second reads the entry's value.
    v.real = [value] { return static_cast<double>(**value); };
    if constexpr (std::is_integral_v<T>) v.whole = [value] { return static_cast<Wide>(**value); };
    return v;
  });
}

// Streams and std::to_string do not take a 128-bit integer, so the digits are peeled off from the
// last one. A negative v stays negative and each remainder is negated instead, since negating the
// smallest value would overflow: -12 gives remainder -2, then -1, hence "-12". The loop body runs
// once even for 0, which gives "0".
std::string text_of(Wide v) {
  const bool negative = v < 0;
  std::string digits;
  do {
    const int digit = static_cast<int>(v % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    v /= 10;
  } while (v != 0);
  return negative ? "-" + digits : digits;
}

// A listed first value: a number, or "nan", "inf", "-inf".
bool same_value(const json& listed, double got) {
  // JSON has no number for these, so they are listed as text. NaN equals nothing, itself included,
  // and needs isnan; text other than "nan" and "inf" is taken as minus infinity.
  if (listed.is_string()) {
    const std::string text = listed;
    if (text == "nan") return std::isnan(got);
    return got == (text == "inf" ? HUGE_VAL : -HUGE_VAL);
  }
  // A bool field arrives here as 1.0 or 0.0, because FieldValue::real converts it to double.
  if (listed.is_boolean()) return got == (listed.get<bool>() ? 1.0 : 0.0);
  return got == listed.get<double>();
}

// Reads all defined fields in a single pass and compares afterwards. A failed ASSERT leaves just
// this function, so the caller still goes on to the refused fields.
void expect_fields(TChain& chain, const json& rntuple) {
  const json& definitions = rntuple.at("definitions");
  TTreeReader reader(&chain);
  std::vector<FieldValue> xs;
  for (const json& d : definitions) {
    TLeaf* leaf = chain.GetLeaf(d.at("x").get<std::string>().c_str());
    ASSERT_NE(leaf, nullptr) << d.at("x");
    EXPECT_EQ(leaf->GetTypeName(), leaf_type_of(d.at("type"))) << d.at("x");
    xs.push_back(value_of(reader, d.at("x"), d.at("type")));
  }
  // The size, one past the last index, stands for no passed field. It stays so when passed_field
  // is null or is not among the definitions, and then the pass counts remain zero.
  std::size_t passed_index = xs.size();
  for (std::size_t i = 0; i < definitions.size(); ++i)
    if (!rntuple.at("passed_field").is_null() &&
        definitions[i].at("x") == rntuple.at("passed_field"))
      passed_index = i;
  // One row of 12 counts per definition, so the slot computed below must lie in 0 to 11.
  std::vector<std::vector<long>> total(xs.size(), std::vector<long>(12, 0));
  std::vector<std::vector<long>> pass = total;
  std::vector<std::vector<double>> first(xs.size());
  std::vector<Wide> whole_sum(xs.size(), 0);
  std::vector<double> real_sum(xs.size(), 0);
  long long entries = 0;
  while (reader.Next()) {
    // Decided once per entry, before the fields are counted; any nonzero value passes. The index
    // test comes first because xs has no element at the "none" index.
    const bool is_passed = passed_index < xs.size() && xs[passed_index].real() != 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const json& d = definitions[i];
      const double v = xs[i].real();
      const std::size_t slot = root_files::corpus_slot_of(v, d.at("low"), d.at("high"));
      ++total[i][slot];
      if (is_passed) ++pass[i][slot];
      // Keeps the first five entries' values, or fewer when the RNTuple is shorter.
      if (first[i].size() < 5) first[i].push_back(v);
      // Integers are added exactly, since a double cannot hold every integer beyond 2^53.
      if (xs[i].whole) {
        whole_sum[i] += xs[i].whole();
      } else {
        real_sum[i] += v;
      }
    }
    ++entries;
  }
  // The reader's status tells a normal end from a read error that stopped the loop early.
  EXPECT_EQ(entries, rntuple.at("entries").get<long long>())
      << "status " << reader.GetEntryStatus();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const json& d = definitions[i];
    SCOPED_TRACE("field " + d.at("x").get<std::string>());
    EXPECT_EQ(total[i], d.at("total").get<std::vector<long>>());
    if (!d.at("passed").is_null()) {
      EXPECT_EQ(pass[i], d.at("passed").get<std::vector<long>>());
    }
    const json& listed = d.at("first_values");
    // Must hold before the loop below, which indexes both lists by the same k.
    ASSERT_EQ(first[i].size(), listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k)
      EXPECT_TRUE(same_value(listed[k], first[i][k])) << "entry " << k << ": " << first[i][k];
    // The sum is listed as text, so an integer sum too large for 64 bits keeps all its digits.
    const std::string sum = d.at("sum");
    if (xs[i].whole) {
      EXPECT_EQ(text_of(whole_sum[i]), sum);
    } else {
      // strtod also understands "nan" and "inf". The comparison has no tolerance, so the order of
      // the additions, entry by entry, matters; two NaN sums count as equal.
      const double listed_sum = std::strtod(sum.c_str(), nullptr);
      EXPECT_TRUE(real_sum[i] == listed_sum || (std::isnan(listed_sum) && std::isnan(real_sum[i])))
          << real_sum[i] << " for " << sum;
    }
  }
}

// Checks the wording as well as the refusal. A kind "variable-length collection" of type
// std::vector<std::int32_t> must read "a variable-length collection (std::vector<std::int32_t>)",
// and a kind starting with a vowel takes "an".
void expect_refusals(TChain& chain, const json& rntuple) {
  for (const json& refused : rntuple.at("refused_fields")) {
    const std::string name = refused.at("field");
    SCOPED_TRACE("refused field " + name);
    const qel::BranchKind kind = qel::branch_kind(qel::leaf_facts(chain, name));
    EXPECT_FALSE(kind.type.has_value());
    const std::string kind_name = refused.at("kind");
    const std::string article =
        std::string("aeiou").find(kind_name[0]) != std::string::npos ? "an " : "a ";
    EXPECT_EQ(kind.what, article + kind_name + " (" + refused.at("type").get<std::string>() + ")");
  }
}

class RNTupleCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(RNTupleCorpus, ReadsEachRNTupleAsAnIndependentReaderDid) {
#ifdef READS_WITH_INSTALLED_ROOT
  GTEST_SKIP() << "ROOT's TChain reads no RNTuple; the bundled reader does";
#endif
  SKIP_WITHOUT_ROOT_CORPUS();
  const auto dir = testing_support::root_corpus();
  std::ifstream in(dir / "expected" / (GetParam() + ".json"));
  ASSERT_TRUE(in) << GetParam();
  const json expected = json::parse(in);
  const auto file = dir / expected.at("file").get<std::string>();
  for (const json& rntuple : expected.at("rntuple_fields")) {
    const std::string name = rntuple.at("name");
    SCOPED_TRACE("RNTuple " + name);
    try {
      TChain chain(name.c_str());
      // With an entry count of 0, Add opens the file at once to read its entries, so a file that
      // cannot be read shows up here and not at the first Next().
      ASSERT_EQ(chain.Add(file.c_str(), 0), 1);
      EXPECT_EQ(chain.GetEntries(), rntuple.at("entries").get<long long>());
      expect_fields(chain, rntuple);
      expect_refusals(chain, rntuple);
    } catch (const std::exception& e) {
      // Catching inside the loop turns an exception into a failure of this RNTuple and lets the
      // next one be checked.
      ADD_FAILURE() << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RNTupleCorpus, ::testing::ValuesIn(rntuple_files()),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           return root_files::test_name_of(test.param);
                         });

}  // namespace
