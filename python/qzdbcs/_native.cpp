// The Python module's native part: converters and the detector of the
// conversion API, with the interpreter lock released while they run (but
// for short texts). Whole texts go through converters and buffers that
// each thread keeps.
// Error handling beyond "stop here" (Python's error handlers, incremental
// state across calls) lives in the pure-Python layer, qzdbcs/__init__.py.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <qzconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

[[noreturn]] void ThrowLookup(const std::string &message) {
  PyErr_SetString(PyExc_LookupError, message.c_str());
  throw py::error_already_set();
}

int CodingIndex(const std::string &name) {
  const int coding = qz_coding_find(name.c_str());
  if (coding < 0) ThrowLookup("unknown encoding: " + name);
  return coding;
}

// A buffer kept from call to call on each thread (up to kKeptBytes), so
// that a run of large conversions does not fault in fresh memory twice
// for each text: decoded text waits in one as UTF-16 units until its
// length and widest character are known, then it is copied once into a
// str of the narrowest kind; encoded bytes wait in another until their
// length is known. One kind of buffer for each use (kUse), since a call
// may need two at once.
constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

template <typename T, int kUse>
class Kept {
 public:
  Kept() {
    if (!shared_in_use_) {
      shared_in_use_ = true;
      owner_ = true;
    }
  }
  Kept(const Kept &) = delete;
  Kept &operator=(const Kept &) = delete;
  ~Kept() {
    if (!owner_) return;
    if (Storage().capacity * sizeof(T) > kKeptBytes) Storage() = Buffer{};
    shared_in_use_ = false;
  }

  T *data() { return Storage().items.get(); }
  std::size_t capacity() { return Storage().capacity; }

  // Room for at least n items; the first `kept` are kept.
  void Reserve(std::size_t n, std::size_t kept) {
    Buffer &b = Storage();
    if (n <= b.capacity) return;
    const std::size_t capacity = n > b.capacity * 2 ? n : b.capacity * 2;
    std::unique_ptr<T[]> larger(new T[capacity]);
    if (kept > 0) std::memcpy(larger.get(), b.items.get(), kept * sizeof(T));
    b.items = std::move(larger);
    b.capacity = capacity;
  }

 private:
  struct Buffer {
    std::unique_ptr<T[]> items;
    std::size_t capacity = 0;
  };
  // The thread's kept buffer, or this object's own when the thread's is
  // already taken (a conversion started while another one on the same
  // thread builds its result).
  Buffer &Storage() { return owner_ ? shared_ : own_; }

  static thread_local Buffer shared_;
  static thread_local bool shared_in_use_;
  bool owner_ = false;
  Buffer own_;
};

template <typename T, int kUse>
thread_local typename Kept<T, kUse>::Buffer Kept<T, kUse>::shared_;
template <typename T, int kUse>
thread_local bool Kept<T, kUse>::shared_in_use_ = false;

using Units = Kept<Py_UCS2, 0>;        // text decoded
using WideText = Kept<Py_UCS2, 1>;     // a one-byte str widened for encoding
using EncodedBytes = Kept<char, 2>;    // text encoded

// What a stretch of units holds: every unit or-ed together (its highest
// bit says which kind of str the text needs) and whether any is a
// surrogate. Sixteen-bit lanes throughout, so that the loop vectorises
// without widening.
// On x86-64 the scan is built for the widest vectors the machine has.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
#define QZ_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QZ_WIDEST_VECTORS
#endif

struct Widest {
  std::uint16_t bits = 0;
  std::uint16_t surrogate = 0;
  QZ_WIDEST_VECTORS void Scan(const Py_UCS2 *units, std::size_t count) {
    std::uint16_t b = 0, s = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t u = units[i];
      b = static_cast<std::uint16_t>(b | u);
      s = static_cast<std::uint16_t>(s | ((u & 0xF800) == 0xD800 ? 0xFFFF : 0));
    }
    bits = static_cast<std::uint16_t>(bits | b);
    surrogate = static_cast<std::uint16_t>(surrogate | s);
  }
};

// Texts shorter than this are converted without letting go of the
// interpreter lock: for them, taking it back costs more than other
// threads gain.
constexpr std::size_t kUnlockedFrom = 4096;

