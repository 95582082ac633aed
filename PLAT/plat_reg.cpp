/*
 * Keeps per-user registry keys as text files, one per key. A key path splits into checked
 * components that map to a ".reg" file under the configuration folder. Open keys sit in one
 * process-wide table of handles behind a mutex; reg_query_value and reg_set_value look a handle up
 * under that lock and read the whole file through reg_parse, and reg_set_value writes it back
 * through reg_save_file, which formats the text, writes and syncs a temporary file, then renames
 * it over the old one. There is no cache: each query or set goes back to disk.
 */
#include "plat_reg.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr std::string_view kHeader = "tessaly-settings 1";
constexpr std::string_view kKeyFileExtension = ".reg";
constexpr std::string_view kDroppedRoot = "Software";
// mkostemp fills in the six X's; keeping the temporary beside the key file puts both in one
// folder, which the rename over the old file needs.
constexpr char kTemporarySuffix[] = ".tmpXXXXXX";
constexpr char kComponentSeparator = '\\';
constexpr char kFieldSeparator = ':';
constexpr std::size_t kDwordBytes = 4;
constexpr std::size_t kPasswdBuffer = 16384;  // bytes for getpwuid_r's strings
constexpr std::size_t kReadChunk = 65536;     // bytes per read()
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr std::uint32_t kFirstHandle = 1;
// Handles run from 1 to 0x7fffffff, so none can equal kNoRegKey (0) or kRegCurrentUser
// (0x80000001).
constexpr std::uint32_t kLastHandle = 0x7fffffffu;  // below the predefined roots

// ---- Key paths ------------------------------------------------------------

bool valid_component(std::string_view component)
{
    if (component.empty() || component == "." || component == "..")
        return false;
    if (component.find('/') != std::string_view::npos ||
        component.find('\0') != std::string_view::npos)
        return false;
    return !component.ends_with(kKeyFileExtension);
}

// Appends the backslash-separated components of `path` to `components`.
// The empty path adds nothing.
int split_key_path(std::string_view path, std::vector<std::string>* components)
{
    if (path.empty())
        return 0;
    // Each pass cuts off one component; a leading, trailing or doubled backslash yields an empty
    // component and EINVAL. Components appended before a failure stay in the vector.
    for (;;) {
        const std::size_t end = path.find(kComponentSeparator);
        const std::string_view component = path.substr(0, end);
        if (!valid_component(component))
            return EINVAL;
        components->emplace_back(component);
        if (end == std::string_view::npos)
            return 0;
        path.remove_prefix(end + 1);
    }
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only ASCII A to Z; all other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string home_folder()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(kPasswdBuffer);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr)
        home = found->pw_dir;
    return home;
}

