// pdf_stage: the files one run writes into a destination folder, each
// written under a temporary name in that folder and put in place only when
// the run has succeeded. A run that fails or stops discards them, so what
// the folder held before stays as it was.
//
//   pdf_stage stage(folder);
//   write(stage.stage("page_001.html"));      a temporary, created
//   write(stage.stage("index.html", true));   exclusively; true: put in
//   ...                                       place after the others
//   stage.commit();                           renames them all in place
//
// A temporary is "<name>.stage~<n>" with the first n whose name is free:
// it is created with O_CREAT|O_EXCL|O_NOFOLLOW, so it is never a file or
// a link someone else left there, nor shared with another run writing into
// the same folder. The commit holds an exclusive lock on the folder, so
// the files of two runs that end at once are not mixed. A file put in
// place over an existing one gets that file's permission bits.
#pragma once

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

    // The temporary path to write `name` to (a file name in the folder),
    // an empty file created for it. The same name again gives the same
    // temporary, as it is (to append to it or write it anew). Files staged
    // `last` are put in place after all others. Empty, and traced, when
    // the folder holds under that name what could not be opened for
    // writing either (a folder, a file that may not be written), or when
    // no temporary can be created: the caller reports it as a file it
    // cannot create.
    std::string stage(const std::string& name, bool last = false);

    // Puts `name`, staged and written, in place at once when the folder
    // holds nothing of that name; a file that would replace another waits
    // for commit(). Never replaces anything.
    void place_if_new(const std::string& name);

    // Puts every file still staged in place: in the order staged, those
    // staged `last` at the end. Throws a level-1 tk_exception when one
    // cannot be put in place; the others not yet in place are discarded.
    void commit();

    // Removes the temporaries not yet in place.
    void discard() noexcept;

    // The temporary name of `name` at attempt n (0 first).
    static std::string temporary_name(const std::string& name, int attempt);
    // Attempts at a free temporary name before the run fails.
    static constexpr int kAttempts = 100;

private:
    struct staged {
        std::string name;
        std::string temporary;  // full path
        bool last = false;
    };
    staged* find(const std::string& name);
    void put_in_place(const staged& file);

    std::string folder_;
    std::vector<staged> files_;
    std::vector<pdf_placed_file>* placed_;
};

}  // namespace pdfr