bool IsPair(const Py_UCS2 *units, std::size_t i, std::size_t count) {
  return (units[i] & 0xFC00) == 0xD800 && i + 1 < count && (units[i + 1] & 0xFC00) == 0xDC00;
}

// Surrogate pairs among the units: each is one character of the str.
std::size_t Pairs(const Py_UCS2 *units, std::size_t count) {
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (IsPair(units, i, count)) {
      ++pairs;
      ++i;
    }
  }
  return pairs;
}

// The str of the UTF-16 units (a high and a low surrogate make one
// character; a surrogate alone stays as it is), in the narrowest kind
// that holds its widest character. Made while the caller holds the
// interpreter lock; a long text is copied without it.
py::object MakeText(const Py_UCS2 *units, std::size_t count, const Widest &widest, std::size_t pairs) {
  const Py_UCS4 maxchar = pairs > 0 ? 0x10FFFF : widest.bits;
  PyObject *text = PyUnicode_New(static_cast<Py_ssize_t>(count - pairs), maxchar);
  if (text == nullptr) throw py::error_already_set();
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (count >= kUnlockedFrom) unlocked.emplace();
    switch (PyUnicode_KIND(text)) {
      case PyUnicode_1BYTE_KIND: {
        Py_UCS1 *narrow = PyUnicode_1BYTE_DATA(text);
        for (std::size_t i = 0; i < count; ++i) narrow[i] = static_cast<Py_UCS1>(units[i]);
        break;
      }
      case PyUnicode_2BYTE_KIND:
        std::memcpy(PyUnicode_2BYTE_DATA(text), units, count * sizeof(Py_UCS2));
        break;
      default: {
        Py_UCS4 *wide = PyUnicode_4BYTE_DATA(text);
        std::size_t k = 0;
        for (std::size_t i = 0; i < count; ++i) {
          const Py_UCS4 u = units[i];
          if (IsPair(units, i, count)) {
            wide[k++] = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
          } else {
            wide[k++] = u;
          }
        }
        break;
      }
    }
  }
  return py::reinterpret_steal<py::object>(text);
}

// Whole texts go through the converter in blocks: of 256 KB when
// decoding, since each call of the converter has a cost of its own (the
// stateful codings' straight paths stop short of a call's end) and the
// units of such a block still fit in the cache for the scan; of 16 KB of
// UTF-16LE when encoding.
constexpr std::size_t kDecodeBlock = 256 * 1024;
constexpr std::size_t kEncodeBlock = 16 * 1024;

struct Decoded {
  int result;
  std::size_t taken;  // bytes of input
  std::size_t count;  // units written
  Widest widest;
  std::size_t pairs;  // surrogate pairs among them
};

// Decoding to str: the input goes through the converter a block at a time
// into UTF-16 units, each block's units scanned for the widest character
// while they are still in the cache, all without the interpreter lock.
Decoded DecodeUnits(qz_converter *converter, const unsigned char *in, std::size_t size, bool final,
                    Units &units) {
  constexpr std::size_t kBlock = kDecodeBlock;
  Decoded d{QZ_OK, 0, 0, {}, 0};
  std::optional<py::gil_scoped_release> unlocked;
  if (size >= kUnlockedFrom) unlocked.emplace();
  // Room for a block's worst case beyond one unit a byte, which is enough
  // for every coding's real text; the loop makes more room when a block
  // could need it.
  const auto room_for = [converter](std::size_t block) { return qz_max_output(converter, block) / 2 + 1; };
  units.Reserve(size + room_for(size < kBlock ? size : kBlock), 0);
  for (;;) {
    const std::size_t block = size - d.taken < kBlock ? size - d.taken : kBlock;
    const bool last = d.taken + block == size;
    const std::size_t need = room_for(block);
    if (units.capacity() - d.count < need) units.Reserve(d.count + need, d.count);
    std::size_t used = 0, made = 0;
    d.result = qz_convert(converter, in + d.taken, block, &used, units.data() + d.count,
                          (units.capacity() - d.count) * sizeof(Py_UCS2), &made, final && last ? 1 : 0);
    d.widest.Scan(units.data() + d.count, made / 2);
    d.taken += used;
    d.count += made / 2;
    if (d.result == QZ_OUTPUT_FULL) {
      units.Reserve(units.capacity() * 2, d.count);
      continue;
    }
    if (d.result != QZ_OK || last) break;
  }
  if (d.widest.surrogate) d.pairs = Pairs(units.data(), d.count);
  return d;
}

