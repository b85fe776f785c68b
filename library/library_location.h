// Where an opening library file is found: the data folder of an installed program, found from
// the folder of the running executable, the data folder a build tree keeps beside its programs,
// and the file a front-end's library name stands for.  Nothing here prints.
#pragma once
#include <string>

// The folder of the running executable, empty when it cannot be told.
std::string executable_folder();
// The installed library file (the program's data folder, seen from where the programs are
// installed), empty when there is no readable one.
std::string installed_library_path();
// The copy a build tree keeps in the data folder beside its programs, empty when there is none.
std::string build_tree_library_path();

// The file a library name stands for.
struct Library_file {
  std::string path;  // the file to read; empty when the usual name is in none of the folders
  bool readable;     // `path` is a file (not a folder) that can be opened for reading
};
// The file for `name`: the name as it is (from the working folder unless it is absolute), except
// that the usual name (openlibr.bok), when the working folder has no such file, is looked for in
// the installed data folder, then in the data folder of a build tree beside the program.
Library_file find_library_file(const std::string& name);
