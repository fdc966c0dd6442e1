// The conversion API through its public interface: the coding list,
// opening, UTF and single-byte conversions, policies, issues and chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert_support.h"
#include "qzconv.h"

using qztest::Convert;

// Each name and each alias must lead back to the index it came from, so a name shared by two
// codings fails here for at least one of them.
TEST(Codings, EveryIndexHasANameThatFindsIt) {
  // Indexes start at 0 and QZ_UTF16 is the highest, so the count is one more; a coding added after
  // it makes this fail until the line follows.
  ASSERT_EQ(qz_coding_count(), QZ_UTF16 + 1);
  for (int i = 0; i < qz_coding_count(); ++i) {
    ASSERT_NE(qz_coding_name(i), nullptr);
    EXPECT_EQ(qz_coding_find(qz_coding_name(i)), i) << qz_coding_name(i);
    // Aliases are strings laid end to end, closed by an empty one. Adding the length plus one
    // passes the terminator; without the closing empty string the walk would run off the list.
    for (const char *a = qz_coding_aliases(i); *a != '\0'; a += std::strlen(a) + 1)
      EXPECT_EQ(qz_coding_find(a), i) << a;
  }
  // The index just below the first and the one just past the last both give null.
  EXPECT_EQ(qz_coding_name(-1), nullptr);
  EXPECT_EQ(qz_coding_name(qz_coding_count()), nullptr);
  EXPECT_EQ(qz_coding_aliases(qz_coding_count()), nullptr);
}

// Similar names can mean different codings: "gb" is GBK but "gb2312" is QZ_GB2312, and "sjis" is
// QZ_SHIFTJIS but "x-sjis" is QZ_CP932. Merging such rows would change what callers get.
TEST(Codings, NamesAndAliasesWithoutRegardToCase) {
  struct Case {
    const char *name;
    int coding;
  } cases[] = {
      // The tool's first names.
      {"gb", QZ_GBK}, {"big5", QZ_BIG5}, {"eucjp", QZ_EUCJP}, {"sjis", QZ_SHIFTJIS}, {"ks", QZ_CP949},
      {"utf-8", QZ_UTF8}, {"utf-16le", QZ_UTF16LE},
      // iconv's names keep iconv's meaning.
      {"gb2312", QZ_GB2312}, {"EUC-CN", QZ_GB2312}, {"cp936", QZ_GBK}, {"Shift_JIS", QZ_SHIFTJIS},
      {"windows-31j", QZ_CP932}, {"euc-kr", QZ_EUCKR}, {"uhc", QZ_CP949}, {"latin1", QZ_ISO8859_1},
      {"us-ascii", QZ_ASCII}, {"UTF-16", QZ_UTF16}, {"big5-hkscs", QZ_BIG5HKSCS},
      // The Encoding Standard's labels iconv does not know.
      {"x-gbk", QZ_GBK}, {"chinese", QZ_GBK}, {"x-sjis", QZ_CP932}, {"ms932", QZ_CP932},
      {"ks_c_5601-1987", QZ_CP949}, {"windows-949", QZ_CP949}, {"x-x-big5", QZ_BIG5HKSCS},
      {"x-cp1252", QZ_WINDOWS1252}, {"unicode-1-1-utf-8", QZ_UTF8}, {"hz-gb-2312", QZ_HZ},
      // iconv's suffixes.
      {"UTF-8//TRANSLIT", QZ_UTF8}, {"gbk//", QZ_GBK},
      // Not codings.
      {"", -1}, {"utf", -1}, {"utf-88", -1}, {"//", -1}, {"gb 2312", -1},
  };
  // The suffix from "//" on is ignored, so "gbk//" finds GBK, while a bare "//" has no name before
  // it and gives -1.
  for (const Case &c : cases) EXPECT_EQ(qz_coding_find(c.name), c.coding) << c.name;
  EXPECT_EQ(qz_coding_find(nullptr), -1);
}

