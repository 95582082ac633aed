// pdf_stage: the files one run writes into a destination folder, each
// written under a temporary name in that folder and put in place only when
// the run has succeeded. A run that fails or stops discards them, so what
// the folder held before stays as it was.
//
//   pdf_stage stage(folder);
//   write(stage.stream("page_001.html"));     a temporary, created
//   stage.finish("page_001.html");            exclusively; written whole
//   write(stage.descriptor("index.html", true));  true: put in place
//   ...                                       after the others
//   stage.commit();                           puts them all in place
//
// A temporary is "<name>.stage~<n>" with the first n whose name is free:
// it is created with O_CREAT|O_EXCL|O_NOFOLLOW, so it is never a file or
// a link someone else left there, nor shared with another run writing into
// the same folder. It is written only through the descriptor that created
// it (or a stream over a copy of it), never opened by name again, and its
// name is put in place only while it still holds that file (pdf_place.h):
// someone who may write into the folder and swaps a link in at a
// temporary's name makes the run fail, and changes neither the file the
// link points to nor any name of the set.
//
// The commit checks every temporary first and puts nothing in place when
// one is not the run's; it holds an exclusive lock on the folder, so the
// files of two runs that end at once are not mixed; each file that
// replaces another is exchanged with it, the replaced file kept under the
// temporary name until the last file is in place, so a rename that fails
// midway puts back everything already replaced: the folder holds the old
// set or the new one. A file put in place over an existing one gets that
// file's permission bits. The stop signals wait while the commit runs.
#pragma once

#include "pdf_place.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pdfr {

// A file a run put in place under a name its folder did not hold (the
// image product's pictures, each as soon as its page is done): what a
// front end that takes the run back removes, each only while the name
// still holds that file.
struct pdf_placed_file {
    std::string name;  // in the folder
    dev_t device = 0;
    ino_t inode = 0;
};

class pdf_stage {
public:
    // placed, when given, receives every file put in place under a name
    // that was new in the folder.
    explicit pdf_stage(std::string folder, std::vector<pdf_placed_file>* placed = nullptr);
    // Discards what was not committed; never throws.
    ~pdf_stage();
    pdf_stage(const pdf_stage&) = delete;
    pdf_stage& operator=(const pdf_stage&) = delete;

    // The descriptor to write `name` (a file name in the folder) through:
    // its temporary, created empty the first time, the same descriptor
    // after that. Files staged `last` are put in place after all others.
    // -1, traced and with errno telling why, when the folder cannot be
    // opened, when it holds under that name what could not be replaced (a
    // folder: EISDIR; a file that may not be written), or when no
    // temporary can be created: the caller reports it naming the file.
    int descriptor(const std::string& name, bool last = false);
    // The same file as a stream, which stays open where the last write left
    // it (to append to it) until finish(); null like descriptor().
    std::FILE* stream(const std::string& name, bool last = false);
    // `name` is written whole: its stream is flushed and closed, and its
    // descriptor is closed before the commit when the run runs out of
    // descriptors (its name is then checked against the identity kept).
    // False, with errno, when that or an earlier write failed.
    bool finish(const std::string& name);

    // Puts `name`, staged and written, in place at once when the folder
    // holds nothing of that name; a file that would replace another waits
    // for commit(). Never replaces anything. Throws a level-1 tk_exception
    // naming the file when its temporary is no longer the run's file.
    void place_if_new(const std::string& name);

    // Puts every file still staged in place (above): in the order staged,
    // those staged `last` at the end. Throws a level-1 tk_exception naming
    // the file and the cause when one is not the run's or cannot be put
    // in place; then the folder is as it was before the commit and the
    // temporaries are removed. An agent asked to stop by a signal before
    // the commit puts nothing in place: the temporaries are removed and
    // tk_final_exception ends the run without a word (tk_agent_commit).
    void commit();

    // Removes the temporaries not yet in place.
    void discard() noexcept;

    // The temporary name of `name` at attempt n (0 first).
    static std::string temporary_name(const std::string& name, int attempt);
    // Attempts at a free temporary name before the run fails.
    static constexpr int kAttempts = 100;

    // Called by the commit right before each file is put in place, with its
    // name; false makes that step fail (EIO). Tests use it to fail a
    // commit midway; empty in the programs.
    std::function<bool(const std::string& name)> before_placing;

private:
    struct staged {
        std::string name;
        std::string temporary;  // in the folder
        pdf_file_id id;
        int descriptor = -1;    // -1 once released
        std::FILE* stream = nullptr;
        int write_error = 0;    // of a stream closed early
        bool last = false;
        bool finished = false;  // written whole: its descriptor may be released
    };
    staged* find(const std::string& name);
    staged* create(const std::string& name, bool last);
    int open_folder();
    // Closes the descriptors of files whose writing is finished, for a run
    // that ran out of them.
    bool release_descriptors();
    static bool close_stream(staged& file);
    void set_mode_of_replaced(staged& file);
    std::string shown(const std::string& name) const;
    [[noreturn]] void fail_commit(const std::string& name, const std::string& cause);

    std::string folder_;
    int folder_fd_ = -1;
    std::vector<staged> files_;
    std::vector<pdf_placed_file>* placed_;
};

}  // namespace pdfr