// Where a converter stopped: offset of the bad sequence in the bytes given
// to this call (negative when it began in an earlier call), its length,
// its kind, for a character the target lacks that character, and its first
// bytes. The converter has taken the sequence; feeding the rest goes on
// after it.
using Stop = std::tuple<long long, unsigned, int, unsigned, py::bytes>;

// One converter, fed chunk by chunk.
class Stream {
 public:
  Stream(const std::string &from, const std::string &to, int policy)
      : from_(CodingIndex(from)), to_(CodingIndex(to)), policy_(policy) {
    Open();
  }
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
  ~Stream() { qz_close(converter_); }

  // Converts data; returns the output (bytes, or str when as_text and the
  // stream writes UTF-16LE), the bytes of data taken and, when the
  // converter stopped at a bad sequence, where.
  std::tuple<py::object, std::size_t, py::object> Feed(py::buffer data, bool final, bool as_text) {
    py::buffer_info info = data.request();
    return Convert(static_cast<const unsigned char *>(info.ptr),
                   static_cast<std::size_t>(info.size * info.itemsize), final, as_text);
  }

  // Converts a str, read as UTF-16LE units straight from its storage when
  // it holds two-byte characters (widened from one-byte storage, encoded
  // from four-byte storage); the stream must read UTF-16LE. Offsets in the
  // result are bytes of those units.
  std::tuple<py::object, std::size_t, py::object> FeedText(py::str text, bool final) {
    if (from_ != QZ_UTF16LE) throw std::invalid_argument("the stream does not read UTF-16LE");
    PyObject *object = text.ptr();
    const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
    switch (PyUnicode_KIND(object)) {
      case PyUnicode_2BYTE_KIND:
        return Convert(static_cast<const unsigned char *>(PyUnicode_DATA(object)),
                       static_cast<std::size_t>(length) * 2, final, false);
      case PyUnicode_1BYTE_KIND: {
        const Py_UCS1 *narrow = PyUnicode_1BYTE_DATA(object);
        std::unique_ptr<Py_UCS2[]> wide(new Py_UCS2[static_cast<std::size_t>(length) + 1]);
        for (Py_ssize_t i = 0; i < length; ++i) wide[i] = narrow[i];
        return Convert(reinterpret_cast<const unsigned char *>(wide.get()),
                       static_cast<std::size_t>(length) * 2, final, false);
      }
      default: {
        PyObject *units = PyUnicode_AsEncodedString(object, "utf-16-le", "surrogatepass");
        if (units == nullptr) throw py::error_already_set();
        py::bytes owned = py::reinterpret_steal<py::bytes>(units);
        return Convert(reinterpret_cast<const unsigned char *>(PyBytes_AS_STRING(units)),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(units)), final, false);
      }
    }
  }

 private:
  std::tuple<py::object, std::size_t, py::object> Convert(const unsigned char *in, std::size_t size,
                                                          bool final, bool as_text) {
    if (as_text && to_ == QZ_UTF16LE) return ConvertToText(in, size, final);
    std::size_t taken = 0, written = 0;
    int result = QZ_OK;
    // The converter writes straight into the bytes handed back, of a size
    // that suffices for one call, cut to the length written. Grown only if
    // the converter asks for more.
    std::size_t room = qz_max_output(converter_, size) + 16;
    PyObject *out = NewBytes(room);
    const uint64_t start = Offset();
    for (;;) {
      char *data = PyBytes_AS_STRING(out);
      {
        py::gil_scoped_release unlocked;
        std::size_t used = 0, made = 0;
        result = qz_convert(converter_, in + taken, size - taken, &used, data + written,
                            room - written, &made, final ? 1 : 0);
        taken += used;
        written += made;
      }
      if (result != QZ_OUTPUT_FULL) break;
      const std::size_t larger_room = room * 2 + 64;
      PyObject *larger = NewBytes(larger_room);
      std::memcpy(PyBytes_AS_STRING(larger), data, written);
      Py_DECREF(out);
      out = larger;
      room = larger_room;
    }
    if (result < 0) {
      Py_DECREF(out);
      throw std::runtime_error(qz_strerror(result));
    }
    py::object where = Where(result, start);
    return {FinishBytes(out, written), taken, where};
  }

  // To str, through the UTF-16 units of DecodeUnits.
  std::tuple<py::object, std::size_t, py::object> ConvertToText(const unsigned char *in,
                                                                std::size_t size, bool final) {
    const uint64_t start = Offset();
    Units units;
    Decoded decoded = DecodeUnits(converter_, in, size, final, units);
    if (decoded.result < 0) throw std::runtime_error(qz_strerror(decoded.result));
    py::object where = Where(decoded.result, start);
    return {MakeText(units.data(), decoded.count, decoded.widest, decoded.pairs), decoded.taken, where};
  }

  // Where the converter stopped at a bad sequence, or None.
  py::object Where(int result, uint64_t start) const {
    qz_issue issue{};
    if (result != QZ_STOPPED || !qz_last_issue(converter_, &issue)) return py::none();
    issue.offset -= start;
    const std::size_t kept = issue.length < sizeof issue.bytes ? issue.length : sizeof issue.bytes;
    return py::cast(Stop(static_cast<long long>(issue.offset), issue.length, issue.kind, issue.code_point,
                         py::bytes(reinterpret_cast<const char *>(issue.bytes), kept)));
  }

  static PyObject *NewBytes(std::size_t room) {
    PyObject *out = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(room));
    if (out == nullptr) throw py::error_already_set();
    return out;
  }
  static py::object FinishBytes(PyObject *out, std::size_t written) {
    if (_PyBytes_Resize(&out, static_cast<Py_ssize_t>(written)) != 0) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(out);
  }

 public:
  // Counts since the converter was opened or reset.
  py::dict Stats() const {
    qz_stats stats{};
    qz_get_stats(converter_, &stats);
    py::dict d;
    d["input_bytes"] = stats.input_bytes;
    d["output_bytes"] = stats.output_bytes;
    d["replaced"] = stats.replaced;
    d["skipped"] = stats.skipped;
    d["invalid"] = stats.invalid;
    d["unmappable"] = stats.unmappable;
    return d;
  }

  // Back to a new converter's state: offsets from zero, nothing carried.
  void Reset() {
    qz_close(converter_);
    converter_ = nullptr;
    Open();
  }

 private:
  void Open() {
    qz_options options;
    qz_options_init(&options);
    options.policy = policy_;
    qz_error error{};
    converter_ = qz_open_index(from_, to_, &options, &error);
    if (converter_ == nullptr) {
      if (error.result == QZ_ERR_CODING) ThrowLookup(error.message);
      throw std::runtime_error(error.message);
    }
  }
  uint64_t Offset() const {
    qz_stats stats{};
    qz_get_stats(converter_, &stats);
    return stats.input_bytes;
  }

  int from_, to_, policy_;
  qz_converter *converter_ = nullptr;
};

