// The strong evaluation's weights, S(middlegame, endgame) in centipawns, a block a term
// in the order of eval/strong_weights.h.  Written by kestran-tune (see the README).
// Fitted to 7284402 positions, 400 epochs, lambda 0.700000.
#include "eval/strong_weights.h"

namespace strong {

// clang-format off
const Weights weights = {
    // pawn, knight, bishop, rook, queen
    .material = {S(   90,   133), S(  336,   421), S(  368,   407), S(  508,   691), S( 1272,  1116)},
    // pawn placement
    .pawn_square = {
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
        S(  -23,     6), S(    3,     5), S(  -11,    10), S(  -13,    15),
        S(  -15,    -2), S(   -2,    -4), S(   -9,     4), S(   -5,    -3),
        S(  -18,     6), S(  -12,     5), S(   -2,    -6), S(   13,    -7),
        S(   -8,    12), S(   -3,     7), S(    5,    -2), S(   13,   -12),
        S(    6,    37), S(    0,    45), S(   19,    40), S(   24,    16),
        S(   97,    -6), S(   30,    53), S(   90,    33), S(  126,    17),
        S(    0,     0), S(    0,     0), S(    0,     0), S(    0,     0),
    },
    // knight placement
    .knight_square = {
        S(   -3,   -26), S(   -8,   -12), S(   -7,    -1), S(    7,     8),
        S(  -10,    18), S(   12,    -5), S(    3,    -4), S(    6,    15),
        S(   -7,     4), S(   13,     5), S(   12,    21), S(   17,    33),
        S(   12,    18), S(   20,    18), S(   24,    31), S(   26,    37),
        S(   27,     7), S(   14,    28), S(   25,    45), S(   32,    39),
        S(    9,    13), S(   34,     3), S(   27,    31), S(   62,    27),
        S(  -10,     2), S(  -22,    21), S(   20,     4), S(   12,    33),
        S( -116,   -88), S( -157,    40), S( -122,    27), S(   -8,     8),
    },
    // bishop placement
    .bishop_square = {
        S(   12,    20), S(   12,     8), S(    0,    18), S(   15,    16),
        S(   23,    20), S(   22,     7), S(   21,    15), S(   12,    22),
        S(   10,    15), S(   33,    28), S(   19,    47), S(   13,    45),
        S(   17,    22), S(    4,    26), S(   19,    51), S(   25,    55),
        S(    7,    24), S(   20,    40), S(   20,    40), S(   28,    56),
        S(   -7,    35), S(   28,    33), S(   10,    54), S(   22,    39),
        S(  -17,    22), S(  -17,    54), S(  -10,    52), S(   -3,    50),
        S(  -47,    52), S(  -99,    73), S(  -61,    57), S(  -77,    57),
    },
    // rook placement
    .rook_square = {
        S(  -10,    25), S(   -8,    27), S(    5,    28), S(   15,    20),
        S(  -33,    38), S(   -9,    26), S(   -9,    37), S(    3,    34),
        S(  -32,    54), S(  -17,    57), S(  -18,    53), S(  -16,    51),
        S(  -18,    63), S(  -25,    70), S(  -12,    67), S(  -23,    72),
        S(   -6,    74), S(    4,    70), S(    6,    73), S(    8,    70),
        S(   -1,    81), S(   29,    67), S(   38,    62), S(   43,    57),
        S(   54,    45), S(   54,    43), S(   77,    38), S(  104,    22),
        S(   35,    76), S(   -1,    81), S(   -6,    91), S(   29,    74),
    },
    // queen placement
    .queen_square = {
        S(   22,   -30), S(   35,   -68), S(   26,   -83), S(   34,   -59),
        S(   30,   -21), S(   32,   -28), S(   45,   -50), S(   37,   -23),
        S(   30,    19), S(   40,     8), S(   29,    43), S(   32,    31),
        S(   29,    14), S(   19,    64), S(   26,    85), S(   20,   111),
        S(   30,    43), S(   24,    83), S(   26,    94), S(   19,   130),
        S(   21,    49), S(   34,    66), S(   26,   111), S(   54,    92),
        S(   24,    30), S(   19,    49), S(   29,    88), S(   39,   100),
        S(   13,    27), S(   34,    29), S(   90,     1), S(   15,    75),
    },
    // king placement
    .king_square = {
        S(   19,   -60), S(   25,   -32), S(   -9,   -12), S(   -3,   -24),
        S(   -1,   -28), S(    6,    -7), S(  -23,     4), S(  -34,     7),
        S(   15,   -36), S(   19,    -1), S(  -14,     9), S(   -4,    13),
        S(  -33,   -27), S(   12,     2), S(  -11,    19), S(  -79,    38),
        S(  -24,   -27), S(  -29,    24), S( -105,    53), S( -101,    48),
        S(  -64,   -37), S(  -85,    55), S(  -77,    55), S( -199,    72),
        S(    7,   -64), S(  -20,    47), S(  -72,    50), S(  -47,    36),
        S(  -84,  -146), S(   41,     5), S(  145,   -19), S(  105,   -15),
    },
    // squares a knight reaches, 0..8
    .knight_mobility = {S(  -18,   -99), S(   -7,   -21), S(    3,    13), S(    8,    26), S(   16,    32), S(   19,    42), S(   24,    43), S(   30,    35), S(   37,    21)},
    // squares a bishop reaches, 0..13
    .bishop_mobility = {
        S(  -17,   -46), S(   -4,   -13), S(    7,    21), S(   11,    43), S(   17,    53), S(   22,    59), S(   24,    66),
        S(   24,    68), S(   25,    69), S(   25,    68), S(   31,    64), S(   35,    62), S(   19,    58), S(   44,    43),
    },
    // squares a rook reaches, 0..14
    .rook_mobility = {
        S(  -81,   -52), S(  -15,   -11), S(   -4,    21), S(   -5,    38), S(    0,    46), S(    1,    59), S(    6,    63), S(   13,    64),
        S(   15,    71), S(   15,    77), S(   22,    76), S(   22,    85), S(   27,    90), S(   32,    82), S(   36,    77),
    },
    // squares a queen reaches, 0..27
    .queen_mobility = {
        S( -138,   -21), S(    7,   -37), S(    9,   -28), S(   14,   -16), S(   17,     6), S(   16,    64), S(   20,    88),
        S(   23,    88), S(   26,   108), S(   30,   111), S(   32,   118), S(   33,   118), S(   37,   124), S(   37,   132),
        S(   34,   133), S(   38,   128), S(   38,   123), S(   36,   116), S(   43,   104), S(   61,    68), S(   83,    39),
        S(  154,   -69), S(  182,   -65), S(  343,  -226), S(  265,  -256), S(  224,  -324), S(   56,  -197), S( -159,  -404),
    },
    // a passed pawn by its rank
    .passed_pawn = {S(    0,     0), S(   16,    11), S(   15,    10), S(   30,    36), S(   57,    50), S(   90,    13), S(  129,    10), S(    0,     0)},
    // a passed pawn whose path is empty, by rank
    .passed_free = {S(    0,     0), S(  -11,    16), S(  -10,    12), S(   -7,    19), S(    8,    26), S(   32,    50), S(  107,   142), S(    0,     0)},
    // a passed pawn whose path the opponent does not attack, by rank
    .passed_safe = {S(    0,     0), S(  -75,    27), S(  -50,    20), S(  -70,    27), S(  -29,    39), S(    0,    53), S(   31,    78), S(    0,     0)},
    // per square of the own king's distance to the stop square, by rank
    .passed_own_king = {S(    0,     0), S(   -2,     1), S(    1,    -3), S(    2,   -11), S(   -3,   -17), S(   -6,   -15), S(  -11,   -14), S(    0,     0)},
    // per square of the other king's distance to it, by rank
    .passed_their_king = {S(    0,     0), S(    1,     0), S(   -3,     6), S(  -11,    17), S(  -11,    31), S(   -8,    45), S(  -13,    43), S(    0,     0)},
    // a passed pawn the other king cannot catch, against pawns alone
    .unstoppable = {S( -205,   167)},
    // a pawn with no pawns of its side on the next files
    .isolated = {S(   -9,   -13)},
    // a pawn with another of its side ahead on its file
    .doubled = {S(  -13,   -20)},
    // a pawn behind its neighbours whose stop square a pawn attacks
    .backward = {S(   -1,   -19)},
    // a pawn beside or defended by another, by rank
    .connected = {S(    0,     0), S(    5,    -4), S(   10,     6), S(    9,    14), S(   16,    25), S(   38,    52), S(  261,    78), S(    0,     0)},
    // a knight, bishop, rook, queen attacking the king's zone
    .king_attackers = {S(    3,   -10), S(    7,    26), S(    5,    33), S(  -18,    22)},
    // per attack of those on the zone (with two attackers or more)
    .king_zone_attacks = {S(    5,    -7), S(    0,   -25), S(   -1,   -14), S(    9,     4)},
    // a safe check a knight, bishop, rook or queen can give
    .safe_check = {S(   42,   -10), S(    3,    17), S(   48,    -4), S(    9,    64)},
    // own pawn in front of the king on its file or the next, by rank (0 none)
    .shelter = {S(  -32,    15), S(   21,   -19), S(   14,   -17), S(    8,   -17), S(    3,   -12), S(   -4,     1), S(    3,    21), S(    0,     0)},
    // the other side's pawn on those files, by its rank from the king's side
    .storm = {S(   -8,     2), S(   25,    55), S(  -35,     3), S(   -7,    -3), S(    3,    -6), S(    8,   -14), S(    2,   -10), S(    0,     0)},
    // the king's file or a next one without own pawns: half-open, open
    .king_open_file = {S(   21,   -12), S(   21,   -42)},
    // attack units (the value is their square / 1024): always; N B R Q in the zone; their zone attacks; their safe check squares; zone squares only the king guards; no queen
    .king_danger = {
        S(  -73,   191), S(   68,   145), S(   48,    41), S(   82,    15), S(   50,    15),
        S(   16,   -41), S(   24,    36), S(   14,    23), S(   43,   -10), S(   69,     4),
        S(   35,    37), S(  120,   -69), S(   49,   -23), S(   39,     1), S( -142,  -224),
    },
    // the king's distance to its nearest own pawn (0 with none)
    .king_pawn_distance = {S(  -36,    63), S(    6,   -16), S(    2,   -18), S(  -14,   -32), S(   13,   -55), S(   33,   -70), S(   36,   -70), S(   50,   -68)},
    // two bishops
    .bishop_pair = {S(   18,    60)},
    // per own pawn on the squares of a bishop's colour, for each bishop
    .bishop_pawns = {S(   -3,    -4)},
    // a rook on a half-open, an open file
    .rook_file = {S(   23,     2), S(   47,   -13)},
    // a rook on the seventh rank
    .rook_seventh = {S(  -51,    52)},
    // a knight, a bishop on a defended square no pawn can drive it from
    .outpost = {S(   26,    12), S(   33,     6)},
    // a knight or bishop right behind a pawn
    .minor_behind_pawn = {S(    3,    21)},
    // a knight, bishop, rook, queen (index 1..4) a pawn attacks
    .threat_by_pawn = {S(    0,     0), S(   47,    43), S(   48,    49), S(   58,    30), S(   41,    -5)},
    // a pawn .. queen attacked at least by a knight or bishop
    .threat_by_minor = {S(   15,    36), S(   19,    -2), S(   18,    -9), S(   52,    19), S(   39,    75)},
    // a pawn .. queen attacked at least by a rook
    .threat_by_rook = {S(   15,    44), S(   30,    26), S(   23,    17), S(   -9,    21), S(   59,    70)},
    // a piece attacked and not defended
    .hanging = {S(   11,    21)},
    // the side to move
    .tempo = {S(   13,     3)},
};
// clang-format on

}  // namespace strong
