// A heap buffer of exactly the requested size, so that a sanitizer (or a
// guard page under Wine's heap) catches a read or write one byte too far.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

template <typename T = unsigned char>
class ExactBuffer {
 public:
  explicit ExactBuffer(std::size_t size) : size_(size), data_(new T[size == 0 ? 1 : size]()) {}
  ExactBuffer(std::initializer_list<int> values) : ExactBuffer(values.size()) {
    std::size_t i = 0;
    for (int v : values) data_[i++] = static_cast<T>(v);
  }
  // The bytes of text, with no terminator unless text holds one.
  static ExactBuffer FromText(std::string_view text) {
    ExactBuffer b(text.size());
    if (!text.empty()) std::memcpy(b.data(), text.data(), text.size());
    return b;
  }

  T *data() { return data_.get(); }
  const T *data() const { return data_.get(); }
  char *chars() { return reinterpret_cast<char *>(data_.get()); }
  std::size_t size() const { return size_; }
  int isize() const { return static_cast<int>(size_); }
  T &operator[](std::size_t i) { return data_[i]; }

 private:
  std::size_t size_;
  std::unique_ptr<T[]> data_;
};
