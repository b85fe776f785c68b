// The move-list file: the record of a game's moves, named by the user when the game starts.
#pragma once
#include <fstream>
#include <ostream>

extern std::filebuf move_list_file;     // the file buffer, reused by every game
extern std::ostream* move_list_stream;  // the stream of the running game, null otherwise

void open_move_list_file();
void close_move_list_file();  // flushes, releases the stream and closes the file
// Called right after each half-move's flush: the first time in a game that the file could not
// be written, one line on standard error names it and the reason; the game goes on.
void check_move_list_written();
