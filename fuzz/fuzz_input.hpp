// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace talvorn::fuzz {

// Reads a fuzzer's bytes as the fields a target needs; past the end every
// field reads as zero.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - at_; }
    std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    std::uint16_t u16() {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    // A number from low to high (inclusive).
    int in(int low, int high) { return low + static_cast<int>(byte() % (high - low + 1)); }
    std::string bytes(std::size_t count) {
        std::string out;
        while (count-- > 0 && !empty()) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }
    std::string rest() { return bytes(left()); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A broken promise: say which, then crash so that the fuzzer keeps the input.
[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "broken: %s\n", what.c_str());
    std::abort();
}

inline void expect(bool holds, const std::string& what) {
    if (!holds) {
        broken(what);
    }
}

}  // namespace talvorn::fuzz
