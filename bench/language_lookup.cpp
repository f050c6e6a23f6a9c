// How long one language text takes: the terminal looks up every caption of a
// window this way, each lookup opening the list and the text file (parsed
// once while they stay unchanged).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>

#include "text/language_file.h"
#include "text/network_names.h"

namespace {

namespace fs = std::filesystem;

struct Files {
  Files() : dir(fs::temp_directory_path() / ("bench_language_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    std::ofstream(dir / "Xdq_Lang.ini", std::ios::binary)
        << "[AllSettings]\r\nLanguage=Language2\r\n"
           "[Language]\r\nLanguage1=English\r\nLanguage2=Deutsch\r\n"
           "[Files]\r\nLanguage1=En.lng\r\nLanguage2=De.lng\r\n";
    std::string texts = "[AllSettings]\r\nLanguage=Language2\r\n[Deutsch]\r\n";
    for (int n = 300; n < 2600; n += 5)
      texts += std::to_string(n) + "=Text Nummer " + std::to_string(n) + "\r\n";
    std::ofstream(dir / "De.lng", std::ios::binary) << texts;
    std::string names = "[Net]\r\n";
    for (int n = 1; n <= 99; n += 2)
      names += "PrinterName" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=Linie " +
               std::to_string(n) + "\r\n";
    std::ofstream(dir / "PZL2.NWK", std::ios::binary) << names;
    settle();
  }
  // Lookups parse a file once only when it has been still for two seconds
  // (a change within one clock tick could go unseen); installed files are.
  void settle() const {
    for (;;) {
      struct stat st {};
      if (::stat((dir / "PZL2.NWK").c_str(), &st) != 0 || st.st_ctim.tv_sec + 3 < std::time(nullptr)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  ~Files() { fs::remove_all(dir); }
  std::string list() const { return (dir / "Xdq_Lang.ini").string(); }
  fs::path dir;
};

void FileText(benchmark::State &state) {
  Files files;
  for (auto _ : state)
    benchmark::DoNotOptimize(ziva::text::stringInLanguage(files.list(), "Deutsch", "1800", "??"));
}
BENCHMARK(FileText);

void FrontPanelText(benchmark::State &state) {
  Files files;
  for (auto _ : state)
    benchmark::DoNotOptimize(ziva::text::stringInLanguage(files.list(), "Deutsch", "43", "??"));
}
BENCHMARK(FrontPanelText);

void NetworkNames(benchmark::State &state) {
  Files files;
  for (auto _ : state) benchmark::DoNotOptimize(ziva::text::networkNameList(files.dir.string(), "Net"));
}
BENCHMARK(NetworkNames);

}  // namespace
