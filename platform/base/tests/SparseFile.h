#pragma once
// Files far larger than their format can be, made sparse so that they cost nothing, and the bytes this
// process has read, so that a test sees whether a reader read such a file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace testing_support {

constexpr off_t kGigabyte = off_t(1) << 30;

// Bytes this process has read from files so far.
inline long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

// `start`, then zeros up to `size` bytes.
inline void Sparse(const std::string& name, off_t size, const std::string& start = {}) {
    std::ofstream(name, std::ios::binary) << start;
    ASSERT_EQ(::truncate(name.c_str(), size), 0) << name;
}

} // namespace testing_support
