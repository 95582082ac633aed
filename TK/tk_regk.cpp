/*
 * Wraps a settings key that is either a live store key (key_) or a settings file loaded into
 * memory (held_). Every read and write goes through query() and set(), which choose the path by
 * whether held_ is set. Numbers travel as four little-endian bytes and strings with their
 * terminating zero; the typed get_value/set_value and serialize_* helpers build on these. Opening
 * either kind first closes the previous one, and close() writes the held values back only when
 * set() changed them.
 */
#include "tk_regk.h"

#include "tk_excep.h"
#include "tk_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::size_t kDwordBytes = 4;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01, whatever the host's byte
// order.
void put_dword(std::uint32_t number, unsigned char (&bytes)[kDwordBytes])
{
    for (std::size_t i = 0; i < kDwordBytes; ++i)
        bytes[i] = static_cast<unsigned char>(number >> (8 * i));
}

std::uint32_t get_dword(const unsigned char (&bytes)[kDwordBytes])
{
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < kDwordBytes; ++i)
        number |= std::uint32_t{bytes[i]} << (8 * i);
    return number;
}

} // namespace

tk_reg_key::tk_reg_key(std::string path) : path_(std::move(path)) {}

tk_reg_key::~tk_reg_key()
{
    close();
}

int tk_reg_key::create(plat::reg_key parent, const char* sub_key, const char* /*key_class*/,
                       std::uint32_t /*options*/, std::uint32_t access,
                       const tk_security_attributes* /*security*/, std::uint32_t* disposition)
{
    tk_trace(2, "tk_reg_key::create");
    TK_CHECK(parent != plat::kNoRegKey);
    // A null sub-key is refused with EINVAL, whereas the parent check above throws.
    if (sub_key == nullptr)
        return EINVAL;

    plat::reg_key opened = plat::kNoRegKey;
    std::uint32_t done = 0;
    const int error = plat::reg_create_key(parent, sub_key, access, &opened, &done);
    if (error != 0)
        return error;
    // The old key is closed only after the new one opened, so a failed create leaves the object as
    // it was.
    close();
    key_ = opened;
    if (disposition != nullptr)
        *disposition = done;
    return 0;
}

int tk_reg_key::open_settings(const char* sub_key)
{
    tk_trace(2, "tk_reg_key::open_settings");
    if (sub_key == nullptr)
        return EINVAL;
    held_key held;
    if (const int error = plat::reg_key_file(sub_key, &held.file); error != 0)
        return error;
    const int error = plat::reg_load_file(held.file, &held.values);
    // A settings file that does not exist yet counts as empty, so the key opens and can be written
    // later. Any other load error returns before close(), leaving the current key in place.
    if (error != 0 && error != ENOENT)
        return error;
    close();
    held_ = std::move(held);
    return 0;
}

// The store's own query and set, or their like on the values held.
int tk_reg_key::query(const char* name, std::uint32_t* type, void* data, std::uint32_t* size) const
{
    // Without held values the store answers directly. A held lookup takes the first value of that
    // name, and a missing name is ENOENT.
    if (!held_)
        return plat::reg_query_value(key_, name, type, data, size);
    const auto found = std::find_if(held_->values.begin(), held_->values.end(),
                                    [&](const plat::reg_value& value) { return value.name == name; });
    if (found == held_->values.end())
        return ENOENT;
    return plat::reg_copy_value(*found, type, data, size);
}

int tk_reg_key::set(const char* name, std::uint32_t type, const void* data, std::uint32_t size)
{
    if (!held_)
        return plat::reg_set_value(key_, name, type, data, size);
    // Exactly size bytes are copied, so a string's terminating zero is kept when the caller counts
    // it.
    plat::reg_value value{name, type, std::string(static_cast<const char*>(data), size)};
    const auto found = std::find_if(held_->values.begin(), held_->values.end(),
                                    [&](const plat::reg_value& old) { return old.name == value.name; });
    if (found != held_->values.end())
        *found = std::move(value);
    else
        held_->values.push_back(std::move(value));
    // Only the mark is set; nothing reaches the file before close().
    held_->changed = true;
    return 0;
}

