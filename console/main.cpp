// The program: the global objects are built before main (console/globals.cpp); main puts the
// starting position and default settings in place and runs the main menu until Quit.
#include "game/settings.h"
#include "console/menus.h"

int main() {
  reset_game();
  main_menu();
  return 0;
}
