// Building an index from the records of the active file: in memory when every key fits into
// the block window, otherwise as an external sort: sorted runs written to temporary files
// ("xt1", "xt2", ... on the data drive), merged pairwise and streamed into the index file.
#pragma once

#include <string>

namespace vorn {

struct Session;

// Builds the index described by the header in index RAM; 1 or 0 ("Bad index creation").
int build_index(Session& s);

// The path of run file r: "%.2s%.2s%d" from the drive prefix, "xt" and r.
std::string run_file_path(const Session& s, int r);

}  // namespace vorn