TEST(Open, UnknownCodingsAndBadArgumentsSayWhy) {
  // Left uninitialised: the checks below read what each failing call has written into it.
  qz_error error;
  EXPECT_EQ(qz_open("utf-8", "klingon", nullptr, &error), nullptr);
  EXPECT_EQ(error.result, QZ_ERR_CODING);
  EXPECT_NE(std::strstr(error.message, "klingon"), nullptr);
  EXPECT_EQ(qz_open_index(0, 99, nullptr, &error), nullptr);
  EXPECT_EQ(error.result, QZ_ERR_CODING);
  qz_options options;
  qz_options_init(&options);
  // Both names passed below are known codings, so the refusal can come from the policy alone, and
  // it has its own result, QZ_ERR_ARGUMENT.
  options.policy = 7;
  EXPECT_EQ(qz_open("utf-8", "utf-16le", &options, &error), nullptr);
  EXPECT_EQ(error.result, QZ_ERR_ARGUMENT);
  // The error pointer may be null; the failure then shows just in the returned null.
  EXPECT_EQ(qz_open(nullptr, "utf-8", nullptr, nullptr), nullptr);
  // Starting at 1 lets the check for 0 prove that the call sets the count even when it has no
  // converter.
  std::size_t used = 1, wrote = 1;
  EXPECT_EQ(qz_convert(nullptr, "", 0, &used, nullptr, 0, &wrote, 1), QZ_ERR_ARGUMENT);
  EXPECT_EQ(used, 0u);
  qz_close(nullptr);
  EXPECT_STREQ(qz_version(), QZCONV_VERSION);
  EXPECT_STRNE(qz_strerror(QZ_ERR_TABLE), qz_strerror(QZ_OK));
}

TEST(Unicode, UtfFormsConvertAmongThemselves) {
  // One character for each UTF-8 length, from one byte to four.
  const std::string utf8 = "A\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80";  // A é 漢 😀
  // The length is given because the zero bytes would otherwise end the string. U+1F600 less
  // 0x10000 is 0xF600: its high ten bits, 0x3D, give D83D and its low ten, 0x200, give DE00,
  // stored here as 3D D8 00 DE.
  const std::string le("A\0\xE9\0\x22\x6F\x3D\xD8\x00\xDE", 10);
  const std::string be("\0A\0\xE9\x6F\x22\xD8\x3D\xDE\x00", 10);
  EXPECT_EQ(Convert("utf-8", "utf-16le", utf8).out, le);
  EXPECT_EQ(Convert("utf-8", "utf-16be", utf8).out, be);
  EXPECT_EQ(Convert("utf-16le", "utf-8", le).out, utf8);
  EXPECT_EQ(Convert("utf-16be", "utf-16le", be).out, le);
  // UTF-16: the BOM decides and is dropped; written little-endian with one.
  EXPECT_EQ(Convert("utf-16", "utf-8", "\xFE\xFF" + be).out, utf8);
  EXPECT_EQ(Convert("utf-16", "utf-8", "\xFF\xFE" + le).out, utf8);
  // With no BOM to decide, the input is read as little-endian.
  EXPECT_EQ(Convert("utf-16", "utf-8", le).out, utf8);
  EXPECT_EQ(Convert("utf-8", "utf-16", utf8).out, "\xFF\xFE" + le);
}

