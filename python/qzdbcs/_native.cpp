// The Python module's native part: converters and the detector of the
// conversion API, with the interpreter lock released while they run.
// Error handling beyond "stop here" (Python's error handlers, incremental
// state across calls) lives in the pure-Python layer, qzdbcs/__init__.py.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <qzconv.h>

#include <cstddef>
#include <cstring>
#include <memory>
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

// The str the converter wrote as UTF-16LE units (the machine's order: the
// module is built for little-endian machines, see the check below) into a
// new two-byte str: kept as it is, cut to its length, when it needs two
// bytes a character; made anew when every character fits in one byte, or
// when surrogates must be paired.
py::object FinishText(PyObject *out, std::size_t count) {
  const Py_UCS2 *units = PyUnicode_2BYTE_DATA(out);
  unsigned widest = 0, surrogate = 0;
  for (std::size_t i = 0; i < count; ++i) {
    widest |= units[i];
    surrogate |= static_cast<unsigned>((units[i] & 0xF800) == 0xD800);
  }
  PyObject *text;
  if (surrogate) {
    int order = -1;  // little-endian
    text = PyUnicode_DecodeUTF16(reinterpret_cast<const char *>(units),
                                 static_cast<Py_ssize_t>(count * 2), "surrogatepass", &order);
    Py_DECREF(out);
  } else if (widest < 0x100) {
    text = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units, static_cast<Py_ssize_t>(count));
    Py_DECREF(out);
  } else {
    text = out;
    if (PyUnicode_Resize(&text, static_cast<Py_ssize_t>(count)) != 0) text = nullptr;
  }
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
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
    const bool text = as_text && to_ == QZ_UTF16LE;
    std::size_t taken = 0, written = 0;
    int result = QZ_OK;
    qz_issue issue{};
    bool stopped = false;
    // The converter writes straight into the object handed back: a str of
    // two-byte characters, or bytes, of a size that suffices for one call,
    // cut to the length written. Grown only if the converter asks for more.
    std::size_t room = qz_max_output(converter_, size) + 16;
    room += room & 1;
    PyObject *out = NewOutput(text, room);
    const uint64_t start = Offset();
    for (;;) {
      char *data = OutputData(text, out);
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
      PyObject *larger = NewOutput(text, larger_room);
      std::memcpy(OutputData(text, larger), data, written);
      Py_DECREF(out);
      out = larger;
      room = larger_room;
    }
    if (result == QZ_STOPPED && qz_last_issue(converter_, &issue)) {
      stopped = true;
      issue.offset -= start;
    }
    if (result < 0) {
      Py_DECREF(out);
      throw std::runtime_error(qz_strerror(result));
    }
    py::object where = py::none();
    if (stopped) {
      const std::size_t kept = issue.length < sizeof issue.bytes ? issue.length : sizeof issue.bytes;
      where = py::cast(Stop(static_cast<long long>(issue.offset), issue.length, issue.kind,
                            issue.code_point,
                            py::bytes(reinterpret_cast<const char *>(issue.bytes), kept)));
    }
    py::object output = text ? FinishText(out, written / 2) : FinishBytes(out, written);
    return {output, taken, where};
  }

  static PyObject *NewOutput(bool text, std::size_t room) {
    PyObject *out = text ? PyUnicode_New(static_cast<Py_ssize_t>(room / 2), 0xFFFF)
                         : PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(room));
    if (out == nullptr) throw py::error_already_set();
    return out;
  }
  static char *OutputData(bool text, PyObject *out) {
    return text ? reinterpret_cast<char *>(PyUnicode_2BYTE_DATA(out)) : PyBytes_AS_STRING(out);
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
  m.def("codings", &Codings, "Names of every coding, as `qzdbcs convert -l` spells them.");
  m.def("aliases", &Aliases, py::arg("name"), "Aliases of a coding.");
  m.def("canonical", [](const std::string &name) { return std::string(qz_coding_name(CodingIndex(name))); },
        py::arg("name"), "The coding's own name for a name or alias; LookupError if unknown.");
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