// Converters between a coding and UTF-16LE for whole texts, kept on each
// thread for the next text of the same coding, direction and policy
// (opening one costs more than converting a short text). One that is busy
// (a conversion begun while another on the same thread builds its result)
// is not shared: a new one is opened.
enum class Direction { kDecode, kEncode };

class TextConverter {
 public:
  TextConverter(Direction direction, int coding, int policy) {
    const int from = direction == Direction::kDecode ? coding : QZ_UTF16LE;
    const int to = direction == Direction::kDecode ? QZ_UTF16LE : coding;
    const bool kept = coding >= 0 && coding < static_cast<int>(kCodings) && policy >= 0 &&
                      policy < static_cast<int>(kPolicies);
    if (kept) {
      Slot &slot = slots_.slot[static_cast<int>(direction)][coding][policy];
      if (!slot.busy) {
        if (slot.converter == nullptr) slot.converter = Open(from, to, policy);
        else qz_reset(slot.converter);
        slot.busy = true;
        slot_ = &slot;
        converter_ = slot.converter;
        return;
      }
    }
    converter_ = Open(from, to, policy);
  }
  TextConverter(const TextConverter &) = delete;
  TextConverter &operator=(const TextConverter &) = delete;
  ~TextConverter() {
    if (slot_ != nullptr) slot_->busy = false;
    else qz_close(converter_);
  }
  qz_converter *get() const { return converter_; }