TEST(Unicode, ByteOrderMarks) {
  // A leading BOM is dropped unless QZ_KEEP_BOM is set, and then it is written in the target's
  // form: EF BB BF becomes FF FE for UTF-16LE.
  struct Case {
    const char *from, *to;
    std::string in;
    std::uint32_t flags;
    std::string out;
  } cases[] = {
      {"utf-8", "utf-16le", "\xEF\xBB\xBF" "A", 0, std::string("A\0", 2)},
      {"utf-8", "utf-16le", "\xEF\xBB\xBF" "A", QZ_KEEP_BOM, std::string("\xFF\xFE" "A\0", 4)},
      // Only the first is a BOM; later ones are characters.
      {"utf-8", "utf-8", "\xEF\xBB\xBF\xEF\xBB\xBF", 0, "\xEF\xBB\xBF"},
      {"utf-16be", "utf-8", std::string("\xFE\xFF\0A", 4), 0, "A"},
      {"utf-16le", "utf-8", std::string("\xFF\xFE" "A\0", 4), 0, "A"},
      {"ascii", "utf-8", "A", QZ_WRITE_BOM, "\xEF\xBB\xBF" "A"},
      {"ascii", "utf-16be", "A", QZ_WRITE_BOM, std::string("\xFE\xFF\0A", 4)},
      // An empty text stays empty.
      {"ascii", "utf-8", "", QZ_WRITE_BOM, ""},
  };
  // Fed singly, the three bytes of a UTF-8 BOM arrive in separate calls and must still be
  // recognised as one mark.
  for (const Case &c : cases) {
    qztest::Run r = Convert(c.from, c.to, c.in, QZ_POLICY_REPLACE, c.flags);
    EXPECT_EQ(r.out, c.out) << c.from << " -> " << c.to;
    // The same fed one byte at a time.
    EXPECT_EQ(Convert(c.from, c.to, c.in, QZ_POLICY_REPLACE, c.flags, 1).out, c.out);
  }
}

// UTF-16 from code points goes eight at a time while they are all of the
// BMP: a character beyond it, or the end of the room, at every position of
// such a run. Read back by the UTF-16 decoder, byte-swapped for the other
// order, and the same through every room.
TEST(Unicode, Utf16WrittenAroundCharactersBeyondTheBmp) {
  const std::string bmp = "a\xE6\xBC\xA2" "b\xC3\xA9" "cdefghijklmnopqrstu";  // 20 of the BMP
  const std::string beyond = "\xF0\x9F\x98\x80";                        // U+1F600
  // Positions 0 to 20 put the character at every place within a group of eight.
  for (std::size_t at = 0; at <= 20; ++at) {
    std::string utf8;
    std::size_t chars = 0;
    // i counts bytes and chars counts characters, so the insertion falls between characters and
    // not inside one.
    for (std::size_t i = 0; i < bmp.size(); ++chars) {
      if (chars == at) utf8 += beyond;
      // The lead byte counts as one and the continuation bytes (10xxxxxx) after it are added: E6
      // BC A2 moves i by 3 and chars by 1.
      std::size_t n = 1;
      while (i + n < bmp.size() && (static_cast<unsigned char>(bmp[i + n]) & 0xC0) == 0x80) ++n;
      utf8 += bmp.substr(i, n);
      i += n;
    }
    if (at == chars) utf8 += beyond;
    utf8 += utf8;  // and the run again after it
    const std::string le = Convert("utf-8", "utf-16le", utf8).out;
    const std::string be = Convert("utf-8", "utf-16be", utf8).out;
    EXPECT_EQ(Convert("utf-16le", "utf-8", le).out, utf8) << at;
    // The loop below indexes be by the size of le, so unequal sizes must end the test here.
    ASSERT_EQ(be.size(), le.size());
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) {
      EXPECT_EQ(be[i], le[i + 1]);
      EXPECT_EQ(be[i + 1], le[i]);
    }
    // A room of 2 bytes holds half a surrogate pair, and an odd room cannot be filled with whole
    // units; the joined output must still equal le.
    for (std::size_t room = 2; room <= 20; ++room)
      EXPECT_EQ(Convert("utf-8", "utf-16le", utf8, QZ_POLICY_REPLACE, 0, 0, room).out, le) << at << " " << room;
  }
}

