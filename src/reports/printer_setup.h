// The printer setup files: the sequences sent to the printer before and after a report, and
// the dialogue that makes such a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

struct Session;

// The stored layout: 20 bytes, the setup sequence then the reset sequence, 10 bytes each; a
// sequence ends at its first zero byte.
constexpr int SETUP_SEQUENCE = 0;
constexpr int RESET_SEQUENCE = 10;
constexpr int SEQUENCE_BYTES = 10;
constexpr int PRINTER_FILE_SIZE = 20;

// The "Set printer" dialogue; 1 when a file was written.
int edit_printer_setup(Session& s);

// Reads a setup file into `codes`; bytes missing from a short file read as 255. False after
// "Can't open printer file." was shown.
bool load_printer_codes(Session& s, const std::string& path,
                        std::array<uint8_t, PRINTER_FILE_SIZE>& codes);

}  // namespace vorn
