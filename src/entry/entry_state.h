// Record entry's state: adding flag, the field jump and the editor's modes.
#pragma once

namespace vorn {

struct EntryState {};

}  // namespace vorn
