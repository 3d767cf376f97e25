// The form designer's state: what creating a file and editing its pages keep between calls.
#pragma once

namespace vorn {

struct DesignState {};

}  // namespace vorn
