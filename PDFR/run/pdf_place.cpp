/*
 * Puts a file written under a temporary name in place of a real name, with every step taken by
 * name relative to one folder descriptor. place() first checks that the temporary still holds the
 * written file's device and inode. It then renames the temporary to a free name, or exchanges it
 * with the file the name holds. Where the exchange is missing, it keeps the old file under a
 * hard-linked backup name, or overwrites it for good. place_if_free() only links or renames into a
 * free name. Each step records its kind, so confirm() can undo it when the name ends up holding
 * another file, and a later undo() or settle() reverses or finishes it once.
 */
#include "pdf_place.h"

#include "tk_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pdfr {

const char kReplacedMeanwhile[] = "the file written was replaced by another one during the conversion";

namespace {

// Backup names tried where a folder's file system cannot exchange two names.
constexpr int kBackupAttempts = 100;

// Any other errno from renameat2 is treated as a real failure and ends the step, instead of
// falling back to the plain rename.
bool cannot_exchange(int error)
{
    // File systems without the exchange (or without renameat2 at all).
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

}  // namespace

std::optional<pdf_file_id> pdf_descriptor_id(int descriptor)
{
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return pdf_file_id{info.st_dev, info.st_ino};
}

bool pdf_name_holds(int folder, const std::string& name, const pdf_file_id& id)
{
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link at the name look like a link, never like the file it points
    // to, so S_ISREG rejects it.
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           pdf_file_id{info.st_dev, info.st_ino} == id;
}

int pdf_create_exclusive(int folder, const std::string& name, mode_t mode)
{
    return ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int pdf_open_if_holds(int folder, const std::string& name, const pdf_file_id& id)
{
    // O_NONBLOCK: a pipe planted at the name does not hang the open.
    const int descriptor = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    // The identity is checked on the opened descriptor, not on the name, so a swap between the
    // open and the check cannot slip another file in; a mismatch is reported as EPERM.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || !(pdf_file_id{info.st_dev, info.st_ino} == id)) {
        ::close(descriptor);
        errno = EPERM;
        return -1;
    }
    return descriptor;
}

pdf_placement::pdf_placement(pdf_placement&& other) noexcept
    : folder_(other.folder_), temporary_(std::move(other.temporary_)), name_(std::move(other.name_)),
      backup_(std::move(other.backup_)), kind_(std::exchange(other.kind_, kind::none))
{
}

pdf_placement& pdf_placement::operator=(pdf_placement&& other) noexcept
{
    folder_ = other.folder_;
    temporary_ = std::move(other.temporary_);
    name_ = std::move(other.name_);
    backup_ = std::move(other.backup_);
    kind_ = std::exchange(other.kind_, kind::none);
    return *this;
}

place_result pdf_placement::place(int folder, const std::string& temporary, const std::string& name,
                                  const pdf_file_id& id)
{
    folder_ = folder;
    temporary_ = temporary;
    name_ = name;
    kind_ = kind::none;
    if (!pdf_name_holds(folder, temporary, id))
        return place_result::not_the_runs;

    struct stat old {};
    // A symbolic link at the name counts as held, and it is the link itself that gets replaced,
    // not its target.
    bool held = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!held) {
        // RENAME_NOREPLACE fails with EEXIST if a file appeared after the fstatat, and that case
        // moves on to the held branch below.
        if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            kind_ = kind::added;
        } else if (cannot_exchange(errno)) {
            // The name was free a moment ago.
            if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
                return place_result::failed;
            kind_ = kind::added;
        } else if (errno == EEXIST) {
            held = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
            if (!held)
                return place_result::failed;
        } else {
            return place_result::failed;
        }
    }
    if (held) {
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            return place_result::failed;
        }
        // The exchange leaves the old file under the temporary name, where undo() can swap it back
        // and settle() can remove it.
        if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
            kind_ = kind::exchanged;
        } else if (cannot_exchange(errno)) {
            // The replaced file waits under a second name of its own (a hard
            // link); a file system without hard links replaces it for good.
            for (int attempt = 0; attempt < kBackupAttempts && kind_ == kind::none; ++attempt) {
                // Tries the names temporary.old0 to temporary.old99; an EEXIST moves on to the
                // next one, and any other link failure stops the search.
                backup_ = temporary + ".old" + std::to_string(attempt);
                if (::linkat(folder, name.c_str(), folder, backup_.c_str(), 0) == 0)
                    kind_ = kind::backed_up;
                else if (errno != EEXIST)
                    break;
            }
            // No backup was made (no hard links, or all 100 names taken), so the rename below
            // destroys the old file and undo() can only trace it.
            if (kind_ == kind::none)
                kind_ = kind::overwritten;
            if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
                const int cause = errno;
                // A failed rename leaves the name unchanged, so only the backup link is dropped,
                // and errno is restored after unlinkat.
                if (kind_ == kind::backed_up)
                    ::unlinkat(folder, backup_.c_str(), 0);
                kind_ = kind::none;
                errno = cause;
                return place_result::failed;
            }
        } else {
            return place_result::failed;
        }
    }
    // The temporary may have been swapped between the test and the rename.
    return confirm(id);
}

place_result pdf_placement::place_if_free(int folder, const std::string& temporary, const std::string& name,
                                          const pdf_file_id& id)
{
    folder_ = folder;
    temporary_ = temporary;
    name_ = name;
    kind_ = kind::none;
    if (!pdf_name_holds(folder, temporary, id))
        return place_result::not_the_runs;
    // The hard link fails with EEXIST when the name is taken, so it never replaces anything. Only
    // another failure, such as a file system without hard links, tries the non-replacing rename.
    if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0)
        kind_ = kind::linked;
    else if (errno != EEXIST && ::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        kind_ = kind::added;
    else
        return place_result::failed;
    // The link was made to whatever the temporary held at that moment.
    return confirm(id);
}

place_result pdf_placement::confirm(const pdf_file_id& id)
{
    // Runs after every successful step: a name that no longer holds the identity means the
    // temporary was swapped, so the step is reversed.
    if (pdf_name_holds(folder_, name_, id))
        return place_result::placed;
    tk_trace(1, "%s was replaced before it was put in place", temporary_.c_str());
    undo();
    return place_result::not_the_runs;
}

void pdf_placement::undo() noexcept
{
    // The kind is reset first, so a second undo, or a settle after it, does nothing.
    switch (std::exchange(kind_, kind::none)) {
    case kind::added:
        if (::renameat2(folder_, name_.c_str(), folder_, temporary_.c_str(), RENAME_NOREPLACE) != 0)
            ::unlinkat(folder_, name_.c_str(), 0);
        break;
    case kind::linked:
        ::unlinkat(folder_, name_.c_str(), 0);
        break;
    case kind::exchanged:
        ::renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_EXCHANGE);
        break;
    case kind::backed_up:
        ::renameat(folder_, backup_.c_str(), folder_, name_.c_str());
        break;
    case kind::overwritten:
        tk_trace(1, "%s cannot be put back", name_.c_str());
        break;
    case kind::none:
        break;
    }
}

void pdf_placement::settle() noexcept
{
    switch (std::exchange(kind_, kind::none)) {
    case kind::linked:
    case kind::exchanged:
        ::unlinkat(folder_, temporary_.c_str(), 0);
        break;
    case kind::backed_up:
        ::unlinkat(folder_, backup_.c_str(), 0);
        break;
    // Nothing is left to remove: the temporary name was renamed away, or the overwritten file is
    // already gone.
    case kind::added:
    case kind::overwritten:
    case kind::none:
        break;
    }
}

}  // namespace pdfr
