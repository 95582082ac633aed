// insertion_list: a list that takes each new item before the first listed
// item a test accepts (at the end when none does), as a scan of a plain
// vector from its start would, without scanning the whole list.
//
// The line builder's orders compare with tolerances (rows within a share
// of the font size, blocks that overlap a row), so they are no strict
// orders: the list an insertion builds depends on every earlier insertion,
// and the first accepting item is all that can be asked. The list is kept
// in chunks of at most kMaxChunk items, each with a summary of its items
// (the largest values of the coordinates the test reads). An insertion
// asks each chunk's summary whether the test could accept any of its
// items, passes over the chunks that cannot, and scans the first one that
// may item by item; when none of its items accepts, the scan goes on with
// the next chunk that may. So it finds the same item as the full scan,
// and on a page of rows it scans a few chunks instead of every line above.
// A chunk grown past kMaxChunk splits in two.
//
//   Summary   default-constructed for no item; add(item) widens it
//   before    before(item, listed): the item goes in front of `listed`
//   may_hold  may_hold(summary, item): false only when before(item, x) is
//             false for every x the summary covers
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace selkin {

template <class Item, class Summary>
class insertion_list {
public:
    static constexpr std::size_t kMaxChunk = 256;

    template <class Before, class MayHold>
    void insert(const Item& item, Before before, MayHold may_hold)
    {
        ++size_;
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            chunk& in = chunks_[c];
            if (!may_hold(in.summary, item))
                continue;
            const auto at =
                std::find_if(in.items.begin(), in.items.end(), [&](const Item& listed) { return before(item, listed); });
            if (at == in.items.end())
                continue;
            in.items.insert(at, item);
            in.summary.add(item);
            if (in.items.size() > kMaxChunk)
                split(c);
            return;
        }
        if (chunks_.empty() || chunks_.back().items.size() >= kMaxChunk)
            chunks_.emplace_back();
        chunks_.back().items.push_back(item);
        chunks_.back().summary.add(item);
    }

    // The items in list order.
    std::vector<Item> items() const
    {
        std::vector<Item> all;
        all.reserve(size_);
        for (const chunk& c : chunks_)
            all.insert(all.end(), c.items.begin(), c.items.end());
        return all;
    }

    std::size_t size() const { return size_; }

private:
    struct chunk {
        std::vector<Item> items;
        Summary summary;
    };

    // The upper half of chunk c becomes the chunk after it; both
    // summaries are made anew.
    void split(std::size_t c)
    {
        chunk upper;
        const auto half = chunks_[c].items.begin() + static_cast<std::ptrdiff_t>(chunks_[c].items.size() / 2);
        upper.items.assign(half, chunks_[c].items.end());
        chunks_[c].items.erase(half, chunks_[c].items.end());
        chunks_[c].summary = Summary{};
        for (const Item& listed : chunks_[c].items)
            chunks_[c].summary.add(listed);
        for (const Item& listed : upper.items)
            upper.summary.add(listed);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(upper));
    }

    std::vector<chunk> chunks_;
    std::size_t size_ = 0;
};

}  // namespace selkin