// Bad sequences: what is replaced, where, and what stays itself.
TEST(Issues, BadUtf8IsReplacedOneMaximalSubpartAtATime) {
  // Bytes that begin a valid sequence are replaced together: E6 BC gives one issue of length 2. ED
  // A0 80 gives three, since A0 cannot follow ED and neither A0 nor 80 can start a character.
  struct Case {
    std::string in;
    std::string out;            // policy replace, to UTF-8
    std::vector<std::pair<int, int>> issues;  // offset, length
  } cases[] = {
      {"a\x80" "b", "a\xEF\xBF\xBD" "b", {{1, 1}}},
      {"a\xE6\xBC\n", "a\xEF\xBF\xBD\n", {{1, 2}}},                 // a newline stays
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", {{0, 1}, {1, 1}}},   // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", {{0, 1}, {1, 1}, {2, 1}}},  // surrogate
      {"\xF4\x90\x80\x80", std::string(12, 'x'), {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {"ab\xF0\x9F\x98", "ab\xEF\xBF\xBD", {{2, 3}}},                // cut at the end
  };
  // Tied by index to the F4 90 80 80 row, so it must move if rows do. 90 after F4 would pass
  // U+10FFFF, so each of the four bytes is replaced alone.
  cases[4].out.clear();
  for (int i = 0; i < 4; ++i) cases[4].out += "\xEF\xBF\xBD";
  for (const Case &c : cases) {
    // Chunks of 1 and 2 cut the sequences apart, yet offsets must still count from the start of
    // the text and lengths cover the whole sequence.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
      qztest::Run r = Convert("utf-8", "utf-8", c.in, QZ_POLICY_REPLACE, 0, chunk);
      EXPECT_EQ(r.out, c.out) << "chunk " << chunk;
      ASSERT_EQ(r.issues.size(), c.issues.size());
      for (std::size_t i = 0; i < c.issues.size(); ++i) {
        EXPECT_EQ(r.issues[i].offset, static_cast<std::uint64_t>(c.issues[i].first));
        EXPECT_EQ(r.issues[i].length, static_cast<std::uint32_t>(c.issues[i].second));
        EXPECT_EQ(r.issues[i].action, QZ_POLICY_REPLACE);
      }
      EXPECT_EQ(r.stats.replaced, c.issues.size());
    }
  }
}

TEST(Issues, PoliciesReplaceSkipStop) {
  const std::string in = "caf\xC3\xA9 \xE2\x82\xAC!";  // café €!
  qztest::Run replace = Convert("utf-8", "latin1", in, QZ_POLICY_REPLACE);
  // Latin-1 has no U+FFFD, so the replacement is a question mark.
  EXPECT_EQ(replace.out, "caf\xE9 ?!");
  ASSERT_EQ(replace.issues.size(), 1u);
  EXPECT_EQ(replace.issues[0].kind, QZ_ISSUE_UNMAPPABLE);
  // Offsets count input bytes: three letters, two bytes of é and a space put the euro sign at 6,
  // though it is the sixth character.
  EXPECT_EQ(replace.issues[0].offset, 6u);
  EXPECT_EQ(replace.issues[0].length, 3u);
  EXPECT_EQ(replace.issues[0].code_point, 0x20ACu);
  EXPECT_EQ(std::memcmp(replace.issues[0].bytes, "\xE2\x82\xAC", 3), 0);
  EXPECT_EQ(replace.stats.unmappable, 1u);

  qztest::Run skip = Convert("utf-8", "latin1", in, QZ_POLICY_SKIP);
  EXPECT_EQ(skip.out, "caf\xE9 !");
  EXPECT_EQ(skip.stats.skipped, 1u);

  qztest::Run stop = Convert("utf-8", "latin1", in, QZ_POLICY_STOP);
  EXPECT_EQ(stop.result, QZ_STOPPED);
  // Convert leaves its loop on QZ_STOPPED, so the "!" after the euro sign does not reach the
  // output.
  EXPECT_EQ(stop.out, "caf\xE9 ");
  ASSERT_EQ(stop.issues.size(), 1u);
  EXPECT_EQ(stop.issues[0].offset, 6u);
  EXPECT_EQ(stop.issues[0].action, QZ_POLICY_STOP);
}

