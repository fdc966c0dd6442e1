// Numbers, dates and times in the characters of the current coding.
//
// A number from 1 to 99999 is written in Chinese-character numerals
// (10010 is 一万零一十); a date as "Y 年 M 月 D 日" and a time as
// "H 时 M 分" (時 outside GB). KS and every other coding, and numbers
// above 99999, get plain decimal digits instead.
//
// The caller provides room for the longest result (plus the terminator):
// 18 bytes for a number in words, 11 in digits, 44 for a date and 29 for a
// time, whatever the 32-bit arguments. The printing is bounded to that.
#include "platform/platform.h"
#include "qzdbcs32.h"

namespace {

// Room for the longest result of each routine, terminator included.
constexpr int FORMAT_NUMBER_WORDS_ROOM = 18 + 1;
constexpr int FORMAT_NUMBER_DIGITS_ROOM = 11 + 1;
constexpr int FORMAT_DATE_ROOM = 44 + 1;
constexpr int FORMAT_TIME_ROOM = 29 + 1;

enum WordIndex {
  WORD_TEN = 10,
  WORD_HUNDRED = 11,
  WORD_THOUSAND = 12,
  WORD_TEN_THOUSAND = 13,
  WORD_COUNT = 14,
};

struct WordTable {
  int coding;
  // 零 一 二 三 四 五 六 七 八 九, then 十 百 千 万 (萬 in Big5); one
  // double-byte character each.
  const char *words[WORD_COUNT];
  const char *date_format;  // "%d 年 %d 月 %d 日"
  const char *time_format;  // "%d 时 %d 分" / "%d 時 %d 分"
};

constexpr WordTable kWordTables[] = {
    {DBCODE_BIG5,
     {"\xB9\x73", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB",
      "\xA4\x43", "\xA4\x4B", "\xA4\x45", "\xA4\x51", "\xA6\xCA", "\xA4\x64", "\xB8\x55"},
     "%d \xA6\x7E %d \xA4\xEB %d \xA4\xE9",
     "%d \xAE\xC9 %d \xA4\xC0"},
    {DBCODE_GB,
     {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9",
      "\xC6\xDF", "\xB0\xCB", "\xBE\xC5", "\xCA\xAE", "\xB0\xD9", "\xC7\xA7", "\xCD\xF2"},
     "%d \xC4\xEA %d \xD4\xC2 %d \xC8\xD5",
     "%d \xCA\xB1 %d \xB7\xD6"},
    {DBCODE_EUCJIS,
     {"\xCE\xED", "\xB0\xEC", "\xC6\xF3", "\xBB\xB0", "\xBB\xCD", "\xB8\xDE", "\xCF\xBB",
      "\xBC\xB7", "\xC8\xAC", "\xB6\xE5", "\xBD\xBD", "\xC9\xB4", "\xC0\xE9", "\xCB\xFC"},
     "%d \xC7\xAF %d \xB7\xEE %d \xC6\xFC",
     "%d \xBB\xFE %d \xCA\xAC"},
    {DBCODE_SHIFTJIS,
     {"\x97\xEB", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC", "\x98\x5A",
      "\x8E\xB5", "\x94\xAA", "\x8B\xE3", "\x8F\x5C", "\x95\x53", "\x90\xE7", "\x96\x9C"},
     "%d \x94\x4E %d \x8C\x8E %d \x93\xFA",
     "%d \x8E\x9E %d \x95\xAA"},
};

const WordTable *WordTableOf(int coding) {
  for (const auto &t : kWordTables)
    if (t.coding == coding) return &t;
  return nullptr;
}

// Appends words to a buffer that the caller sized for the longest number.
class WordWriter {
 public:
  explicit WordWriter(char *buf) : buf_(buf) { buf_[0] = '\0'; }
  void Append(const char *word) {
    for (; *word != '\0' && len_ < FORMAT_NUMBER_WORDS_ROOM - 1; ++word) buf_[len_++] = *word;
    buf_[len_] = '\0';
  }
  bool empty() const { return len_ == 0; }
  int length() const { return len_; }

 private:
  char *buf_;
  int len_ = 0;
};

}  // namespace

extern "C" {

int FormatDBCSNumber(char *buf, int n) {
  const WordTable *table = WordTableOf(GetDBCoding());
  if (table == nullptr || n > 99999)
    return qz::platform::FormatString(buf, FORMAT_NUMBER_DIGITS_ROOM, "%d", n);

  // Place by place from ten thousands down. A zero place between two
  // written places leaves a pending 零, written once before the next
  // nonzero place; none is written before the first or after the last.
  // Truncating division gives no positive digit for n <= 0, so zero and
  // negative numbers give the empty string.
  WordWriter out(buf);
  const auto &w = table->words;
  bool pending_zero = false;
  auto zero_place = [&] {
    if (!out.empty()) pending_zero = true;
  };
  auto flush_zero = [&] {
    if (pending_zero) out.Append(w[0]);
    pending_zero = false;
  };

  int d = n / 10000;
  if (d > 0) {
    out.Append(w[d]);
    out.Append(w[WORD_TEN_THOUSAND]);
  }
  d = n % 10000 / 1000;
  if (d > 0) {
    // A thousands digit directly follows ten thousands: no zero between.
    out.Append(w[d]);
    out.Append(w[WORD_THOUSAND]);
    pending_zero = false;
  } else {
    zero_place();
  }
  d = n % 1000 / 100;
  if (d > 0) {
    flush_zero();
    out.Append(w[d]);
    out.Append(w[WORD_HUNDRED]);
  } else {
    zero_place();
  }
  d = n % 100 / 10;
  if (d > 0) {
    flush_zero();
    // Ten to nineteen begin with 十 alone.
    if (!(out.empty() && d == 1)) out.Append(w[d]);
    out.Append(w[WORD_TEN]);
  } else {
    zero_place();
  }
  d = n % 10;
  if (d > 0) {
    flush_zero();
    out.Append(w[d]);
  }
  return out.length();
}

int FormatDBCSDate(char *buf, int year, int month, int day) {
  const WordTable *table = WordTableOf(GetDBCoding());
  if (table == nullptr)
    return qz::platform::FormatString(buf, FORMAT_DATE_ROOM, "%d-%02d-%02d", year, month, day);
  return qz::platform::FormatString(buf, FORMAT_DATE_ROOM, table->date_format, year, month, day);
}

int FormatDBCSTime(char *buf, int hour, int minute) {
  const WordTable *table = WordTableOf(GetDBCoding());
  if (table == nullptr)
    return qz::platform::FormatString(buf, FORMAT_TIME_ROOM, "%02d:%02d", hour, minute);
  return qz::platform::FormatString(buf, FORMAT_TIME_ROOM, table->time_format, hour, minute);
}

}  // extern "C"
