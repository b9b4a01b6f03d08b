// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include "platform/file_system.hpp"
#include "support/fault_injecting_file_system.hpp"
#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::testing {

// An empty temporary folder, removed with all in it when this goes, and the
// file systems a test writes there through: the real one, and the same calls
// with the faults the test plants.
struct FileFolder {
    TempDir dir;
    platform::PosixFileSystem fs;
    FaultInjectingFileSystem faulty_fs;
};

// A test of the file layer in a FileFolder of its own. A table whose cases
// each need a fresh folder makes a FileFolder per case.
class FileFolderTest : public ::testing::Test, protected FileFolder {};

}  // namespace talvorn::testing
