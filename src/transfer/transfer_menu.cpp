#include "transfer/transfer_menu.h"

#include "session.h"

namespace vorn {

int transfer_menu(Session&, int) {
  return 0;
}

}  // namespace vorn
