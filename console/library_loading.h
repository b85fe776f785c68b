// The opening library as the console loads it: the progress text on standard output, an error
// in the file on standard error ending the program with status 1, and a line on standard error
// when the program starts without a library.
#pragma once
#include "library/opening_library.h"

// Reads the library file at `path` into `library`, writing "Reading opening library", a dot for
// every tenth legal entry and a line break.  An error in the file is written to standard error
// and ends the program with status 1; memory that runs out ends it as everywhere else.  False
// when the file cannot be opened: the library is left empty and nothing is written.
bool load_library_on_console(Opening_library& library, const char* path);

// The library of a program at start-up: "openlibr.bok" from the working directory, else, when
// `installed_too`, the installed library of an installed program, each read as
// load_library_on_console reads it; with neither, a line on standard error saying that the
// computer plays without a library.  Returns 1, so that it can run among the global objects while
// they are built.
int load_start_up_library(Opening_library& library, bool installed_too);
