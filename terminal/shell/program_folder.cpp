#include "shell/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace vastrel {
namespace {

std::string &folderSlot() {
    static std::string folder;
    return folder;
}

std::string executableFolder() {
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string ProgramFolder() {
    auto &folder = folderSlot();
    if (folder.empty()) folder = executableFolder();
    return folder;
}

void setProgramFolder(const std::string &folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    folderSlot() = f;
}

std::string JoinPath(const std::string &folder, const std::string &name) {
    if (!name.empty() && name.front() == '/') return name;
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string InProgramFolder(const std::string &name) {
    if (name.find('/') != std::string::npos) return name;
    return JoinPath(ProgramFolder(), name);
}

bool FileExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vastrel
