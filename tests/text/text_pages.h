// Helpers of the text collection tests: a fixture document drawn through
// pdf_text_device at 72 dpi, and its words looked up by text.
#pragma once

#include "pdf_doc.h"
#include "pdf_fixture.h"
#include "pdf_tdev.h"
#include "pdf_text.h"
#include "utf8.h"

#include <poppler/PDFDoc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace text_test {

// The characters of a word as UTF-8.
inline std::string utf8(const pdfr::TextWord& word)
{
    std::string out;
    for (int i = 0; i < word.len; ++i) {
        const Unicode u = word.text[static_cast<std::size_t>(i)];
        test_support::append_utf8(out, u);
    }
    return out;
}

// Every pooled word: rotation 0 to 3, buckets in baseline order, each
// bucket in its own order.
inline std::vector<const pdfr::TextWord*> pooled_words(const pdfr::TextPage& page)
{
    std::vector<const pdfr::TextWord*> words;
    for (const auto& pool : page.collector().pools) {
        if (!pool)
            continue;
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx)
            for (const pdfr::TextWord* w = pool->getPool(idx); w != nullptr; w = w->next)
                words.push_back(w);
    }
    return words;
}

inline std::vector<std::string> pooled_texts(const pdfr::TextPage& page)
{
    std::vector<std::string> texts;
    for (const auto* w : pooled_words(page))
        texts.push_back(utf8(*w));
    return texts;
}

// The first pooled word with this text, or null.
inline const pdfr::TextWord* find_word(const pdfr::TextPage& page, std::string_view text)
{
    for (const auto* w : pooled_words(page))
        if (utf8(*w) == text)
            return w;
    return nullptr;
}

// Draws page 1 of fixture documents into a device. The library's
// parameters live as long as the object, and so does the last document:
// the words' link actions belong to it.
class page_collector {
public:
    page_collector()
        : folder_(std::filesystem::temp_directory_path() /
                  ("text_collect_" + std::to_string(::getpid()) + "_" + std::to_string(next_id_++)))
    {
        std::filesystem::create_directories(folder_);
    }
    ~page_collector()
    {
        doc_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    page_collector(const page_collector&) = delete;
    page_collector& operator=(const page_collector&) = delete;

    void collect(pdfr::pdf_text_device& device, std::string_view pdf_bytes)
    {
        const auto path = folder_ / ("page" + std::to_string(count_++) + ".pdf");
        pdf_fixture::write_file(path, pdf_bytes);
        doc_ = pdfr::pdf_open_document(path.string(), std::nullopt, std::nullopt);
        device.collect_page(*doc_, 1);
    }
    void collect(pdfr::pdf_text_device& device, const pdf_fixture::document& doc) { collect(device, doc.bytes()); }

private:
    static inline std::atomic<int> next_id_{0};
    pdfr::pdf_global_params params_;
    std::filesystem::path folder_;
    int count_ = 0;
    std::unique_ptr<PDFDoc> doc_;
};

}  // namespace text_test
