/*
 * Checks how the text of QEL_THREADS becomes a thread count. Refused texts must throw
 * ThreadSettingError with a message quoting the value. Accepted ones return a number of at most
 * 256, and the note passed by reference is filled only when the value was capped.
 */
#include "qel_root_subset/ThreadSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qel_root_subset::parse_thread_setting;
using qel_root_subset::ThreadSettingError;

TEST(ThreadSetting, RefusesWhatIsNotAPositiveWholeNumberNamingTheVariable) {
  const char* const refused[] = {"0",  "00", "-1", "abc",  "1e3", "",
                                 " 4", "4 ", "+4", "0x10", "4.0"};
  for (const char* text : refused) {
    SCOPED_TRACE(std::string("'") + text + "'");
    std::string note;
    try {
      parse_thread_setting(text, note);
      ADD_FAILURE() << "accepted";
    } catch (const ThreadSettingError& error) {
      // The quotes keep an empty value or a stray space visible: " 4" must appear as QEL_THREADS='
      // 4'.
      EXPECT_NE(std::string(error.what()).find("QEL_THREADS='" + std::string(text) + "'"),
                std::string::npos)
          << error.what();
    }
  }
}

struct Accepted {
  const char* text;
  unsigned threads;
  bool noted;  // capped, with a note
};

TEST(ThreadSetting, TakesWholeNumbersAndCapsLargeOnesWithANote) {
  // 256 is the last value taken as it is. The 26-digit value does not fit in 64 bits, so it must
  // be capped too, not wrapped or refused.
  const Accepted cases[] = {{"1", 1, false},
                            {"4", 4, false},
                            {"0004", 4, false},
                            {"256", 256, false},
                            {"257", 256, true},
                            {"1000", 256, true},
                            {"99999999999999999999999999", 256, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string note;
    EXPECT_EQ(parse_thread_setting(c.text, note), c.threads);
    EXPECT_EQ(!note.empty(), c.noted) << note;
    if (c.noted) {
      EXPECT_NE(note.find("QEL_THREADS"), std::string::npos) << note;
      EXPECT_EQ(note.find('\n'), std::string::npos) << note;
    }
  }
}

}  // namespace