 private:
  static constexpr std::size_t kCodings = 64, kPolicies = 3;
  struct Slot {
    qz_converter *converter = nullptr;
    bool busy = false;
  };
  struct Slots {
    Slot slot[2][kCodings][kPolicies];
    ~Slots() {
      for (auto &direction : slot)
        for (auto &row : direction)
          for (Slot &one : row) qz_close(one.converter);
    }
  };
  static qz_converter *Open(int from, int to, int policy) {
    qz_options options;
    qz_options_init(&options);
    options.policy = policy;
    qz_error error{};
    qz_converter *converter = qz_open_index(from, to, &options, &error);
    if (converter == nullptr) {
      if (error.result == QZ_ERR_CODING) ThrowLookup(error.message);
      throw std::runtime_error(error.message);
    }
    return converter;
  }
  static thread_local Slots slots_;
  Slot *slot_ = nullptr;
  qz_converter *converter_ = nullptr;
};

thread_local TextConverter::Slots TextConverter::slots_;

// The bytes of a buffer object, held while the object lives.
class Bytes {
 public:
  explicit Bytes(py::handle object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  Bytes(const Bytes &) = delete;
  Bytes &operator=(const Bytes &) = delete;
  ~Bytes() { PyBuffer_Release(&view_); }
  const unsigned char *data() const { return static_cast<const unsigned char *>(view_.buf); }
  std::size_t size() const { return static_cast<std::size_t>(view_.len); }

 private:
  Py_buffer view_;
};

// A coding named as callers spell it (str or bytes) -> its index, each
// spelling looked up once.
int CachedCodingIndex(py::handle name) {
  static PyObject *const cache = PyDict_New();  // kept for the life of the process
  if (cache == nullptr) throw py::error_already_set();
  if (!PyUnicode_Check(name.ptr()) && !PyBytes_Check(name.ptr()))
    throw py::type_error("the coding must be named by a str");
  if (PyObject *hit = PyDict_GetItemWithError(cache, name.ptr())) return static_cast<int>(PyLong_AsLong(hit));
  if (PyErr_Occurred()) throw py::error_already_set();
  const int index = CodingIndex(py::cast<std::string>(name));
  if (PyDict_Size(cache) < 1024) {
    py::object value = py::int_(index);
    if (PyDict_SetItem(cache, name.ptr(), value.ptr()) != 0) throw py::error_already_set();
  }
  return index;
}

// The converter's policy that carries out Python's error handler of that
// name for a whole text, or -1 when only the handler itself can (decoding
// with 'replace' writes U+FFFD as Python does; encoding with it, "?" from
// the handler).
int WholeTextPolicy(py::handle errors, Direction direction) {
  PyObject *name = errors.ptr();
  if (!PyUnicode_Check(name)) return -1;
  if (PyUnicode_CompareWithASCIIString(name, "strict") == 0) return QZ_POLICY_STOP;
  if (PyUnicode_CompareWithASCIIString(name, "ignore") == 0) return QZ_POLICY_SKIP;
  if (direction == Direction::kDecode && PyUnicode_CompareWithASCIIString(name, "replace") == 0)
    return QZ_POLICY_REPLACE;
  return -1;
}

// A whole text decoded into a str; None when the converter's policies
// cannot carry out `errors`, or when it stopped at a bad sequence under
// 'strict' (the caller then goes the way that reports it).
py::object Decode(py::handle data, py::handle coding_name, py::handle errors) {
  const int coding = CachedCodingIndex(coding_name);
  const int policy = WholeTextPolicy(errors, Direction::kDecode);
  if (policy < 0) return py::none();
  Bytes bytes(data);
  TextConverter converter(Direction::kDecode, coding, policy);
  Units units;
  Decoded decoded = DecodeUnits(converter.get(), bytes.data(), bytes.size(), true, units);
  if (decoded.result == QZ_STOPPED) return py::none();
  if (decoded.result < 0) throw std::runtime_error(qz_strerror(decoded.result));
  return MakeText(units.data(), decoded.count, decoded.widest, decoded.pairs);
}

// A whole str encoded into bytes; None when the policy is to stop and the
// converter met a character the coding lacks (the caller then goes the
// way that reports it). The str's own storage is read as UTF-16LE units
// (widened from one-byte storage, encoded from four-byte storage).
py::object Encode(py::handle text_object, py::handle coding_name, py::handle errors) {
  constexpr std::size_t kBlock = kEncodeBlock;
  const int coding = CachedCodingIndex(coding_name);
  const int policy = WholeTextPolicy(errors, Direction::kEncode);
  if (policy < 0 || !PyUnicode_Check(text_object.ptr())) return py::none();
  PyObject *object = text_object.ptr();
  const std::size_t length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(object));
  const bool unlock = length >= kUnlockedFrom;
  WideText wide;
  py::object four_byte_units;
  const unsigned char *in = nullptr;
  std::size_t size = 0;
  switch (PyUnicode_KIND(object)) {
    case PyUnicode_2BYTE_KIND:
      in = static_cast<const unsigned char *>(PyUnicode_DATA(object));
      size = length * 2;
      break;
    case PyUnicode_1BYTE_KIND: {
      const Py_UCS1 *narrow = PyUnicode_1BYTE_DATA(object);
      std::optional<py::gil_scoped_release> unlocked;
      if (unlock) unlocked.emplace();
      wide.Reserve(length + 1, 0);
      Py_UCS2 *units = wide.data();
      for (std::size_t i = 0; i < length; ++i) units[i] = narrow[i];
      in = reinterpret_cast<const unsigned char *>(units);
      size = length * 2;
      break;
    }
    default: {
      PyObject *units = PyUnicode_AsEncodedString(object, "utf-16-le", "surrogatepass");
      if (units == nullptr) throw py::error_already_set();
      four_byte_units = py::reinterpret_steal<py::object>(units);
      in = reinterpret_cast<const unsigned char *>(PyBytes_AS_STRING(units));
      size = static_cast<std::size_t>(PyBytes_GET_SIZE(units));
      break;
    }
  }
  TextConverter converter(Direction::kEncode, coding, policy);
  EncodedBytes out;
  int result = QZ_OK;
  std::size_t written = 0;
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (unlock) unlocked.emplace();
    // As many bytes as the text's UTF-16 is enough for real text (two
    // bytes at most for each unit); more room when a block could need it.
    const auto room_for = [&converter](std::size_t block) { return qz_max_output(converter.get(), block); };
    out.Reserve(size + room_for(kBlock), 0);
    std::size_t taken = 0;
    for (;;) {
      const std::size_t block = size - taken < kBlock ? size - taken : kBlock;
      const bool last = taken + block == size;
      const std::size_t need = room_for(block);
      if (out.capacity() - written < need) out.Reserve(written + need, written);
      std::size_t used = 0, made = 0;
      result = qz_convert(converter.get(), in + taken, block, &used, out.data() + written,
                          out.capacity() - written, &made, last ? 1 : 0);
      taken += used;
      written += made;
      if (result == QZ_OUTPUT_FULL) {
        out.Reserve(out.capacity() * 2, written);
        continue;
      }
      if (result != QZ_OK || last) break;
    }
  }
  if (result == QZ_STOPPED) return py::none();
  if (result < 0) throw std::runtime_error(qz_strerror(result));
  PyObject *bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(written));
  if (bytes == nullptr) throw py::error_already_set();
  {
    std::optional<py::gil_scoped_release> unlocked;
    if (unlock) unlocked.emplace();
    std::memcpy(PyBytes_AS_STRING(bytes), out.data(), written);
  }
  return py::reinterpret_steal<py::object>(bytes);
}