int tk_reg_key::get_value(std::uint32_t& number, const char* name) const
{
    TK_CHECK(name != nullptr);
    tk_trace(2, "tk_reg_key::get_value(ulong, %s)", name);
    // The value lands on the number's own bytes, as it would in memory.
    unsigned char bytes[kDwordBytes];
    put_dword(number, bytes);
    std::uint32_t type = plat::kRegNone;
    std::uint32_t size = kDwordBytes;
    const int error = query(name, &type, bytes, &size);
    tk_trace(1, "type=%d, size=%d", static_cast<int>(type), static_cast<int>(size));
    // On failure the number keeps the value passed in, so a caller can preset a default.
    if (error == 0)
        number = get_dword(bytes);
    return error;
}

int tk_reg_key::get_value(char* buffer, const char* name, std::uint32_t* size) const
{
    TK_CHECK(size != nullptr);
    TK_CHECK(name != nullptr);
    tk_trace(2, "tk_reg_key::get_value(LPTSTR, %s)", name);
    std::uint32_t type = plat::kRegNone;
    // serialize_string calls this with a null buffer first, to learn the size.
    const int error = query(name, &type, buffer, size);
    tk_trace(1, "type=%d, size=%d", static_cast<int>(type), static_cast<int>(*size));
    return error;
}

int tk_reg_key::set_value(std::uint32_t number, const char* name)
{
    TK_CHECK(is_open());
    unsigned char bytes[kDwordBytes];
    put_dword(number, bytes);
    // A null name becomes the empty name.
    return set(name != nullptr ? name : "", plat::kRegDword, bytes, kDwordBytes);
}

int tk_reg_key::set_value(const char* text, const char* name)
{
    tk_trace(2, "tk_reg_key::set_value");
    TK_CHECK(text != nullptr);
    TK_CHECK(is_open());
    // The size counts the terminating zero, so "ab" is stored as three bytes; a length beyond the
    // 32-bit size field is refused with EFBIG.
    const std::size_t size = std::strlen(text) + 1;
    if (size > std::numeric_limits<std::uint32_t>::max())
        return EFBIG;
    return set(name != nullptr ? name : "", plat::kRegSz, text, static_cast<std::uint32_t>(size));
}

int tk_reg_key::close()
{
    int error = 0;
    // A save error is traced and returned, but the held values are released whether or not the
    // save succeeded.
    if (held_) {
        if (held_->changed)
            error = plat::reg_save_file(held_->file, held_->values);
        if (error != 0)
            tk_trace(1, "Cannot write the settings: error %d", error);
        held_.reset();
    }
    if (key_ != plat::kNoRegKey) {
        plat::reg_close_key(key_);
        key_ = plat::kNoRegKey;
    }
    return error;
}

bool tk_reg_key::serialize_bool(const char* name, bool& value, bool store)
{
    // A closed key reports false in both directions without touching the value.
    if (!is_open())
        return false;
    // Booleans are stored as the numbers 1 and 0; when reading, any nonzero number counts as true.
    if (store)
        return set_value(value ? 1u : 0u, name) == 0;
    std::uint32_t number = 0;
    if (get_value(number, name) != 0)
        return false;
    value = number != 0;
    return true;
}

bool tk_reg_key::serialize_number(const char* name, std::uint32_t& number, bool store)
{
    if (!is_open())
        return false;
    if (store)
        return set_value(number, name) == 0;
    std::uint32_t read = 0;
    if (get_value(read, name) != 0)
        return false;
    // The caller's number is replaced only after a successful read.
    number = read;
    return true;
}

bool tk_reg_key::serialize_string(const char* name, std::string& text, bool store)
{
    if (!is_open())
        return false;
    if (store)
        return set_value(text.c_str(), name) == 0;
    std::uint32_t size = 0;
    // Two reads: the first, with no buffer, fetches the size and the second the bytes. A size of
    // zero counts as failure and leaves the text untouched.
    if (get_value(nullptr, name, &size) != 0 || size == 0)
        return false;
    std::vector<char> buffer(size);
    if (get_value(buffer.data(), name, &size) != 0)
        return false;
    // A value of another type need not end with a zero.
    text.assign(buffer.data(), ::strnlen(buffer.data(), size));
    return true;
}
