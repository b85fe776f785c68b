// Where an installed opening library lives: the data folder of an installed program, found from
// the folder of the running executable, and the data folder a build tree keeps beside its
// programs.
#pragma once
#include <string>

// The folder of the running executable, empty when it cannot be told.
std::string executable_folder();
// The installed library file (the program's data folder, seen from where the programs are
// installed), empty when there is no readable one.
std::string installed_library_path();
// The copy a build tree keeps in the data folder beside its programs, empty when there is none.
std::string build_tree_library_path();
