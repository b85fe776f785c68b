// Start-up and the main menu with its status lines, and the depth and time-control dialogues.
#pragma once
#include "game/program.h"

void main_menu(Program& program);
void change_max_depth(Settings& settings, int side);
void change_time_control(Settings& settings, int side);
