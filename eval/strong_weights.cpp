// The strong evaluation's weights, S(middlegame, endgame) in centipawns, a block a term
// in the order of eval/strong_weights.h.  Written by kestran-tune (see the README).
// Fitted to 2065808 positions, 400 epochs, lambda 0.700000.
#include "eval/strong_weights.h"

namespace strong {

// clang-format off
const Weights weights = {
    // pawn, knight, bishop, rook, queen
    .material = {S(   84,   132), S(  311,   406), S(  331,   394), S(  457,   654), S( 1168,  1078)},
    // pawn placement
    .pawn_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(  -19,     0), S(    3,     0), S(  -13,     3), S(  -12,     8),
        S(  -14,    -2), S(   -1,    -2), S(  -10,     8), S(   -9,    -2),
        S(  -13,    -3), S(  -13,     0), S(   -9,    -6), S(    9,    -3),
        S(   -6,     7), S(   -3,     5), S(    2,    -4), S(   10,   -11),
        S(   18,    37), S(   16,    47), S(   37,    37), S(   50,     2),
        S(   44,    32), S(  -15,    79), S(   66,    48), S(   84,    35),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // knight placement
    .knight_square = {
        S(   -9,   -38), S(  -16,   -11), S(   -8,     0), S(    4,    -4),
        S(   -9,    18), S(    2,   -18), S(   -4,    -6), S(   -3,     7),
        S(  -12,     1), S(    4,    -1), S(    5,    21), S(    1,    34),
        S(    7,     6), S(   18,    13), S(   11,    26), S(   17,    31),
        S(   26,   -10), S(    5,    28), S(   13,    43), S(   27,    32),
        S(  -12,    15), S(   21,     3), S(   17,    33), S(   52,    25),
        S(  -28,    -5), S(  -29,     1), S(   23,     0), S(    0,    35),
        S(  -65,  -140), S( -181,    28), S( -135,    25), S(    9,     4),
    },
    // bishop placement
    .bishop_square = {
        S(   25,    12), S(   10,    12), S(  -12,     8), S(    3,    19),
        S(   26,    13), S(    9,    11), S(    7,    20), S(    1,    22),
        S(   -3,    -7), S(   20,    31), S(    6,    53), S(    1,    44),
        S(    3,    16), S(  -11,    25), S(   10,    44), S(    9,    53),
        S(  -11,    32), S(    3,    41), S(   11,    36), S(   22,    47),
        S(  -22,    42), S(   14,    30), S(    9,    49), S(   23,    23),
        S(  -39,    29), S(  -21,    49), S(   -7,    38), S(   21,    38),
        S(  -65,    37), S( -110,    72), S(  -47,    54), S(  -74,    57),
    },
    // rook placement
    .rook_square = {
        S(   -9,    19), S(  -10,    24), S(    4,    21), S(   11,    18),
        S(  -30,    27), S(  -11,    20), S(   -9,    27), S(    4,    30),
        S(  -28,    45), S(  -18,    56), S(  -18,    51), S(  -11,    43),
        S(  -16,    47), S(  -23,    57), S(  -17,    55), S(  -31,    69),
        S(   -8,    64), S(   18,    42), S(    6,    56), S(    4,    61),
        S(   -4,    69), S(   32,    53), S(   30,    47), S(   41,    45),
        S(    6,    52), S(    8,    50), S(   36,    40), S(   60,    22),
        S(   28,    65), S(   -3,    76), S(  -42,    93), S(   34,    61),
    },
    // queen placement
    .queen_square = {
        S(    7,   -25), S(   27,   -71), S(    5,   -65), S(   19,   -56),
        S(   15,   -49), S(   13,   -31), S(   30,   -53), S(   22,   -14),
        S(   24,    -6), S(   26,    -9), S(   18,    20), S(   25,    11),
        S(   20,     0), S(   10,    37), S(   14,    68), S(   16,    79),
        S(   21,    13), S(   11,    73), S(   28,    35), S(   22,    91),
        S(    9,    46), S(   26,    36), S(   21,    98), S(   43,    73),
        S(   -8,    85), S(   10,    30), S(   26,    67), S(   30,    81),
        S(   -4,     4), S(   21,    13), S(  108,   -10), S(   23,    41),
    },
    // king placement
    .king_square = {
        S(   19,   -53), S(   21,   -27), S(    2,   -17), S(    3,   -23),
        S(   -8,   -19), S(   10,   -11), S(  -18,     0), S(  -15,    -6),
        S(   26,   -32), S(    6,     5), S(  -13,     4), S(   -5,     9),
        S(  -12,   -20), S(  -15,    15), S(  -13,    21), S(  -88,    38),
        S(   19,   -34), S(  -98,    32), S( -121,    54), S( -156,    58),
        S(  -57,   -44), S( -104,    48), S( -111,    53), S( -168,    68),
        S(   20,   -44), S(    7,    32), S(  -94,    48), S(   19,    15),
        S(  -45,  -107), S(  -63,     2), S(  160,   -36), S(  -16,    10),
    },
    // squares a knight reaches, 0..8
    .knight_mobility = {S(  -24,  -101), S(  -15,   -18), S(   -6,    13), S(   -4,    24), S(    3,    28), S(    7,    32), S(   11,    30), S(   20,    22), S(   25,    10)},
    // squares a bishop reaches, 0..13
    .bishop_mobility = {
        S(  -26,   -27), S(  -11,    -7), S(   -1,    19), S(    1,    35), S(    8,    42), S(   11,    48), S(   15,    54),
        S(   15,    56), S(   18,    57), S(   19,    56), S(   27,    49), S(   32,    60), S(   30,    47), S(   47,    40),
    },
    // squares a rook reaches, 0..14
    .rook_mobility = {
        S(  -80,   -16), S(  -15,   -11), S(   -6,    19), S(   -6,    33), S(   -3,    36), S(   -3,    49), S(    2,    51), S(    7,    54),
        S(    9,    57), S(    9,    63), S(   17,    59), S(    9,    72), S(   20,    74), S(   23,    70), S(    6,    73),
    },
    // squares a queen reaches, 0..27
    .queen_mobility = {
        S(   -2,    -1), S(    2,   -76), S(    5,   -71), S(   10,   -44), S(    9,   -10), S(   11,    47), S(   13,    60),
        S(   16,    58), S(   18,    69), S(   21,    81), S(   22,    91), S(   24,    87), S(   25,    85), S(   26,    90),
        S(   20,   102), S(   30,    87), S(   30,    84), S(   25,    82), S(   25,    79), S(   40,    55), S(   66,    36),
        S(  133,   -59), S(  119,   -40), S(  291,  -166), S(  166,  -211), S(   79,  -275), S(  -13,  -180), S( -175,  -331),
    },
    // a passed pawn by its rank
    .passed_pawn = {S(    0,     0), S(   12,    19), S(   30,    13), S(   68,    20), S(   42,    57), S(   48,    34), S(   48,    49), S(    0,     0)},
    // a passed pawn whose path is empty, by rank
    .passed_free = {S(    0,     0), S(  -13,    10), S(  -14,    16), S(  -11,    20), S(    9,    16), S(   25,    41), S(   91,   117), S(    0,     0)},
    // a passed pawn whose path the opponent does not attack, by rank
    .passed_safe = {S(    0,     0), S(  -54,    17), S(  -60,    18), S(  -53,    19), S(   -3,    33), S(   11,    40), S(   65,    42), S(    0,     0)},
    // per square of the own king's distance to the stop square, by rank
    .passed_own_king = {S(    0,     0), S(    3,    -4), S(    6,    -5), S(   -3,    -7), S(   -2,   -14), S(    2,   -15), S(    2,   -13), S(    0,     0)},
    // per square of the other king's distance to it, by rank
    .passed_their_king = {S(    0,     0), S(    0,     3), S(   -5,     4), S(  -12,    15), S(   -5,    22), S(  -13,    35), S(   -7,    28), S(    0,     0)},
    // a passed pawn the other king cannot catch, against pawns alone
    .unstoppable = {S( -127,   154)},
    // a pawn with no pawns of its side on the next files
    .isolated = {S(  -10,   -12)},
    // a pawn with another of its side ahead on its file
    .doubled = {S(  -15,   -25)},
    // a pawn behind its neighbours whose stop square a pawn attacks
    .backward = {S(   -2,   -16)},
    // a pawn beside or defended by another, by rank
    .connected = {S(    0,     0), S(    3,    -5), S(    5,     3), S(    8,    10), S(   15,    20), S(   27,    41), S(  194,    98), S(    0,     0)},
    // a knight, bishop, rook, queen attacking the king's zone
    .king_attackers = {S(    3,     2), S(    4,    18), S(    3,    17), S(  -24,    34)},
    // per attack of those on the zone (with two attackers or more)
    .king_zone_attacks = {S(   11,    -8), S(    7,   -15), S(   12,    -7), S(   23,    10)},
    // a safe check a knight, bishop, rook or queen can give
    .safe_check = {S(   44,    -8), S(    2,    20), S(   58,    -8), S(   13,    59)},
    // own pawn in front of the king on its file or the next, by rank (0 none)
    .shelter = {S(  -24,    11), S(   20,   -13), S(   15,   -18), S(    6,   -13), S(   -1,   -10), S(   -9,     6), S(   -6,    17), S(    0,     0)},
    // the other side's pawn on those files, by its rank from the king's side
    .storm = {S(   -8,     0), S(  -24,    58), S(  -21,     2), S(   -8,    -1), S(    1,    -6), S(    8,   -11), S(    4,   -10), S(    0,     0)},
    // the king's file or a next one without own pawns: half-open, open
    .king_open_file = {S(   16,   -11), S(   16,   -36)},
    // two bishops
    .bishop_pair = {S(   15,    43)},
    // a rook on a half-open, an open file
    .rook_file = {S(   27,     1), S(   45,   -11)},
    // a rook on the seventh rank
    .rook_seventh = {S(  -14,    38)},
    // a knight, a bishop on a defended square no pawn can drive it from
    .outpost = {S(   22,     6), S(   24,     0)},
    // a knight or bishop right behind a pawn
    .minor_behind_pawn = {S(    4,    18)},
    // a knight, bishop, rook, queen (index 1..4) a pawn attacks
    .threat_by_pawn = {S(    0,     0), S(   43,    35), S(   48,    42), S(   49,    26), S(   41,     9)},
    // a pawn .. queen attacked at least by a knight or bishop
    .threat_by_minor = {S(   15,    34), S(   18,    -4), S(   17,   -11), S(   44,    13), S(   37,    57)},
    // a pawn .. queen attacked at least by a rook
    .threat_by_rook = {S(   17,    41), S(   35,    24), S(   18,    20), S(    9,     6), S(   51,    68)},
    // a piece attacked and not defended
    .hanging = {S(    8,    18)},
    // the side to move
    .tempo = {S(   12,     2)},
};
// clang-format on

}  // namespace strong
