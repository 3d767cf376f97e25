// The CREATE INDEX dialogue: the index name, the records it must take (which fix the entries
// per block), the field and the key length; then the empty index file and the build. For a
// newly designed file only the definition is made; the file writes its empty index when saved.
#pragma once

#include <string>

namespace vorn {

struct Session;

// From the Create menu `path` is empty: the whole dialogue and the build. With the index path
// of a new file only the header is defined. 1 or 0.
int create_index(Session& s, const std::string& path);

// The entries per block for a record limit: the smallest even n from 10 to 256 with
// (n / 2) * n at least the limit.
int entries_for_limit(int limit);
// The longest text key index RAM allows with n entries per block.
int key_limit(long index_ram_size, int n);

}  // namespace vorn
