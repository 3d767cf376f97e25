// Packing the active file: a new record file of only its live records, renumbered without
// gaps, put in place of the old one, which is kept as NAME.BAK. The packed copy is written
// under NAME.PAC and flushed before any name changes, the backup is made without the record
// file's name ever standing empty, and the packed file then replaces the record file in one
// step: after a failure or a crash the record file's name holds the old file or the new one.
#pragma once

namespace vorn {

struct Session;

// Records of the active file that one batch of the work buffer (the index RAM behind its
// header) holds: (index_ram_size - 20) / record_size - 1. Not above 0: too little index RAM.
int pack_batch_records(const Session& s);

// The Pack file dialogue and the packing. 1 when the packed file was written without error
// (even if the names could not be changed); 0 when nothing was done, the user stopped, or an
// error stopped the packing. Afterwards no file is active, except when nothing was done.
int pack_file(Session& s);

}  // namespace vorn