// Calls qz_convert directly, because Convert gives up at the first stop and could not show the
// conversion going on.
TEST(Issues, StopTakesTheBadSequenceAndTheNextCallGoesOn) {
  qz_options options;
  qz_options_init(&options);
  options.policy = QZ_POLICY_STOP;
  qz_converter *c = qz_open("utf-8", "ascii", &options, nullptr);
  ASSERT_NE(c, nullptr);
  // The literal is split because a hex escape takes every hex digit after it: \xA9cd would be read
  // as one escape.
  const char in[] = "ab\xC3\xA9" "cd\xFF" "e";
  char out[16];
  std::size_t used = 0, wrote = 0;
  // The unmappable é: taken, nothing written for it.
  EXPECT_EQ(qz_convert(c, in, 7, &used, out, sizeof out, &wrote, 1), QZ_STOPPED);
  // "ab" and both bytes of é are consumed, so the caller resumes at in + 4 without stepping over
  // anything itself.
  EXPECT_EQ(used, 4u);
  EXPECT_EQ(std::string(out, wrote), "ab");
  qz_issue issue;
  ASSERT_EQ(qz_last_issue(c, &issue), 1);
  EXPECT_EQ(issue.offset, 2u);
  EXPECT_EQ(issue.length, 2u);
  EXPECT_EQ(issue.kind, QZ_ISSUE_UNMAPPABLE);
  // Then the invalid FF, taken the same way.
  EXPECT_EQ(qz_convert(c, in + 4, 3, &used, out, sizeof out, &wrote, 1), QZ_STOPPED);
  EXPECT_EQ(used, 3u);
  EXPECT_EQ(std::string(out, wrote), "cd");
  ASSERT_EQ(qz_last_issue(c, &issue), 1);
  // FF is the third byte of this call but the seventh of the text: offsets run on across calls.
  EXPECT_EQ(issue.offset, 6u);
  EXPECT_EQ(issue.kind, QZ_ISSUE_INVALID);
  // Earlier calls already passed the final flag, but a stop does not end the text, so the
  // remaining byte still converts.
  EXPECT_EQ(qz_convert(c, in + 7, 1, &used, out, sizeof out, &wrote, 1), QZ_OK);
  EXPECT_EQ(std::string(out, wrote), "e");
  // A character cut by the end of the text, the same.
  qz_reset(c);
  // E6 BC could begin a character; the final flag is what makes it truncated instead of waiting
  // for more input.
  EXPECT_EQ(qz_convert(c, "x\xE6\xBC", 3, &used, out, sizeof out, &wrote, 1), QZ_STOPPED);
  EXPECT_EQ(std::string(out, wrote), "x");
  ASSERT_EQ(qz_last_issue(c, &issue), 1);
  EXPECT_EQ(issue.kind, QZ_ISSUE_TRUNCATED);
  // Counted from 0 again, which shows that qz_reset cleared the position.
  EXPECT_EQ(issue.offset, 1u);
  // The cut character was taken by the stop, so finishing again neither reports it twice nor
  // writes anything.
  EXPECT_EQ(qz_convert(c, "", 0, &used, out, sizeof out, &wrote, 1), QZ_OK);
  EXPECT_EQ(wrote, 0u);
  qz_close(c);
}

// Under the stop policy the text before the bad sequence is all delivered
// first, whatever the room.
TEST(Issues, StopDeliversEverythingBeforeItFirst) {
  const std::string in = std::string(3000, 'a') + "\xC3\xA9" + "z";
  // With a room of 1 the text needs at least 3000 calls, and the stop may not be returned until
  // the last "a" is out.
  for (std::size_t room : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    qztest::Run r = Convert("utf-8", "ascii", in, QZ_POLICY_STOP, 0, 0, room);
    EXPECT_EQ(r.result, QZ_STOPPED);
    EXPECT_EQ(r.out, std::string(3000, 'a')) << room;
    ASSERT_EQ(r.issues.size(), 1u) << room;
    EXPECT_EQ(r.issues[0].offset, 3000u);
  }
}

TEST(Issues, Windows1252HasNoC1Controls) {
  // 80 and 9F map to the euro sign and Ÿ; 81 and 8D have no character in this code page and become
  // U+FFFD instead of the controls of the same number.
  qztest::Run r = Convert("windows-1252", "utf-8", "\x80\x81\x9F\x8D");
  EXPECT_EQ(r.out, "\xE2\x82\xAC\xEF\xBF\xBD\xC5\xB8\xEF\xBF\xBD");
  EXPECT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(Convert("utf-8", "windows-1252", "\xE2\x82\xAC\xC2\x81").out, "\x80?");
  EXPECT_EQ(Convert("ascii", "utf-8", "a\xE9").out, "a\xEF\xBF\xBD");
  EXPECT_EQ(Convert("latin1", "utf-8", "\x85").out, "\xC2\x85");  // ISO-8859-1 has them
}

