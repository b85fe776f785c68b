// The strong evaluation's weights, S(middlegame, endgame) in centipawns, one term a block in the
// order of eval/strong_weights.h.  Written by kestran-tune (see the README).
// Starting values: material and a few hand-set terms, everything else 0.
#include "eval/strong_weights.h"

namespace strong {

// clang-format off
const Weights weights = {
    // pawn, knight, bishop, rook, queen
    .material = {S(  100,   100), S(  320,   300), S(  330,   310), S(  500,   520), S(  950,   960)},
    // pawn placement
    .pawn_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // knight placement
    .knight_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // bishop placement
    .bishop_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // rook placement
    .rook_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // queen placement
    .queen_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // king placement
    .king_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // squares a knight reaches, 0..8
    .knight_mobility = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // squares a bishop reaches, 0..13
    .bishop_mobility = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // squares a rook reaches, 0..14
    .rook_mobility = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // squares a queen reaches, 0..27
    .queen_mobility = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // a passed pawn by its rank
    .passed_pawn = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a passed pawn whose path is empty, by rank
    .passed_free = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a passed pawn whose path the opponent does not attack, by rank
    .passed_safe = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // per square of the own king's distance to the stop square, by rank
    .passed_own_king = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // per square of the other king's distance to it, by rank
    .passed_their_king = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a passed pawn the other king cannot catch, against pawns alone
    .unstoppable = {S(    0,   500)},
    // a pawn with no pawns of its side on the next files
    .isolated = {S(    0,     0)},
    // a pawn with another of its side ahead on its file
    .doubled = {S(    0,     0)},
    // a pawn behind its neighbours whose stop square a pawn attacks
    .backward = {S(    0,     0)},
    // a pawn beside or defended by another, by rank
    .connected = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a knight, bishop, rook, queen attacking the king's zone
    .king_attackers = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // per attack of those on the zone (with two attackers or more)
    .king_zone_attacks = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a safe check a knight, bishop, rook or queen can give
    .safe_check = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // own pawn in front of the king on its file or the next, by rank (0 none)
    .shelter = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // the other side's pawn on those files, by its rank from the king's side
    .storm = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // the king's file or a next one without own pawns: half-open, open
    .king_open_file = {S(    0,     0), S(    0,     0)},
    // two bishops
    .bishop_pair = {S(    0,     0)},
    // a rook on a half-open, an open file
    .rook_file = {S(    0,     0), S(    0,     0)},
    // a rook on the seventh rank
    .rook_seventh = {S(    0,     0)},
    // a knight, a bishop on a defended square no pawn can drive it from
    .outpost = {S(    0,     0), S(    0,     0)},
    // a knight or bishop right behind a pawn
    .minor_behind_pawn = {S(    0,     0)},
    // a knight, bishop, rook, queen (index 1..4) a pawn attacks
    .threat_by_pawn = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a pawn .. queen attacked at least by a knight or bishop
    .threat_by_minor = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a pawn .. queen attacked at least by a rook
    .threat_by_rook = {S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0)},
    // a piece attacked and not defended
    .hanging = {S(    0,     0)},
    // the side to move
    .tempo = {S(   20,    10)},
};
// clang-format on

}  // namespace strong
