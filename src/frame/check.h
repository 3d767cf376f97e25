// vorn --check NAME: loads a file as the program loads it and runs every check of its record
// file and of each of its indexes, writing nothing; one line per problem, then a summary.
#pragma once

#include <cstdio>
#include <string>

namespace vorn {

struct LaunchOptions;

// `name` is the file's base name, with a drive ("c:sales", as -f takes it) or a host directory
// in front ("/srv/ledger/SALES", "data/sales.fil"). The exit status: 0 when everything is
// sound, 1 when a problem was found, 2 when the command could not run (with a message on
// `err`).
int check_command(const LaunchOptions& options, const std::string& name, std::FILE* out,
                  std::FILE* err);

}  // namespace vorn
