// The strong evaluation's weights, S(middlegame, endgame) in centipawns, a block a term
// in the order of eval/strong_weights.h.  Written by kestran-tune (see the README).
// Fitted to 9692643 positions, 400 epochs, lambda 0.700000.
#include "eval/strong_weights.h"

namespace strong {

// clang-format off
const Weights weights = {
    // pawn, knight, bishop, rook, queen
    .material = {S(   95,   139), S(  357,   437), S(  390,   425), S(  537,   721), S( 1368,  1145)},
    // pawn placement
    .pawn_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(  -23,     9), S(    5,     9), S(  -11,    15), S(  -14,    22),
        S(  -12,     0), S(    1,    -2), S(   -8,     6), S(   -4,     2),
        S(  -16,     9), S(  -13,     8), S(   -2,    -3), S(   12,    -5),
        S(   -7,    16), S(   -2,    10), S(    2,    -1), S(   12,   -10),
        S(   11,    39), S(   -2,    50), S(   19,    39), S(   19,    21),
        S(  126,   -17), S(   45,    53), S(  109,    30), S(  138,    22),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // knight placement
    .knight_square = {
        S(    0,   -29), S(   -7,    -5), S(   -5,     5), S(   12,     9),
        S(   -6,    20), S(   14,    -1), S(    8,     0), S(   10,    20),
        S(   -5,    11), S(   19,     9), S(   17,    25), S(   23,    38),
        S(   21,    25), S(   32,    26), S(   38,    39), S(   37,    45),
        S(   35,    12), S(   25,    33), S(   36,    50), S(   42,    44),
        S(   10,    17), S(   33,     7), S(   29,    36), S(   70,    30),
        S(  -18,    11), S(  -29,    31), S(   24,    10), S(   14,    33),
        S( -128,   -79), S( -136,    40), S( -117,    33), S(  -35,    21),
    },
    // bishop placement
    .bishop_square = {
        S(   14,    27), S(   15,    17), S(    2,    23), S(   20,    19),
        S(   25,    26), S(   26,    12), S(   26,    20), S(   15,    28),
        S(   15,    21), S(   38,    33), S(   23,    55), S(   17,    52),
        S(   27,    25), S(   16,    32), S(   29,    60), S(   36,    61),
        S(   10,    29), S(   32,    46), S(   29,    46), S(   38,    66),
        S(   -3,    43), S(   25,    40), S(   19,    62), S(   28,    49),
        S(  -23,    31), S(  -16,    65), S(   -8,    61), S(   -1,    59),
        S(  -48,    61), S( -108,    85), S(  -57,    58), S(  -78,    65),
    },
    // rook placement
    .rook_square = {
        S(   -7,    33), S(   -5,    37), S(    6,    39), S(   18,    29),
        S(  -32,    47), S(   -6,    35), S(   -9,    48), S(    5,    41),
        S(  -32,    65), S(  -14,    68), S(  -19,    68), S(  -13,    62),
        S(  -15,    77), S(  -14,    85), S(   -9,    83), S(  -17,    85),
        S(   -4,    89), S(   12,    83), S(   11,    88), S(   13,    85),
        S(   -2,    96), S(   42,    76), S(   39,    77), S(   48,    71),
        S(   75,    53), S(   79,    50), S(   99,    46), S(  130,    30),
        S(   33,    91), S(    9,    91), S(    1,   103), S(   35,    87),
    },
    // queen placement
    .queen_square = {
        S(   30,   -25), S(   41,   -58), S(   33,   -81), S(   41,   -53),
        S(   28,     5), S(   38,   -19), S(   53,   -52), S(   44,   -18),
        S(   35,    36), S(   48,    16), S(   35,    49), S(   39,    38),
        S(   37,    32), S(   31,    77), S(   35,    97), S(   31,   126),
        S(   43,    46), S(   38,    91), S(   40,   104), S(   29,   141),
        S(   28,    54), S(   39,    80), S(   36,   114), S(   60,   106),
        S(   31,    44), S(   22,    69), S(   39,   103), S(   45,   115),
        S(   20,    41), S(   31,    55), S(   95,    13), S(   38,    67),
    },
    // king placement
    .king_square = {
        S(   18,   -69), S(   27,   -36), S(  -11,   -14), S(   -6,   -27),
        S(   11,   -36), S(    3,    -5), S(  -27,     6), S(  -37,     9),
        S(   15,   -40), S(   21,    -1), S(  -16,    12), S(   -4,    16),
        S(  -21,   -34), S(    8,     6), S(  -10,    23), S(  -85,    45),
        S(  -24,   -28), S(  -30,    28), S( -104,    57), S( -112,    54),
        S(  -57,   -40), S(  -91,    59), S(  -90,    60), S( -202,    78),
        S(  -55,   -67), S(  -14,    50), S(  -33,    52), S(  -44,    46),
        S( -118,  -160), S(  103,     0), S(  144,    -3), S(  169,   -14),
    },
    // squares a knight reaches, 0..8
    .knight_mobility = {S(  -16,   -97), S(   -3,   -18), S(    8,    18), S(   14,    33), S(   21,    39), S(   25,    52), S(   29,    53), S(   34,    45), S(   42,    30)},
    // squares a bishop reaches, 0..13
    .bishop_mobility = {
        S(  -13,   -44), S(    0,    -5), S(   11,    28), S(   15,    52), S(   22,    63), S(   28,    69), S(   30,    74),
        S(   30,    78), S(   29,    80), S(   31,    76), S(   34,    73), S(   43,    70), S(   32,    65), S(   59,    51),
    },
    // squares a rook reaches, 0..14
    .rook_mobility = {
        S(  -94,   -41), S(  -13,    -7), S(   -1,    32), S(   -2,    49), S(    3,    60), S(    5,    72), S(   10,    77), S(   16,    80),
        S(   19,    87), S(   19,    93), S(   26,    93), S(   27,   102), S(   34,   106), S(   38,    97), S(   55,    87),
    },
    // squares a queen reaches, 0..27
    .queen_mobility = {
        S( -193,   -30), S(    9,   -29), S(   11,   -19), S(   17,    -5), S(   20,    21), S(   19,    82), S(   25,   105),
        S(   27,   106), S(   30,   126), S(   34,   133), S(   37,   140), S(   39,   137), S(   42,   145), S(   44,   151),
        S(   41,   152), S(   44,   150), S(   43,   145), S(   42,   139), S(   48,   125), S(   62,    94), S(   82,    68),
        S(  179,   -77), S(  183,   -51), S(  383,  -256), S(  322,  -275), S(  327,  -369), S(  104,  -212), S( -140,  -435),
    },
    // a passed pawn by its rank
    .passed_pawn = {S(    0,     0), S(    3,    16), S(    9,    11), S(   11,    41), S(   61,    54), S(  112,    15), S(  165,     5), S(    0,     0)},
    // a passed pawn whose path is empty, by rank
    .passed_free = {S(    0,     0), S(   -8,    13), S(  -12,    14), S(   -9,    21), S(    6,    30), S(   35,    55), S(  114,   155), S(    0,     0)},
    // a passed pawn whose path the opponent does not attack, by rank
    .passed_safe = {S(    0,     0), S(  -78,    29), S(  -55,    22), S(  -69,    30), S(  -31,    44), S(   -9,    62), S(   23,    89), S(    0,     0)},
    // per square of the own king's distance to the stop square, by rank
    .passed_own_king = {S(    0,     0), S(   -3,     2), S(    0,    -4), S(    5,   -13), S(   -5,   -18), S(   -9,   -17), S(  -16,   -16), S(    0,     0)},
    // per square of the other king's distance to it, by rank
    .passed_their_king = {S(    0,     0), S(    3,    -1), S(   -2,     7), S(  -10,    19), S(  -10,    32), S(   -9,    49), S(  -17,    52), S(    0,     0)},
    // a passed pawn the other king cannot catch, against pawns alone
    .unstoppable = {S( -271,   173)},
    // a pawn with no pawns of its side on the next files
    .isolated = {S(   -9,   -15)},
    // a pawn with another of its side ahead on its file
    .doubled = {S(  -14,   -20)},
    // a pawn behind its neighbours whose stop square a pawn attacks
    .backward = {S(   -2,   -22)},
    // a pawn beside or defended by another, by rank
    .connected = {S(    0,     0), S(    5,    -5), S(    9,     6), S(   10,    16), S(   17,    29), S(   40,    61), S(  254,    86), S(    0,     0)},
    // a knight, bishop, rook, queen attacking the king's zone
    .king_attackers = {S(   -2,    -1), S(    0,    29), S(   -5,    44), S(  -19,    37)},
    // per attack of those on the zone (with two attackers or more)
    .king_zone_attacks = {S(    7,   -12), S(    3,   -25), S(    0,   -15), S(    7,     2)},
    // a safe check a knight, bishop, rook or queen can give
    .safe_check = {S(   44,   -13), S(    2,     9), S(   51,    -7), S(    9,    67)},
    // own pawn in front of the king on its file or the next, by rank (0 none)
    .shelter = {S(  -34,    18), S(   23,   -20), S(   14,   -17), S(    9,   -18), S(    3,   -13), S(   -5,     1), S(   -8,    22), S(    0,     0)},
    // the other side's pawn on those files, by its rank from the king's side
    .storm = {S(   -9,     2), S(   43,    50), S(  -42,    10), S(   -9,    -3), S(    3,    -7), S(    9,   -15), S(    2,   -11), S(    0,     0)},
    // the king's file or a next one without own pawns: half-open, open
    .king_open_file = {S(   22,   -22), S(   21,   -52)},
    // attack units (the value is their square / 1024): always; N B R Q in the zone; their zone attacks; their safe check squares; zone squares guarded once at most; no queen; files by the king without its pawns
    .king_danger = {
        S(  -75,   310), S(   93,    79), S(   90,     8), S(  117,   -49),
        S(   54,   -19), S(    7,   -17), S(    5,    30), S(    7,    22),
        S(   35,     6), S(   61,    16), S(   30,    66), S(   84,     2),
        S(   42,    -8), S(   37,     6), S( -188,  -190), S(   34,   -51),
    },
    // the king's distance to its nearest own pawn (0 with none)
    .king_pawn_distance = {S(  -40,    84), S(    8,   -22), S(    4,   -21), S(  -13,   -36), S(   11,   -60), S(   36,   -77), S(   44,   -75), S(   29,   -68)},
    // two bishops
    .bishop_pair = {S(   22,    64)},
    // per own pawn on the squares of a bishop's colour, for each bishop
    .bishop_pawns = {S(   -4,    -5)},
    // a rook on a half-open, an open file
    .rook_file = {S(   23,     3), S(   50,   -14)},
    // a rook on the seventh rank
    .rook_seventh = {S(  -71,    59)},
    // a knight, a bishop on a defended square no pawn can drive it from
    .outpost = {S(   21,    10), S(   30,     6)},
    // a knight or bishop right behind a pawn
    .minor_behind_pawn = {S(    3,    21)},
    // a knight, bishop, rook, queen (index 1..4) a pawn attacks
    .threat_by_pawn = {S(    0,     0), S(   53,    51), S(   53,    55), S(   66,    29), S(   48,    -3)},
    // a piece a pawn would attack after a safe step or double step
    .threat_by_push = {S(   14,    16)},
    // a pawn .. queen attacked at least by a knight or bishop
    .threat_by_minor = {S(   17,    39), S(   17,     0), S(   19,   -11), S(   56,    21), S(   41,    76)},
    // a pawn .. queen attacked at least by a rook
    .threat_by_rook = {S(   17,    46), S(   35,    26), S(   24,    18), S(   -9,    22), S(   66,    73)},
    // a piece attacked and not defended
    .hanging = {S(   12,    23)},
    // the side to move
    .tempo = {S(   13,     3)},
};
// clang-format on

}  // namespace strong