std::vector<std::string> Codings() {
  std::vector<std::string> names;
  for (int i = 0; i < qz_coding_count(); ++i) names.emplace_back(qz_coding_name(i));
  return names;
}

std::vector<std::string> Aliases(const std::string &name) {
  std::vector<std::string> aliases;
  for (const char *p = qz_coding_aliases(CodingIndex(name)); p && *p; p += std::char_traits<char>::length(p) + 1)
    aliases.emplace_back(p);
  return aliases;
}

std::vector<std::pair<std::string, double>> Detect(py::buffer data) {
  py::buffer_info info = data.request();
  qz_guess guesses[32];
  std::size_t count = 0;
  {
    py::gil_scoped_release unlocked;
    count = qz_detect(info.ptr, static_cast<std::size_t>(info.size * info.itemsize), guesses,
                      sizeof guesses / sizeof guesses[0]);
  }
  std::vector<std::pair<std::string, double>> ranked;
  for (std::size_t i = 0; i < count; ++i)
    ranked.emplace_back(qz_coding_name(guesses[i].coding), guesses[i].confidence);
  return ranked;
}

}  // namespace

static_assert(sizeof(Py_UCS2) == 2, "two-byte characters");

PYBIND11_MODULE(_native, m) {
  {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    if (first != 1) throw std::runtime_error("qzdbcs needs a little-endian machine");
  }
  m.doc() = "Native part of qzdbcs: the conversion API's converters and detector.";
  m.attr("VERSION") = qz_version();
  m.attr("POLICY_REPLACE") = QZ_POLICY_REPLACE;
  m.attr("POLICY_SKIP") = QZ_POLICY_SKIP;
  m.attr("POLICY_STOP") = QZ_POLICY_STOP;
  m.attr("ISSUE_INVALID") = QZ_ISSUE_INVALID;
  m.attr("ISSUE_UNMAPPABLE") = QZ_ISSUE_UNMAPPABLE;
  m.attr("ISSUE_TRUNCATED") = QZ_ISSUE_TRUNCATED;
  m.attr("DECODE_BLOCK") = kDecodeBlock;  // bytes
  m.attr("ENCODE_BLOCK") = kEncodeBlock;  // bytes of UTF-16LE
  m.def("codings", &Codings, "Names of every coding, as `qzdbcs convert -l` spells them.");
  m.def("aliases", &Aliases, py::arg("name"), "Aliases of a coding.");
  m.def("canonical", [](const std::string &name) { return std::string(qz_coding_name(CodingIndex(name))); },
        py::arg("name"), "The coding's own name for a name or alias; LookupError if unknown.");
  m.def("coding_index", &CodingIndex, py::arg("name"),
        "The coding's index for a name or alias; LookupError if unknown.");
  m.def("decode", &Decode, py::arg("data"), py::arg("coding"), py::arg("errors"),
        "A whole text decoded into a str; None when errors needs Python's handler, or\n"
        "when 'strict' met a bad sequence.");
  m.def("encode", &Encode, py::arg("text"), py::arg("coding"), py::arg("errors"),
        "A whole str encoded into bytes; None when errors needs Python's handler, or\n"
        "when 'strict' met a character the coding lacks.");
  m.def("detect", &Detect, py::arg("data"), "Ranked (name, confidence) guesses, best first.");
  py::class_<Stream>(m, "Stream", "One converter, fed chunk by chunk.")
      .def(py::init<const std::string &, const std::string &, int>(), py::arg("from_coding"),
           py::arg("to_coding"), py::arg("policy"))
      .def("feed", &Stream::Feed, py::arg("data"), py::arg("final"), py::arg("as_text") = false,
           "Converts data; returns (output, bytes taken, stop or None); output is a str\n"
           "when as_text and the stream writes UTF-16LE, else bytes.")
      .def("feed_text", &Stream::FeedText, py::arg("text"), py::arg("final"),
           "Converts a str (the stream reads UTF-16LE); offsets are bytes of UTF-16LE.")
      .def("stats", &Stream::Stats, "Counts since the converter was opened or reset.")
      .def("reset", &Stream::Reset, "Back to a new converter's state.");
}
