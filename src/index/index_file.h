// The index file and its image in index RAM. The file is an 18-byte header, a root block and
// up to n data blocks of n (key, record number) entries. Index RAM holds the header, the root
// block, a window of W consecutive data blocks, a 2-byte gap and the spare block of a split.
// The window is a cache of data blocks: a miss reads the one block needed into the slot used
// least recently; a changed block is written back when its slot is taken or at the end of the
// task, before the index is marked current again.
#pragma once

#include <cstdint>
#include <string>

#include "storage/coding.h"
#include "storage/record_file.h"

namespace vorn {

struct Session;

// The header, as stored and as held at the start of index RAM (16-bit numbers little-endian).
constexpr int INDEX_HEADER_SIZE = 18;
constexpr int IH_OWNER_NAME = 0;    // 8 bytes: the record file's name, zero-padded
constexpr int IH_CURRENT_MARK = 7;  // the owner name's last byte is '*' while not current
constexpr int IH_KEY_FIELD = 8;
constexpr int IH_KEY_LENGTH = 10;
constexpr int IH_BLOCK_ENTRIES = 12;
constexpr int IH_LAST_BLOCK = 14;
constexpr int IH_KEY_COUNT = 16;
constexpr uint8_t NOT_CURRENT_MARK = '*';

constexpr int MIN_BLOCK_ENTRIES = 10;
constexpr int MAX_BLOCK_ENTRIES = 256;
constexpr int NUMERIC_KEY_LENGTH = 4;  // a float, little-endian
// Index RAM besides the header, root and window: the gap and the room the sizes keep free.
constexpr int INDEX_RAM_OVERHEAD = 22;

// Header fields of the index in RAM.
int index_key_field(const Session& s);
int index_key_length(const Session& s);
int index_block_entries(const Session& s);
int index_last_block(const Session& s);
int index_key_count(const Session& s);
void set_index_last_block(Session& s, int e);
void set_index_key_count(Session& s, int count);
// Sets the header of "no index": 10 entries per block, key length 0, field 0, no blocks, no keys.
void reset_index_header(Session& s);

// Bytes of index RAM usable (the smaller of the parameter and the buffer).
long index_ram_bytes(const Session& s);
int index_entry_size(const Session& s);   // k + 2
long index_block_size(const Session& s);  // B = n * (k + 2)
uint8_t* index_root(Session& s);
const uint8_t* index_root(const Session& s);
uint8_t* index_split_buffer(Session& s);

// An entry of a block: the key, then the record number.
inline uint8_t* entry_at(uint8_t* block, int i, int entry_size) {
  return block + static_cast<long>(i) * entry_size;
}
inline const uint8_t* entry_at(const uint8_t* block, int i, int entry_size) {
  return block + static_cast<long>(i) * entry_size;
}
// Inline: an insert looks at every entry of its block to find how many are used.
inline int entry_record(const uint8_t* entry, int key_length) {
  return get_u16(entry + key_length);
}
inline void set_entry_record(uint8_t* entry, int key_length, int record_number) {
  put_u16(entry + key_length, static_cast<uint16_t>(record_number));
}

// The indexed field as the form describes it; false when the header names no field that can
// be indexed with its key length (an 'A' field of at least k bytes, or an 'N' field and k = 4).
struct KeyField {
  int field = 0;
  char type = 'A';
  int size = 0;
  int offset = 0;
  int length = 0;  // k
};
bool key_field_of(const Session& s, KeyField* out);

// The sort order of index keys: the order in which the search walk's comparison (compare_value)
// sees them, so that a walk finds every key a sequential scan would. Numeric keys compare as
// numbers; text keys after their leading blanks, byte by byte as unsigned bytes with a-z
// counted as A-Z, a zero byte or the end of the key counting as the end of the text.
struct KeyOrder {
  int length = 0;
  bool numeric = false;
  int operator()(const uint8_t* a, const uint8_t* b) const;
};
KeyOrder key_order(const Session& s);
// The same for the key field as key_field_of found it (an insert has it already).
KeyOrder key_order(const Session& s, const KeyField& key);
int compare_keys(const Session& s, const uint8_t* a, const uint8_t* b);

// The key of a record: the first k bytes of a text field (a blank for an empty first byte), or
// a numeric field's value as a float.
void make_key(const KeyField& field, const uint8_t* record, uint8_t* key);

// The file operations. All return 1 or 0 (failures reported), get_index_block a pointer or null.
int load_index(Session& s);
uint8_t* get_index_block(Session& s, int b);
int save_index_block(Session& s, const uint8_t* block, int b);
int save_index_header(Session& s);
int write_index_file(Session& s);

// Sets W and places the window for the header in RAM, as a load does: the cache is emptied and
// its first slots given the first blocks (the ones the load reads: all of them when the whole
// index fits); returns the bytes of index RAM the load reads (header, root and those blocks).
long place_index_window(Session& s);
// Forgets the window's blocks, changed ones too, so that the next access reads from the file
// (the file was replaced, or what the window held is no longer to be trusted).
void drop_index_window(Session& s);
// Where block b lies in the window, or null when it is not held.
uint8_t* window_block(Session& s, int b);
// The blocks the window holds; whether it holds blocks 1 to e in its first slots, in order (so
// that index RAM from the header on is the file's image, as right after a load).
int index_blocks_held(const Session& s);
bool window_in_file_order(const Session& s);
// Puts `content` into the window as block b (1 to n) and marks it changed: it is written to
// the file when its slot is needed for another block, or by write_changed_blocks. 1, or 0
// when a changed block had to be written first and that failed (reported).
int store_index_block(Session& s, int b, const uint8_t* content);
// Writes every changed block of the window to the file, in block order; 1 or 0 (reported).
int write_changed_blocks(Session& s);
bool index_blocks_changed(const Session& s);

// The index is refused with "Improper index." (owner, header and root checks of the load).
void show_improper_index(Session& s);

// Byte 7 of the header in RAM is the not-current mark.
bool index_current_mark_set(const Session& s);
// The message of an index that the load found damaged.
constexpr const char* INDEX_DAMAGED = "Index damaged - marked not current. ";
// The load found the index damaged: it is marked not current (in RAM, and on the disk unless
// the session only looks) and the user is told.
void index_found_damaged(Session& s);

}  // namespace vorn