// $XDG_CONFIG_HOME when absolute (a relative one is ignored, as the XDG
// rules say), else $HOME/.config; empty when neither can be named.
std::string config_folder()
{
    const std::string xdg = environment("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/')
        return xdg;
    const std::string home = home_folder();
    if (home.empty())
        return {};
    // Avoids a doubled slash when HOME ends in "/".
    return home + (home.back() == '/' ? ".config" : "/.config");
}

int file_of_components(std::vector<std::string> components, std::string* file)
{
    // Only the first component is compared, once: "Software\Software\X" keeps its second
    // "Software", and a path of just "Software" ends empty and is refused.
    if (!components.empty() && equal_ignoring_case(components.front(), kDroppedRoot))
        components.erase(components.begin());
    if (components.empty())
        return EINVAL;
    // Resolved on every call; reg_create_key stores the result, so keys opened before a change of
    // XDG_CONFIG_HOME or HOME keep their old files.
    std::string path = config_folder();
    if (path.empty())
        return ENOENT;
    // With "/home/u/.config" and components {"A", "B"} the result is "/home/u/.config/A/B.reg".
    for (const std::string& component : components) {
        if (path.back() != '/')
            path += '/';
        path += component;
    }
    *file = path + std::string(kKeyFileExtension);
    return 0;
}

// ---- Files ----------------------------------------------------------------

std::string folder_of(const std::string& file)
{
    // A bare name lives in ".", a file right under the root in "/", any other in everything before
    // the last slash.
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// Creates the missing folders above `file`, each with mode 0700.
int make_folders(const std::string& file)
{
    const std::string folder = folder_of(file);
    // Starts searching after the first character so a leading "/" gives no empty prefix: for
    // "/a/b" it tries "/a", then the whole "/a/b" (substr up to npos) and stops.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        // EEXIST is accepted for every prefix, even one naming a file; the stat afterwards
        // confirms that the full folder is a directory.
        if (::mkdir(prefix.c_str(), kFolderMode) == 0) {
            // The umask may have taken bits away; the mode is ours to set.
            if (::chmod(prefix.c_str(), kFolderMode) != 0)
                return errno;
        } else if (errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        // A short write only advances the view; EINTR retries the same bytes.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Reads a regular file whole; a file over kRegMaxFileBytes reads as empty.
// Opening without blocking keeps a FIFO in the key's place from hanging us.
int read_file(const std::string& file, std::string* text)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    // Cleared even when the descriptor checks failed, so no earlier content survives a call.
    text->clear();
    std::vector<char> chunk(kReadChunk);
    while (error == 0) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
        } else if (got == 0) {
            break;
        } else if (text->size() + static_cast<std::size_t>(got) > kRegMaxFileBytes) {
            text->clear();
            break;
        } else {
            text->append(chunk.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return error;
}

// Best effort: the rename is made; a failing folder sync changes nothing
// the caller could act on.
void sync_folder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder, and the sync is then skipped.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// ---- The line format ------------------------------------------------------

constexpr char kHexDigits[] = "0123456789abcdef";

std::string to_hex(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first: byte 0x4a becomes "4a".
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0f];
    }
    return hex;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> from_hex(std::string_view hex)
{
    // An odd digit count cannot form whole bytes; an empty field gives zero bytes, which is how an
    // empty name or data is stored.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit(hex[i]);
        const int low = hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::optional<std::uint32_t> parse_type(std::string_view field)
{
    // from_chars would take a leading "-" for signed types only; still,
    // accept nothing but plain digits.
    if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint32_t type = 0;
    // from_chars reports out_of_range above 4294967295, which rejects the line.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), type);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return type;
}

// One value line without its line end.
std::optional<reg_value> parse_line(std::string_view line)
{
    // Splits at the first two colons only; a further colon lands in the data, where from_hex
    // rejects it and the line is dropped.
    const std::size_t first = line.find(kFieldSeparator);
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = line.find(kFieldSeparator, first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto type = parse_type(line.substr(0, first));
    auto name = from_hex(line.substr(first + 1, second - first - 1));
    auto data = from_hex(line.substr(second + 1));
    if (!type || !name || !data)
        return std::nullopt;
    // Only REG_DWORD has a fixed size; every other type number, known or not, passes with data of
    // any length.
    if (*type == kRegDword && data->size() != kDwordBytes)
        return std::nullopt;
    return reg_value{std::move(*name), *type, std::move(*data)};
}

// Adds the value, or replaces the one of the same name in its place.
void put_value(reg_values& values, reg_value value)
{
    // Names compare byte for byte, case included; replacing in place keeps the value's position,
    // so rewrites keep the file's order.
    for (reg_value& old : values) {
        if (old.name == value.name) {
            old = std::move(value);
            return;
        }
    }
    values.push_back(std::move(value));
}

const reg_value* find_value(const reg_values& values, std::string_view name)
{
    // put_value keeps names unique, so the first match is the only one.
    for (const reg_value& value : values)
        if (value.name == name)
            return &value;
    return nullptr;
}

// ---- Open keys --------------------------------------------------------------

struct open_key {
    // Kept so that a key opened below this one inherits the path; file is resolved once when the
    // key is opened.
    std::vector<std::string> components;  // from the root, as given
    std::string file;
    std::uint32_t access = 0;
};

struct key_table {
    std::mutex lock;  // guards the table and every read-modify-write of a file
    std::map<std::uint32_t, open_key> keys;
    // The handle given out most recently; 0 before the first.
    std::uint32_t last = 0;

    std::uint32_t next_handle()
    {
        // Counts on from the last handle, wrapping from 0x7fffffff back to 1 and skipping numbers
        // still open, so the first call gives 1.
        do
            last = last >= kLastHandle ? kFirstHandle : last + 1;
        while (keys.contains(last));
        return last;
    }
};

key_table& table()
{
    // A function-local static is built once, on first use, even when threads race to it.
    static key_table instance;
    return instance;
}

// The open key behind a handle, or null. The caller holds the lock.
const open_key* find_key(const key_table& keys, reg_key key)
{
    // The root is never stored, so kRegCurrentUser, like any closed handle, finds nothing and
    // queries on it give EBADF.
    const auto found = keys.keys.find(static_cast<std::uint32_t>(key));
    return found != keys.keys.end() ? &found->second : nullptr;
}

} // namespace

// ---- Key files ----------------------------------------------------------

std::string reg_format(const reg_values& values)
{
    // Values are written in vector order; 16 bytes hold any 32-bit decimal (at most 10 digits).
    std::string text(kHeader);
    text += '\n';
    for (const reg_value& value : values) {
        char type[16];
        const auto result = std::to_chars(type, type + sizeof type, value.type);
        text.append(type, result.ptr);
        text += kFieldSeparator;
        text += to_hex(value.name);
        text += kFieldSeparator;
        text += to_hex(value.data);
        text += '\n';
    }
    return text;
}

reg_values reg_parse(std::string_view text)
{
    reg_values values;
    bool header = true;
    for (;;) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;  // no line end: a cut line, or nothing
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Taken off before the header comparison, so a file saved with "\r\n" line ends still
        // reads.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (header) {
            // The header is the first line, so a wrong one returns at once with no values.
            if (line != kHeader)
                return {};
            header = false;
        } else if (auto value = parse_line(line)) {
            put_value(values, std::move(*value));
        }
    }
    return values;
}

int reg_load_file(const std::string& file, reg_values* values)
{
    if (values == nullptr)
        return EINVAL;
    std::string text;
    // On a read error *values is left as it was; it is replaced only on success.
    if (const int error = read_file(file, &text); error != 0)
        return error;
    *values = reg_parse(text);
    return 0;
}

int reg_write_temporary(const std::string& file, const reg_values& values,
                        std::string* temporary)
{
    if (temporary == nullptr)
        return EINVAL;
    const std::string text = reg_format(values);
    // Checked before any file is made, so an oversized write leaves nothing behind.
    if (text.size() > kRegMaxFileBytes)
        return EFBIG;
    std::string name = file + kTemporarySuffix;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // Sets the mode outright, whatever mkostemp and the umask gave the file.
    if (::fchmod(fd, kFileMode) != 0)
        error = errno;
    if (error == 0)
        error = write_all(fd, text);
    // The data must reach the disk before the rename makes it the key's file; otherwise a crash
    // could leave the new name over unwritten contents.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // A close error also fails the step, but never hides an earlier error.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        return error;
    }
    *temporary = std::move(name);
    return 0;
}

int reg_commit(const std::string& temporary, const std::string& file)
{
    // On failure the temporary is left for the caller; reg_save_file removes it.
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return errno;
    sync_folder(folder_of(file));
    return 0;
}

int reg_save_file(const std::string& file, const reg_values& values)
{
    // Folders come first, since mkostemp cannot create a file in a missing folder.
    if (const int error = make_folders(file); error != 0)
        return error;
    std::string temporary;
    if (const int error = reg_write_temporary(file, values, &temporary); error != 0)
        return error;
    const int error = reg_commit(temporary, file);
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

// ---- Keys and values ----------------------------------------------------

int reg_key_file(std::string_view key_path, std::string* file)
{
    if (file == nullptr)
        return EINVAL;
    std::vector<std::string> components;
    if (const int error = split_key_path(key_path, &components); error != 0)
        return error;
    return file_of_components(std::move(components), file);
}

int reg_create_key(reg_key parent, std::string_view sub_key, std::uint32_t access,
                   reg_key* result, std::uint32_t* disposition)
{
    if (result == nullptr)
        return EINVAL;
    key_table& keys = table();
    std::lock_guard guard(keys.lock);

    open_key key;
    key.access = access;
    // Any other handle must be open; copying its components makes parent "A\B" with sub_key "C"
    // name the same file as "A\B\C". An empty sub_key on the root leaves no components and gives
    // EINVAL.
    if (parent != kRegCurrentUser) {
        const open_key* parent_key = find_key(keys, parent);
        if (parent_key == nullptr)
            return EBADF;
        key.components = parent_key->components;
    }
    if (const int error = split_key_path(sub_key, &key.components); error != 0)
        return error;
    if (const int error = file_of_components(key.components, &key.file); error != 0)
        return error;

    std::uint32_t done = kRegOpenedExistingKey;
    struct stat info {};
    // An existing regular file is opened as is, unread; a folder or other object under that name
    // gives EEXIST.
    if (::stat(key.file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return EEXIST;
    } else if (errno == ENOENT) {
        // The absent file is written at once with only its header, so the key exists on disk
        // before any value is set.
        if (const int error = reg_save_file(key.file, {}); error != 0)
            return error;
        done = kRegCreatedNewKey;
    } else {
        return errno;
    }

    // A handle is issued only after every check passed, so failures leave the table unchanged.
    const std::uint32_t handle = keys.next_handle();
    keys.keys.emplace(handle, std::move(key));
    *result = reg_key{handle};
    if (disposition != nullptr)
        *disposition = done;
    return 0;
}

int reg_close_key(reg_key key)
{
    // The root is never in the table; closing it always succeeds.
    if (key == kRegCurrentUser)
        return 0;
    key_table& keys = table();
    std::lock_guard guard(keys.lock);
    return keys.keys.erase(static_cast<std::uint32_t>(key)) == 1 ? 0 : EBADF;
}

int reg_query_value(reg_key key, std::string_view name, std::uint32_t* type, void* data,
                    std::uint32_t* size)
{
    // A buffer with no size has no capacity to check; size alone with data null is a size query.
    if (data != nullptr && size == nullptr)
        return EINVAL;
    key_table& keys = table();
    std::lock_guard guard(keys.lock);
    const open_key* found = find_key(keys, key);
    if (found == nullptr)
        return EBADF;
    // Rights are tested bit by bit: kRegRead (0x20019) holds 0x1 but not 0x2, and kRegWrite
    // (0x20006) holds 0x2 but not 0x1.
    if ((found->access & kRegQueryValue) == 0)
        return EACCES;

    reg_values values;
    // A key file removed since the key was opened also gives ENOENT here, the same as an absent
    // value.
    if (const int error = reg_load_file(found->file, &values); error != 0)
        return error;
    const reg_value* value = find_value(values, name);
    if (value == nullptr)
        return ENOENT;
    return reg_copy_value(*value, type, data, size);
}

int reg_copy_value(const reg_value& value, std::uint32_t* type, void* data, std::uint32_t* size)
{
    // The file's size limit keeps every value's size within 32 bits.
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    if (type != nullptr)
        *type = value.type;
    // The check precedes any copy, so on ERANGE the buffer is untouched while *type has already
    // been set.
    if (data != nullptr && *size < needed) {
        *size = needed;
        return ERANGE;
    }
    // A zero-length value copies nothing, even into a null-sized buffer.
    if (data != nullptr && needed > 0)
        std::memcpy(data, value.data.data(), needed);
    if (size != nullptr)
        *size = needed;
    return 0;
}

int reg_set_value(reg_key key, std::string_view name, std::uint32_t type, const void* data,
                  std::uint32_t size)
{
    // Null data is allowed with size 0 and stores an empty value.
    if (data == nullptr && size > 0)
        return EINVAL;
    key_table& keys = table();
    std::lock_guard guard(keys.lock);
    const open_key* found = find_key(keys, key);
    if (found == nullptr)
        return EBADF;
    if ((found->access & kRegSetValue) == 0)
        return EACCES;

    reg_values values;
    // A key file removed since opening starts from no values and is recreated; any other read
    // error aborts before writing.
    if (const int error = reg_load_file(found->file, &values); error != 0 && error != ENOENT)
        return error;
    std::string bytes;
    if (size > 0)
        bytes.assign(static_cast<const char*>(data), size);
    put_value(values, reg_value{std::string(name), type, std::move(bytes)});
    // The whole file is rewritten while the lock is still held, so two threads setting values on
    // one key keep both.
    return reg_save_file(found->file, values);
}

} // namespace plat
