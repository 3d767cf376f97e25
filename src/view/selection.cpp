#include "view/selection.h"

#include "session.h"

namespace vorn {

int select_records(Session&) {
  return 0;
}
int search_records(Session&, uint8_t*) {
  return 0;
}
int deliver_record(Session&, int, uint8_t*, int) {
  return 0;
}
int end_search(Session&, int) {
  return 1;
}
uint8_t* search_values(Session&) {
  return nullptr;
}
void set_criterion(Session&, int, int) {}

}  // namespace vorn
