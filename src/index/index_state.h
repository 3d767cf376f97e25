// The index state of the session: what the index layer keeps between calls.
#pragma once

namespace vorn {

struct IndexState {};

}  // namespace vorn
