// Zobrist keys: a 64-bit key of a position that make_move keeps in the Board (pieces and side to
// move), and the parts for castling rights and en passant that complete it where needed.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "board/hash_board.h"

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
// The key after the move from..to of `board`, whose position_key is `key`, as the moving and
// the taken piece change it (castling rights, en passant and promotion aside): right for most
// moves, and known before the move is made.  Inline, as the search asks it of every move it
// makes.
inline uint64_t likely_key_after(const Board& board, uint64_t key, int16_t from, int16_t to) {
  const int mover = hash_nibble_code(board.squares[from]);
  return key ^ zobrist.black_to_move ^ zobrist.piece[mover][from] ^ zobrist.piece[mover][to] ^
         zobrist.piece[hash_nibble_code(board.squares[to])][to];
}
