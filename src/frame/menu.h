// The main menu: a bar of items across row 3 with a pull-down of sub-items, their descriptions
// on the bottom line, and the help viewer.
#pragma once

#include <array>
#include <string>

namespace vorn {

struct Session;

struct MenuState {
  std::array<std::string, 8> item_names{};
  std::array<int, 9> item_columns{};
  int menu_item = -1;  // -1: nothing remembered yet
  int menu_sub_item = 1;
  int menu_item_count = 3;
  std::string menu_message;
  bool menu_drawn = false;
  int shown_item = -1;  // the item highlighted, with its submenu, when the menu last returned
  std::array<std::string, 7> sub_items{};  // entry 0: the item's own name
};

// Build the bar table (names and columns). Done once at start-up.
void build_menu_bar(Session& s);

// Run the menu; returns '1'-'6', '0', 'Q', '?' or 4 (Ctrl-D on Select).
int main_menu(Session& s, bool submenu_kept);

int fill_sub_items(Session& s, int item);
void draw_sub_menu(Session& s, int item, int count);
void erase_sub_menu(Session& s, int item, int count);
void show_description(Session& s, int sub_item);
void show_help(Session& s);

}  // namespace vorn
