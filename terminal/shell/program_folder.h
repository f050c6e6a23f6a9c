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

bool FileExists(const std::string &path);    // exists and is not a folder
bool FolderExists(const std::string &path);

}  // namespace vastrel
