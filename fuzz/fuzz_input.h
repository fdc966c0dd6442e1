// Splits a fuzzer's input into parameters and a payload, and copies
// payloads into heap buffers of exactly their size so that any access past
// them is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  // The next 32-bit value (zero when the input is used up).
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<std::int32_t>(v);
  }
  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // An int in [lo, hi].
  int Range(int lo, int hi) {
    auto span = static_cast<std::uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int>(static_cast<std::uint32_t>(Int()) % span);
  }
  // One of the five coding ids or, now and then, another value.
  int Coding() {
    static constexpr int kCodings[] = {1, 2, 17, 18, 33, 0, 5, -1};
    return kCodings[Byte() % 8];
  }
  // Everything not yet taken.
  const std::uint8_t *rest() const { return data_; }
  std::size_t rest_size() const { return size_; }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
};

// A copy of bytes in a heap block of exactly size + extra bytes (extra
// zero-filled, for a terminator or the room a routine may write).
inline std::unique_ptr<unsigned char[]> ExactCopy(const std::uint8_t *bytes, std::size_t size,
                                                  std::size_t extra = 0) {
  std::unique_ptr<unsigned char[]> block(new unsigned char[size + extra == 0 ? 1 : size + extra]());
  if (size) std::memcpy(block.get(), bytes, size);
  return block;
}

// A number made of every byte of the input, for a target that takes an
// expensive path on a fraction of its inputs: the choice stays a property
// of the input (a finding reproduces), but no single byte makes it, so the
// fuzzer cannot learn to take the expensive path on every input.
inline std::uint32_t InputHash(const std::uint8_t *data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  // Every bit of the result made of every bit of h (the low bits of h
  // alone depend on the low bits of the bytes only).
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}