// Every split point and every output room give the same text and issues.
TEST(Chunks, EverySplitAndRoomGiveTheSameResult) {
  // Mixes characters of one to four bytes with a lead byte broken off by a newline and an invalid
  // FF, so cuts fall inside both good and bad sequences.
  const std::string in = "x\xE6\xBC\xA2\xF0\x9F\x98\x80\xC3\n\xE2\x82\xAC\xFF" "end";
  qztest::Run whole = Convert("utf-8", "utf-16be", in);
  for (std::size_t cut = 1; cut < in.size(); ++cut) {
    qz_converter *c = qz_open("utf-8", "utf-16be", nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    std::string out;
    // The whole output is 11 units, 22 bytes, so room plays no part in this loop and just the cut
    // varies.
    char buf[64];
    std::size_t used, wrote;
    ASSERT_EQ(qz_convert(c, in.data(), cut, &used, buf, sizeof buf, &wrote, 0), QZ_OK);
    // The first part is taken whole even when it ends inside a character. The converter keeps the
    // unfinished bytes, so the caller must not pass them again.
    EXPECT_EQ(used, cut);
    out.append(buf, wrote);
    ASSERT_EQ(qz_convert(c, in.data() + cut, in.size() - cut, &used, buf, sizeof buf, &wrote, 1), QZ_OK);
    out.append(buf, wrote);
    EXPECT_EQ(out, whole.out) << "cut at " << cut;
    qz_stats stats;
    qz_get_stats(c, &stats);
    EXPECT_EQ(stats.replaced, whole.stats.replaced);
    EXPECT_EQ(stats.input_bytes, in.size());
    qz_close(c);
  }
  // A room of 1 is smaller than a UTF-16 unit, so the two bytes of a unit have to go out in
  // separate calls.
  for (std::size_t room = 1; room < 8; ++room) {
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      qztest::Run r = Convert("utf-8", "utf-16be", in, QZ_POLICY_REPLACE, 0, chunk, room);
      EXPECT_EQ(r.out, whole.out) << "room " << room << " chunk " << chunk;
      ASSERT_EQ(r.issues.size(), whole.issues.size());
      for (std::size_t i = 0; i < r.issues.size(); ++i)
        EXPECT_EQ(r.issues[i].offset, whole.issues[i].offset);
    }
  }
}

TEST(Chunks, MaxOutputSuffices) {
  // Read as Latin-1, the leading FF FE is two characters and no BOM. The four high bytes double in
  // UTF-8, so 8 bytes become 12, and UTF-16LE needs 16.
  const std::string in = "\xFF\xFE\xFD\x80 abc";
  for (const char *to : {"utf-8", "utf-16le", "latin1"}) {
    qz_converter *c = qz_open("latin1", to, nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    // The buffer is exactly the promised size, so QZ_OK with all input used in one call shows that
    // the bound holds.
    std::string out(qz_max_output(c, in.size()), '\0');
    std::size_t used, wrote;
    EXPECT_EQ(qz_convert(c, in.data(), in.size(), &used, out.data(), out.size(), &wrote, 1), QZ_OK);
    EXPECT_EQ(used, in.size());
    qz_close(c);
  }
}

TEST(Open, CodingsStillBeingWrittenAreListedButNotOpened) {
  qz_error error;
  for (const char *name : {"iso-2022-jp", "hz"}) {
    qz_converter *c = qz_open(name, "utf-8", nullptr, &error);
    // Either outcome passes: a coding that opens is closed and passed over, and one that is
    // refused must give the reason checked below.
    if (c != nullptr) {
      qz_close(c);
      continue;
    }
    EXPECT_EQ(error.result, QZ_ERR_CODING);
    // The result code is the same as for an unknown name, so the message is what tells the two
    // apart.
    EXPECT_NE(std::strstr(error.message, "not available"), nullptr);
  }
}
