// The program folder: the folder of the running executable. Every relative
// file name of the terminal is taken there.
#pragma once

#include <string>

namespace vastrel {

// The folder of the executable, without a trailing separator unless it is
// the root. Tests point it elsewhere with setProgramFolder.
std::string ProgramFolder();
void setProgramFolder(const std::string &folder);

// Joins a folder and a name with exactly one "/" between them; a name that
// is already absolute (begins with "/") is returned unchanged, an empty
// folder gives the name alone.
std::string JoinPath(const std::string &folder, const std::string &name);

// A name without any "/" is taken in the program folder.
std::string InProgramFolder(const std::string &name);

// The file that marks an installed copy of the programs: the package puts
// it into the program folder, with the names of the files it ships there,
// one per line.
inline constexpr const char *kInstalledMarker = "vastrel-installed";

// True when the program folder holds kInstalledMarker.
bool IsInstalledCopy();

// The folder the programs keep their own files in (settings, buttons, the
// language choice, replies): the program folder when it can be written and
// is not an installed copy, as a build or portable folder; else, as for an
// installed program, whoever runs it, the user's "$XDG_CONFIG_HOME/Vastrel"
// (default "~/.config/Vastrel").
std::string UserFilesFolder();

// A file the terminal reads and writes, taken in UserFilesFolder(). A
// per-user copy that does not exist yet starts as the program folder's copy;
// of an installed copy, only a file the package shipped.
std::string InUserFilesFolder(const std::string &name);

// The copy of `name` the terminal would use, for a program that only reads
// it and creates nothing: the one in UserFilesFolder(), else the program
// folder's copy the terminal would start from; the first when neither exists.
std::string FindUserFile(const std::string &name);

bool FileExists(const std::string &path);  // exists and is not a folder

}  // namespace vastrel
