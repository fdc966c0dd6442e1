// The coding list. Aliases are iconv's names (glibc's gconv modules) and the
// WHATWG Encoding Standard's labels. Where the two give one label different
// meanings, iconv's meaning holds for the names iconv knows ("gb2312" is
// EUC-CN, "big5" plain Big5, "shift_jis" JIS X 0208 Shift-JIS, "euc-kr"
// KS X 1001 only, "latin1" and "us-ascii" themselves), and the Encoding
// Standard's for its labels iconv does not know ("x-gbk", "chinese" GBK;
// "x-sjis", "ms932" CP932; "ks_c_5601-1987", "windows-949" CP949;
// "x-x-big5" Big5-HKSCS; "x-cp1252" Windows-1252). The tool's first names
// gb, big5, eucjp, sjis and ks stay: gb is GBK and ks CP949, the supersets
// real files are written in (iconv's own "GB" is a British ISO 646 variant
// and not one of ours).
#include "convert/registry.h"

#include <cstring>

#include "convert/codecs.h"
#include "qzconv.h"

namespace qz::convert {
namespace {

#define QZ_ALIASES(list) list "\0"

const CodingEntry kCodings[] = {
    {"UTF-8",
     QZ_ALIASES("UTF8\0ISO-10646/UTF8\0ISO-10646/UTF-8\0ISO-IR-193\0OSF05010001\0"
                "UNICODE-1-1-UTF-8\0UNICODE11UTF8\0UNICODE20UTF8\0X-UNICODE20UTF8"),
     &kUtf8Codec},
    {"UTF-16LE", QZ_ALIASES("UTF16LE\0UNICODELITTLE"), &kUtf16LECodec},
    {"UTF-16BE", QZ_ALIASES("UTF16BE\0UNICODEBIG"), &kUtf16BECodec},
    {"ASCII",
     QZ_ALIASES("US-ASCII\0ANSI_X3.4-1968\0ANSI_X3.4-1986\0ISO-IR-6\0ISO_646.IRV:1991\0"
                "ISO646-US\0US\0IBM367\0CP367\0CSASCII"),
     &kAsciiCodec},
    {"ISO-8859-1",
     QZ_ALIASES("ISO8859-1\0ISO88591\0ISO_8859-1\0ISO_8859-1:1987\0ISO-IR-100\0LATIN1\0L1\0"
                "CP819\0IBM819\0CSISOLATIN1\0" "8859_1\0OSF00010001"),
     &kLatin1Codec},
    {"WINDOWS-1252", QZ_ALIASES("CP1252\0MS-ANSI\0X-CP1252"), &kWindows1252Codec},
    {"GB2312", QZ_ALIASES("EUC-CN\0EUCCN\0CN-GB\0CSGB2312"), &kGB2312Codec},
    {"GBK",
     QZ_ALIASES("CP936\0MS936\0WINDOWS-936\0GB13000\0X-GBK\0CHINESE\0GB_2312\0GB_2312-80\0"
                "ISO-IR-58\0CSISO58GB231280\0GB"),
     &kGBKCodec},
    {"GB18030", QZ_ALIASES(""), &kGB18030Codec},
    {"HZ", QZ_ALIASES("HZ-GB-2312"), &kHZCodec},
    {"BIG5", QZ_ALIASES("BIG-5\0BIG-FIVE\0BIGFIVE\0CN-BIG5\0CSBIG5"), &kBig5Codec},
    {"CP950", QZ_ALIASES("MS950\0WINDOWS-950"), &kCP950Codec},
    {"BIG5-HKSCS", QZ_ALIASES("BIG5HKSCS\0X-X-BIG5"), &kBig5HKSCSCodec},
    {"SHIFT_JIS", QZ_ALIASES("SJIS\0SHIFT-JIS\0MS_KANJI\0CSSHIFTJIS"), &kShiftJISCodec},
    {"CP932",
     QZ_ALIASES("WINDOWS-31J\0MS932\0CSWINDOWS31J\0SJIS-OPEN\0SJIS-WIN\0X-SJIS"),
     &kCP932Codec},
    {"EUC-JP",
     QZ_ALIASES("EUCJP\0UJIS\0CSEUCPKDFMTJAPANESE\0OSF00030010\0X-EUC-JP"),
     &kEUCJPCodec},
    {"ISO-2022-JP", QZ_ALIASES("ISO2022JP\0CSISO2022JP"), &kISO2022JPCodec},
    {"EUC-KR", QZ_ALIASES("EUCKR\0CSEUCKR\0OSF0004000A"), &kEUCKRCodec},
    {"CP949",
     QZ_ALIASES("UHC\0MSCP949\0WINDOWS-949\0KS_C_5601-1987\0KS_C_5601-1989\0KSC5601\0"
                "KSC_5601\0ISO-IR-149\0KOREAN\0CSKSC56011987\0KS"),
     &kCP949Codec},
    {"UTF-16",
     QZ_ALIASES("UTF16\0UCS-2\0UCS2\0ISO-10646-UCS-2\0UNICODE\0CSUNICODE\0UNICODEFEFF"),
     &kUtf16Codec},
};

#undef QZ_ALIASES

constexpr int kCount = static_cast<int>(sizeof kCodings / sizeof kCodings[0]);
static_assert(kCount == QZ_UTF16 + 1, "one row per coding index of qzconv.h");

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// name[0 .. length) equals the upper-case entry without regard to case.
bool SameName(const char *name, std::size_t length, const char *entry) {
  std::size_t i = 0;
  for (; i < length; ++i)
    if (entry[i] == '\0' || Upper(name[i]) != entry[i]) return false;
  return entry[i] == '\0';
}

}  // namespace

int CodingCount() { return kCount; }

const CodingEntry *CodingAt(int index) {
  return index >= 0 && index < kCount ? &kCodings[index] : nullptr;
}

int FindCoding(const char *name) {
  if (name == nullptr) return -1;
  std::size_t length = std::strlen(name);
  if (const char *suffix = std::strstr(name, "//"); suffix != nullptr)
    length = static_cast<std::size_t>(suffix - name);
  if (length == 0) return -1;
  for (int i = 0; i < kCount; ++i) {
    if (SameName(name, length, kCodings[i].name)) return i;
    for (const char *a = kCodings[i].aliases; *a != '\0'; a += std::strlen(a) + 1)
      if (SameName(name, length, a)) return i;
  }
  return -1;
}

}  // namespace qz::convert
