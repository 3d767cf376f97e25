// The form on the screen: the page shown or designed, the field on the status line, and the
// designer's cursor.
#pragma once

namespace vorn {

struct FormState {
  int current_page = 0;
  int current_field = 0;
};

}  // namespace vorn
