// pdf_place: a file the run wrote under a temporary name put in place of
// its real name, inside a folder opened once.
//
// The temporaries live in the destination's folder, where others may be
// able to write too (a shared folder, Downloads). Nothing done to the
// names between a temporary's creation and its rename may change what
// the run writes or replaces:
//
//   create    openat(folder, temporary, O_CREAT|O_EXCL|O_NOFOLLOW): never
//             a file or link that was there; the file's identity (device
//             and inode) is read from the descriptor that made it, and
//             the file is written only through that descriptor
//   place     the temporary must still hold that identity (a regular
//             file, the link itself when it is a link); then it is
//             renamed relative to the folder's descriptor, exchanged with
//             the file the name held (which stays under the temporary
//             name); then the real name must hold the identity, or the
//             step is undone
//   undo      puts back what the step replaced (a commit that fails
//             midway undoes the steps already made, the last first)
//   settle    removes the replaced file kept under the temporary name
//
// Names taken relative to the folder's descriptor are not redirected by a
// folder renamed or replaced meanwhile.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace pdfr {

// The identity of a file: what a name must still hold to be the file the
// run wrote.
struct pdf_file_id {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const pdf_file_id&) const = default;
};

// The identity of an open descriptor; none when fstat fails.
std::optional<pdf_file_id> pdf_descriptor_id(int descriptor);

// True when `name` in the folder is a regular file of that identity (a link
// there is never followed: it is no regular file).
bool pdf_name_holds(int folder, const std::string& name, const pdf_file_id& id);

// Creates `name` in the folder, exclusively and never through a link, open
// for reading and writing; -1 and errno when it cannot.
int pdf_create_exclusive(int folder, const std::string& name, mode_t mode);

// Opens `name` in the folder again only when it holds that identity (to set
// its mode once its own descriptor was closed); -1 otherwise.
int pdf_open_if_holds(int folder, const std::string& name, const pdf_file_id& id);

// The cause told when a name no longer holds the file the run wrote.
extern const char kReplacedMeanwhile[];

enum class place_result {
    placed,
    not_the_runs,  // the temporary or, after the rename, the name held another file
    failed,        // a system call failed; errno tells why
};

// One temporary put in place (the scheme above). Not copyable: each step is
// undone or settled once.
class pdf_placement {
public:
    pdf_placement() = default;
    pdf_placement(pdf_placement&& other) noexcept;
    pdf_placement& operator=(pdf_placement&& other) noexcept;
    pdf_placement(const pdf_placement&) = delete;
    pdf_placement& operator=(const pdf_placement&) = delete;
    ~pdf_placement() = default;

    // Puts `temporary`, which must hold `id`, in place of `name`. A name
    // that holds a folder is not replaced (EISDIR).
    place_result place(int folder, const std::string& temporary, const std::string& name, const pdf_file_id& id);
    // The same only while the name is free: a hard link to the temporary,
    // or, on a file system without them, a rename that replaces nothing.
    // A name that is taken, or taken meanwhile, keeps its file (failed,
    // EEXIST). settle() then removes the temporary's name.
    place_result place_if_free(int folder, const std::string& temporary, const std::string& name,
                               const pdf_file_id& id);
    // Puts back what place() replaced; a name that was new goes back to
    // the temporary name. Nothing after settle().
    void undo() noexcept;
    // The file the name held before is removed. Nothing after undo().
    void settle() noexcept;

    // The name held nothing before this step.
    bool name_was_new() const { return kind_ == kind::added || kind_ == kind::linked; }

private:
    enum class kind { none, added, linked, exchanged, backed_up, overwritten };
    // After the step: the name holds the run's file, or the step is undone.
    place_result confirm(const pdf_file_id& id);
    int folder_ = -1;
    std::string temporary_;
    std::string name_;
    std::string backup_;  // backed_up: where the replaced file waits
    kind kind_ = kind::none;
};

}  // namespace pdfr
