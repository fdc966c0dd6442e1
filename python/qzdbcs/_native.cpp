// The Python module's native part: converters and the detector of the
// conversion API, with the interpreter lock released while they run.
// Error handling beyond "stop here" (Python's error handlers, incremental
// state across calls) lives in the pure-Python layer, qzdbcs/__init__.py.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <qzconv.h>

#include <cstddef>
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

// Where a converter stopped: offset of the bad sequence in the bytes given
// to this call (negative when it began in an earlier call), its length,
// its kind and, for a character the target lacks, that character. The
// converter has taken the sequence; feeding the rest goes on after it.
using Stop = std::tuple<long long, unsigned, int, unsigned>;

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

  // Converts data; returns the output, the bytes of data taken and, when
  // the converter stopped at a bad sequence, where.
  std::tuple<py::bytes, std::size_t, py::object> Feed(py::buffer data, bool final) {
    py::buffer_info info = data.request();
    const auto *in = static_cast<const unsigned char *>(info.ptr);
    const std::size_t size = static_cast<std::size_t>(info.size * info.itemsize);
    std::string out;
    std::size_t taken = 0;
    int result = QZ_OK;
    qz_issue issue{};
    bool stopped = false;
    {
      py::gil_scoped_release unlocked;
      const uint64_t start = Offset();
      out.resize(qz_max_output(converter_, size) + 16);
      std::size_t written = 0;
      for (;;) {
        std::size_t used = 0, made = 0;
        result = qz_convert(converter_, in + taken, size - taken, &used, out.data() + written,
                            out.size() - written, &made, final ? 1 : 0);
        taken += used;
        written += made;
        if (result == QZ_OUTPUT_FULL) {
          out.resize(out.size() * 2 + 64);
          continue;
        }
        break;
      }
      out.resize(written);
      if (result == QZ_STOPPED && qz_last_issue(converter_, &issue)) {
        stopped = true;
        issue.offset -= start;
      }
    }
    if (result < 0) throw std::runtime_error(qz_strerror(result));
    py::object where = py::none();
    if (stopped) {
      where = py::cast(Stop(static_cast<long long>(issue.offset), issue.length, issue.kind,
                            issue.code_point));
    }
    return {py::bytes(out), taken, where};
  }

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

PYBIND11_MODULE(_native, m) {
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
      .def("feed", &Stream::Feed, py::arg("data"), py::arg("final"),
           "Converts data; returns (output, bytes taken, stop or None).")
      .def("stats", &Stream::Stats, "Counts since the converter was opened or reset.")
      .def("reset", &Stream::Reset, "Back to a new converter's state.");
}
