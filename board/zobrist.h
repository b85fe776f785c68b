// Zobrist keys: a 64-bit key of a position that make_move keeps in the Board (pieces and side to
// move), and the parts for castling rights and en passant that complete it where needed.
#pragma once
#include <cstdint>

struct Board;

struct Zobrist_tables {
  uint64_t piece[13][144];  // [nibble code of board/hash_board.h][square]; nibble 0 (empty) is 0
  uint64_t black_to_move;   // in the key while Black is to move
  uint64_t castling[16];    // [rights as four bits: white queen side 1, white king side 2, ...]
  uint64_t en_passant[10];  // [file 1..8] of a pawn that has just advanced two squares
};
extern const Zobrist_tables zobrist;

// The key of the pieces and the side to move from the cells alone (what Board::key holds).
uint64_t piece_key(const Board& board);
// Board::key completed with the castling rights and the en passant flag: the key of the
// position as the rules see it.
uint64_t position_key(const Board& board);
