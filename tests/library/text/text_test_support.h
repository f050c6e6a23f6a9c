// A scratch folder per test for the text services' files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace ziva::text::testing {

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = folder_.path(); }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  void writeFile(const std::string &name, const std::string &bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readFile(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testsupport::TempFolder folder_;
  std::filesystem::path dir_;
};

// Runs a block with the current directory changed, and changes it back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path &dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

}  // namespace ziva::text::testing
