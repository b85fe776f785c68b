// The move-list file: the record of a game's moves, named by the user when the game starts.
#pragma once
#include <fstream>
#include <ostream>

extern std::filebuf move_list_file;       // the file buffer, reused by every game
extern std::ostream* move_list_stream;    // the stream of the running game, null otherwise

void open_move_list_file();
void close_move_list_file();  // flushes, releases the stream and closes the file
