// The Transfer task: its menu dispatch.
#pragma once

namespace vorn {

struct Session;

// Runs one Transfer choice ('1' Out, '2' Add, '3' Data Merge, '4' Break Chars). 1 or 0.
int transfer_menu(Session& s, int choice);

}  // namespace vorn
