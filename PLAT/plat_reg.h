// The settings store of the platform layer: the per-user registry keys of
// the Windows design, kept as one text file per key.
//
// Where a key lives
//   Only keys under the current user's root exist. A key path is split at
//   its backslashes; a leading "Software" component (any case) is dropped,
//   the last component names the file and the others name folders under the
//   configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else
//   $HOME/.config):
//
//     Software\Tessaly\Vornel  ->  $XDG_CONFIG_HOME/Tessaly/Vornel.reg
//
//   A component that is empty, "." or "..", that holds "/" or a NUL, or that
//   ends in ".reg" (it would clash with a key file beside its folder) makes
//   the path invalid (EINVAL), so no key path leads outside the
//   configuration folder. Components are compared byte for byte.
//
// The file format
//   A header line, then one line per value, every line ending in "\n":
//
//     tessaly-settings 1
//     <type>:<name>:<data>
//
//   <type> is the value's type in decimal (kRegSz, kRegDword, ...); <name>
//   and <data> are the bytes of the value's name and data in hexadecimal
//   (lower case written, either case read; empty for no bytes). A REG_SZ
//   value's data ends with its terminating zero; a REG_DWORD value's data
//   is its 4 bytes, least significant first:
//
//     tessaly-settings 1
//     4:666c6167:01000000              flag     = REG_DWORD 1
//     1:70617373776f7264:61620000      password = REG_SZ "ab" (+ NUL)
//
//   Reading is forgiving, so a damaged or hand-edited file never does
//   harm: a file whose first line is not the header holds no values; a
//   line that is not of this form, a REG_DWORD line whose data is not 4
//   bytes, and a last line without its "\n" (a cut file) are skipped; of
//   two lines with one name the later counts; a "\r" before the "\n" is
//   allowed; a file larger than kRegMaxFileBytes holds no values. Writing
//   rewrites the whole file with the values that read, so damage goes
//   away with the next write.
//
// How a file is written
//   The whole text goes to a new temporary file beside the key's file
//   (mode 0600), is synced to disk and then renamed over the old file;
//   the folder is synced after the rename. A crash before the rename leaves
//   the old file as it was (and a stray "<name>.reg.tmpXXXXXX" beside it,
//   which nothing reads). Missing folders are created with mode 0700.
//   The two steps are separate functions so that tests can stop between
//   them.
//
// The functions do not throw. Results are 0 or an errno value:
//   EINVAL  invalid key path or arguments     ENOENT  value absent
//   EBADF   not an open key                   ERANGE  buffer too small
//   EACCES  key opened without that right     EFBIG   file would be too large
//   EEXIST  the key's file name is taken by something that is not a file
// and the system's own errno values for failed file operations.
//
// Open keys live in a table guarded by one lock, and every read-modify-
// write of a file happens under it, so threads of one process may share
// the store. Two processes writing one key at once: the last rename wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A key handle. Open keys get small numbers; the current user's root has
// the Windows number of HKEY_CURRENT_USER.
enum class reg_key : std::uint32_t {};
inline constexpr reg_key kNoRegKey{0};
inline constexpr reg_key kRegCurrentUser{0x80000001u};

// Value types, numbered as on Windows.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// Access rights, numbered as on Windows. Reading needs kRegQueryValue,
// writing kRegSetValue; the others are accepted and ignored.
inline constexpr std::uint32_t kRegQueryValue = 0x0001;
inline constexpr std::uint32_t kRegSetValue = 0x0002;
inline constexpr std::uint32_t kRegRead = 0x20019;
inline constexpr std::uint32_t kRegWrite = 0x20006;
inline constexpr std::uint32_t kRegAllAccess = 0xF003F;

// What reg_create_key did.
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// Files larger than this read as holding no values; writes that would
// make one fail with EFBIG.
inline constexpr std::size_t kRegMaxFileBytes = std::size_t{4} << 20;  // bytes

// ---- Keys and values ----------------------------------------------------

// Opens the key `sub_key` below `parent` (kRegCurrentUser or an open key),
// creating its folders and an empty file when it does not exist. On
// success *result holds the new handle and *disposition (when given) says
// whether the key was created or opened.
int reg_create_key(reg_key parent, std::string_view sub_key, std::uint32_t access,
                   reg_key* result, std::uint32_t* disposition);

// Frees a handle of reg_create_key. Closing the root is a no-op.
int reg_close_key(reg_key key);

// Reads the value `name` ("" is the key's default value). `type`, when
// given, receives its type. With `data` null only *size is set (to the
// value's size in bytes); else *size is the buffer's capacity on entry and
// the value's size on return: when the value does not fit, nothing is
// copied, *size says what is needed and the result is ERANGE. An absent
// value leaves `type` and `size` alone and gives ENOENT.
int reg_query_value(reg_key key, std::string_view name, std::uint32_t* type, void* data,
                    std::uint32_t* size);

// Writes (adds or replaces) the value `name` with `size` bytes of `data`.
int reg_set_value(reg_key key, std::string_view name, std::uint32_t type, const void* data,
                  std::uint32_t size);

// The file that holds the key at `key_path` below the current user's root,
// resolved against the environment as it is now.
int reg_key_file(std::string_view key_path, std::string* file);

// ---- Key files ----------------------------------------------------------

struct reg_value {
    std::string name;   // bytes
    std::uint32_t type = kRegNone;
    std::string data;   // bytes
    bool operator==(const reg_value&) const = default;
};
using reg_values = std::vector<reg_value>;

// The text of a key file, and the values a text holds (see above).
std::string reg_format(const reg_values& values);
reg_values reg_parse(std::string_view text);

// Hands a value out as reg_query_value does: its type, and its data when
// *size holds it (ERANGE and the size needed otherwise).
int reg_copy_value(const reg_value& value, std::uint32_t* type, void* data, std::uint32_t* size);

// Reads a key file. A missing file gives ENOENT; a file that is not a
// regular file gives EINVAL; a damaged one gives 0 and what reads of it.
int reg_load_file(const std::string& file, reg_values* values);

// The first step of a write: the values go to a new temporary file beside
// `file`, synced to disk; *temporary receives its path. Nothing is left
// behind when this fails.
int reg_write_temporary(const std::string& file, const reg_values& values,
                        std::string* temporary);

// The second step: renames `temporary` over `file` and syncs the folder.
int reg_commit(const std::string& temporary, const std::string& file);

// Both steps, after creating missing folders; removes the temporary file
// when the rename fails.
int reg_save_file(const std::string& file, const reg_values& values);

} // namespace plat
