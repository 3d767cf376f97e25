// The record file: the header stored as record 0, fixed-length records with their status word
// and the chain of deleted records, the record window in file RAM, and the block layer through
// which every stored format of the program is written and read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct Session;

// Bit 15 of a record's status word marks a deleted record; bits 0-14 then hold the next record
// of the deleted chain (0 ends it).
constexpr uint16_t DELETED_FLAG = 0x8000;
constexpr int MAX_RECORD_NUMBER = 0x7FFF;
// The most records a file may hold, whatever the parameters say.
constexpr int MAX_RECORD_LIMIT = 32700;

// The header, record 0 of the record file.
constexpr int HEADER_RECORD_SIZE = 0;    // u16: the length of every record
constexpr int HEADER_RECORD_COUNT = 2;   // u16: the highest record number in use
constexpr int HEADER_FIRST_DELETED = 4;  // u16: the head of the deleted chain, 0 for none
constexpr int HEADER_PASSWORD = 6;       // 8 bytes: the masked password, zero-padded
constexpr int PASSWORD_LENGTH = 8;
constexpr int MIN_RECORD_SIZE = 14;

// Each password character is stored combined by exclusive-or with this byte. Esc can never be
// part of a typed password (it leaves the input), so no masked character becomes a zero byte.
constexpr uint8_t password_mask = 0x1B;

// The password as stored: at most 8 masked characters, zero-padded.
void mask_password(const std::string& password, uint8_t* field);
// The stored password read back: up to the first zero byte, at most 8 characters.
std::string unmask_password(const uint8_t* field);
// Puts record_size, record_count and first_deleted of the active file into the header in file
// RAM, so that the next write of record 0 stores them.
void put_header_fields(Session& s);

// The records the window may hold: (file_ram_size - 6) / record_size - 3, below 1 when none fit.
int window_size(Session& s);

// Opens (and keeps open) or closes the record file for a task; 1 or 0 (reported). Closing
// flushes what the task wrote to the disk first.
int hold_record_file(Session& s, bool open);
// Flushes the records written since the last flush to the disk (fdatasync), so that what the
// user saw stored survives a power loss; 1, or 0 after the report.
int flush_record_file(Session& s);
// Starts that flush in the background, so that another file can be flushed beside it; the
// flush_record_file that follows waits for it and tells a failure. Flushes at once when the
// file is not held. 1, or 0 after the report.
int start_record_flush(Session& s);
// Record n in memory: in the window, in record_buffer (single_record_mode), or the header for
// n = 0. Reads the window from the disk when n lies outside it or `reload` is set. Null on
// failure, and for every read from the disk once a read has failed, until the record check.
uint8_t* read_record(Session& s, int n, bool reload);
// Reads records first to last (at most as many as the window holds) into the record window
// in one read, whatever single_record_mode says: a walk that needs them all reads them as one
// run. 1, or 0 after the report (the window then holds none, as after a failed read_record).
int read_record_run(Session& s, int first, int last);
// Whether a record read alone costs a copy and no system call (the record file is mapped):
// reading the records a walk needs in runs then saves nothing.
bool single_reads_are_cheap(Session& s);
// A hint that record n is read soon (a walk that knows the records it goes to next).
void prefetch_record(Session& s, int n);
// Writes record_size bytes as record n (at most record_count + 1; 0 writes the header).
int write_record(Session& s, int n, const uint8_t* record);
// Pushes record n onto the deleted chain and writes header and record, then removes the
// record's key from the index. 1 only when the key was removed. With `leave_index` the index is
// not touched (and 0 returned).
int delete_record(Session& s, int n, uint8_t* record);
int delete_record(Session& s, int n, uint8_t* record, bool leave_index);
// After failed reads: counts the records that can be read and offers to make that the count.
void check_record_count(Session& s);
// Writes the header of an empty record file (creating or truncating it).
int write_file_header(Session& s);
// Saves a newly designed file: form, empty index, header; stops at the first failure.
int save_new_file(Session& s, int field_count);

// The active file's own files (record file, index, form and the overlay in use) are held open
// by the Dos while the file is active; every other file is opened for one operation.
bool held_path(const Session& s, const std::string& path);
// Closes the held files: the active file is dropped, or its names change.
void release_held_files(Session& s);

// The block layer: whole byte ranges of any file at an offset. With `create` the file is made
// anew: written whole under a temporary name, flushed and renamed over the old one, so that a
// failure or a crash leaves either the old file or the new one.
int write_block(Session& s, bool create, const std::string& path, const uint8_t* data, long length,
                long offset);
// Several files made anew together: each is written whole under a temporary name, and only
// when all are complete do they take their names, in the order given. 1 or 0 (reported).
struct WholeFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
int write_whole_files(Session& s, const std::vector<WholeFile>& files);
// Success when at least one byte was read; the rest of the buffer keeps its contents.
int read_block(Session& s, const std::string& path, uint8_t* data, long length, long offset);
int read_at(Session& s, int handle, uint8_t* data, long length, long offset);
// As read_block and read_at, giving the number of bytes read, or -1 after the failure was
// reported (reading nothing is a failure).
long read_block_bytes(Session& s, const std::string& path, uint8_t* data, long length, long offset);
long read_at_bytes(Session& s, int handle, uint8_t* data, long length, long offset);

}  // namespace vorn
