// tk_reg_key: one registry key of the current user, held open while a
// convertor loads or stores its settings, with typed helpers for the three
// kinds of setting:
//
//   switch  REG_DWORD 1 or 0; any value other than 0 loads as on
//   text    REG_SZ, the text and its terminating zero, as typed
//   number  REG_DWORD, the 32-bit value
//
// A convertor's serialize(store) opens its key with open_settings, gives
// each setting its default when loading, calls the helper of its kind and
// closes the key: the key's file is read once when it opens and written
// once when it closes, whatever the number of settings. Registry failures
// never reach the user: the helpers and close answer false or an error and
// the setting keeps what it had.
//
// The error codes are the platform's (0 for success, an errno value
// otherwise; see plat_reg.h). Calling a value operation the way no caller
// should (no open key for a write, no value name, no size) is an internal
// error.
#pragma once

#include "plat_reg.h"

#include <cstdint>
#include <optional>
#include <string>

// The Windows names the convertors use.
inline constexpr plat::reg_key HKEY_CURRENT_USER = plat::kRegCurrentUser;
inline constexpr std::uint32_t KEY_READ = plat::kRegRead;
inline constexpr std::uint32_t KEY_WRITE = plat::kRegWrite;
inline constexpr std::uint32_t KEY_ALL_ACCESS = plat::kRegAllAccess;
inline constexpr std::uint32_t REG_OPTION_NON_VOLATILE = 0;
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = plat::kRegCreatedNewKey;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = plat::kRegOpenedExistingKey;

// Security attributes of a new key: the store has none; pass nullptr.
struct tk_security_attributes;

class tk_reg_key {
public:
    explicit tk_reg_key(std::string path = {});
    ~tk_reg_key();
    tk_reg_key(const tk_reg_key&) = delete;
    tk_reg_key& operator=(const tk_reg_key&) = delete;

    // Creates or opens `sub_key` below `parent` (a missing parent is an
    // internal error). On success the key held before is closed and the
    // new one held; on failure the old one stays. The class, options and
    // security are accepted for the callers' sake and not kept.
    int create(plat::reg_key parent, const char* sub_key, const char* key_class,
               std::uint32_t options, std::uint32_t access,
               const tk_security_attributes* security, std::uint32_t* disposition);

    // Opens `sub_key` below HKEY_CURRENT_USER for one load or store of a
    // convertor's settings, with every right. Its values are read here,
    // once; the value operations work on that copy, and close() writes the
    // whole key, once, when a value was set (atomically, as every write of
    // the store: the folders and the file are made then). A key whose file
    // does not exist yet reads as empty. On failure the key held before
    // stays.
    int open_settings(const char* sub_key);

    // Reads at most 4 bytes of the value, whatever its type, into `number`
    // (least significant byte first; a shorter value replaces only the low
    // bytes). A longer value fails with ERANGE and leaves `number` alone.
    int get_value(std::uint32_t& number, const char* name) const;
    // Reads the value's bytes into `buffer` of *size bytes, or with a null
    // buffer only its size; *size is the value's size on return.
    int get_value(char* buffer, const char* name, std::uint32_t* size) const;

    // Writes REG_DWORD (4 bytes) and REG_SZ (the text and its zero). A null
    // name stands for the key's default value.
    int set_value(std::uint32_t number, const char* name);
    int set_value(const char* text, const char* name);

    // Closes the key; a key of open_settings whose values were set is
    // written first. Returns 0, or the error of that write (the key is
    // closed all the same).
    int close();

    // Store (store true) or load one setting; false when no key is open or
    // the value could not be written or read. A failed load leaves the
    // setting unchanged.
    bool serialize_bool(const char* name, bool& value, bool store);
    bool serialize_string(const char* name, std::string& text, bool store);
    bool serialize_number(const char* name, std::uint32_t& number, bool store);

    bool is_open() const { return key_ != plat::kNoRegKey || held_.has_value(); }
    const std::string& path() const { return path_; }

private:
    // The values of a key of open_settings, and where they go.
    struct held_key {
        std::string file;
        plat::reg_values values;
        bool changed = false;
    };

    int query(const char* name, std::uint32_t* type, void* data, std::uint32_t* size) const;
    int set(const char* name, std::uint32_t type, const void* data, std::uint32_t size);

    plat::reg_key key_ = plat::kNoRegKey;
    std::optional<held_key> held_;
    std::string path_;
};
