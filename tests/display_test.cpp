// The board drawing, compared character for character.
#include "console/display.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "board/board.h"
#include "board/squares.h"
#include "tests/support/test_support.h"

namespace {

using test_support::empty_board;
using test_support::output_of;

// Runs print_board with standard output captured.
std::string drawing_of(const Board& board) {
  return output_of(std::cout, [&] { print_board(board); });
}

TEST(PrintBoard, InitialPositionIsDrawnExactly) {
  Board board;
  set_initial_position(board);
  const std::string expected =
      "\n"
      "    8| r n b q k b n r \n"
      "    7| p p p p p p p p \n"
      "    6| - - - - - - - - \n"
      "    5| - - - - - - - - \n"
      "    4| - - - - - - - - \n"
      "    3| - - - - - - - - \n"
      "    2| P P P P P P P P \n"
      "    1| R N B Q K B N R \n"
      "       ---------------\n"
      "       A B C D E F G H\n"
      "\n";
  EXPECT_EQ(drawing_of(board), expected);
}

// Rank 8 is the top row and file a the leftmost column: kings on a1 and h8, a black queen on c7.
TEST(PrintBoard, RanksRunDownwardsAndFilesFromA) {
  Board board = empty_board();
  board.squares[A1] = WHITE_KING;
  board.squares[H8] = BLACK_KING;
  board.squares[make_square(3, 7)] = BLACK_QUEEN;
  const std::string expected =
      "\n"
      "    8| - - - - - - - k \n"
      "    7| - - q - - - - - \n"
      "    6| - - - - - - - - \n"
      "    5| - - - - - - - - \n"
      "    4| - - - - - - - - \n"
      "    3| - - - - - - - - \n"
      "    2| - - - - - - - - \n"
      "    1| K - - - - - - - \n"
      "       ---------------\n"
      "       A B C D E F G H\n"
      "\n";
  EXPECT_EQ(drawing_of(board), expected);
}

// A value that is no piece code is reported where it stands, and its row keeps all eight cells.
TEST(PrintBoard, BadCellIsReportedAndTheRowStaysComplete) {
  Board board = empty_board();
  board.squares[make_square(2, 5)] = 3;       // b5: not a piece code
  board.squares[make_square(4, 5)] = BORDER;  // d5: the border marker drawn as "O"
  std::string drawing = drawing_of(board);
  EXPECT_NE(drawing.find("\n    5| - Bad thing on the board.\n? - O - - - - "), std::string::npos)
      << drawing;
  EXPECT_EQ(drawing.find("Bad thing"), drawing.rfind("Bad thing"));  // reported once
}

TEST(FileLetter, FilesOneToEightAreCapitalLetters) {
  std::string letters;
  for (int file = 1; file <= 8; ++file) letters += file_letter(file);
  EXPECT_EQ(letters, "ABCDEFGH");
}

}  // namespace
