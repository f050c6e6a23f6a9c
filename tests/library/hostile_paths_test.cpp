// The library's outputs replace only regular files, and its inputs take only
// regular files within their bound, whatever a caller names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "support/temp_folder.h"
#include "preview/pipeline/preview_pipeline.h"
#include "preview/render/picture_writer.h"
#include "text/one_string.h"
#include "text/symbol_service.h"

namespace fs = std::filesystem;

namespace ziva {
namespace {

class HostilePaths : public ::testing::Test {
 protected:
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  static std::string get(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // What may stand at an output path, and whether it is ours to replace.
  struct Target {
    const char *what;
    std::function<void(const std::string &)> make;
    bool replaced;
  };
  static std::vector<Target> targets() {
    return {
        {"nothing", [](const std::string &) {}, true},
        {"regular file", [](const std::string &p) { std::ofstream(p) << "older"; }, true},
        {"empty folder", [](const std::string &p) { fs::create_directory(p); }, false},
        {"fifo", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, false},
        {"device node",
         [](const std::string &p) {
           // Without the right to make one, a link to a device stands in.
           if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", p);
         },
         false},
        {"link to a device", [](const std::string &p) { fs::create_symlink("/dev/full", p); }, false},
    };
  }
  // The kind and identity of what stands at p.
  static std::pair<fs::file_type, ino_t> identity(const std::string &p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return {fs::file_type::not_found, 0};
    return {fs::symlink_status(p).type(), st.st_ino};
  }

  testsupport::TempFolder folder_;
  fs::path dir_ = folder_.path();
};

TEST_F(HostilePaths, PictureReplacesOnlyARegularFile) {
  preview::Canvas canvas;
  canvas.fillRect(0, 0, 16, 4);
  preview::Canvas empty;
  int n = 0;
  for (const Target &t : targets()) {
    for (bool printed : {true, false}) {
      const std::string p = path("picture" + std::to_string(n++) + ".bmp");
      t.make(p);
      const auto before = identity(p);
      const preview::Canvas &c = printed ? canvas : empty;
      const int code = preview::writePicture(c, preview::findUsedArea(c), p);
      if (t.replaced) {
        EXPECT_EQ(code, printed ? preview::kPreviewOk : preview::kPreviewNothingPrinted) << t.what;
        EXPECT_EQ(fs::exists(p), printed) << t.what;
        if (printed) {
          EXPECT_EQ(get(p).substr(0, 2), "BM") << t.what;
        }
      } else {
        EXPECT_EQ(code, preview::kPreviewCannotCreate) << t.what << (printed ? " printed" : " empty");
        EXPECT_EQ(identity(p), before) << t.what;
      }
    }
  }
}

TEST_F(HostilePaths, AFullDiskWhileWritingThePictureKeepsTheOlderOne) {
  preview::Canvas canvas;
  canvas.fillRect(0, 0, 160, 40);
  const std::string p = path("picture.bmp");
  std::ofstream(p) << "older";
  platform::failNextReplaceWrite(ENOSPC, 100);
  EXPECT_EQ(preview::writePicture(canvas, preview::findUsedArea(canvas), p), preview::kPreviewCannotCreate);
  EXPECT_EQ(get(p), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Each refused input reads as a file that cannot be opened: nothing printed.
TEST_F(HostilePaths, PreviewInputsAreRefusedPromptly) {
  const std::string fifo = path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);  // no writer: a blocking open would never return
  fs::create_directory(path("folder.txt"));
  fs::create_symlink("/dev/zero", path("zero.txt"));
  {
    // Sparse: one byte past the bound costs no disk.
    std::ofstream(path("huge.txt")) << "\x1b"
                                       "0FBIG\r\n";
    fs::resize_file(path("huge.txt"), platform::kFormatFileLimit + 1);
  }
  preview::PreviewPipeline pipeline;
  for (const std::string &input :
       {fifo, path("folder.txt"), path("zero.txt"), std::string("/dev/zero"), path("huge.txt")}) {
    const std::string picture = path("out.bmp");
    std::ofstream(picture) << "older";
    EXPECT_EQ(pipeline.run(input, picture, true).code, preview::kPreviewNothingPrinted) << input;
    EXPECT_FALSE(fs::exists(picture)) << input;
  }
}

TEST_F(HostilePaths, SymbolFileModeReplacesOnlyARegularFile) {
  // Mode 1, a 10x10 symbol at 4 dots with 2 modules of quiet zone: 396 bytes.
  const std::string parameters = "1100000004000200123";
  int n = 0;
  for (const Target &t : targets()) {
    const std::string p = path("symbol" + std::to_string(n++) + ".bin");
    t.make(p);
    const auto before = identity(p);
    std::string buffer(600, '\0');
    std::strcpy(buffer.data(), p.c_str());
    const int16_t result = text::oneString(')', parameters.c_str(), buffer.data());
    if (t.replaced) {
      EXPECT_EQ(std::string(buffer.c_str()), "[File:" + p + "]") << t.what;
      EXPECT_EQ(fs::file_size(p), 396u) << t.what;
    } else {
      EXPECT_EQ(result, text::kSymbolFileFailed) << t.what;
      EXPECT_EQ(std::string(buffer.c_str()), "[1050,2000,396]") << t.what;
      EXPECT_EQ(identity(p), before) << t.what;
    }
  }
}

}  // namespace
}  // namespace ziva
