// Start-up and the main menu with its status lines, and the depth and time-control dialogues.
#pragma once

void main_menu();
void change_max_depth(int side);
void change_time_control(int side);
