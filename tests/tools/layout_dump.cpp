// layout_dump: runs the two passes of a conversion over pages of a PDF and
// prints what the layout core made of them, for checking fixtures and real
// pages by eye and by test:
//   - the raster pass at 150 dpi: the thin rules it deferred (pixels);
//   - the page start of the text pass: the ruled tables and their cells;
//   - the text pass at 72 dpi: every word with its box, face, size, colour,
//     underline and ruled cell (points);
//   - the layout: blocks with their lines, then the regions (kind, columns,
//     lines per column, nested and ruled-table regions) and the page's
//     column grid.
//
// usage: layout_dump FILE.pdf [FIRST [LAST]] [--pswd=PASSWORD] [--quiet] [--text-only]
//                    [--word [--tab]] [--links]
// --quiet runs the passes and prints nothing (for timing); --text-only
// leaves out the raster pass (and so the rules and ruled tables); --word
// lays the pages out as the word processor does (--tab: with its tables
// setting on); --links prints the page's URI links with their areas and the
// link of every laid-out word that has one.
#include "pdf_doc.h"
#include "pdf_link.h"
#include "pdf_rast.h"
#include "pdf_tdev.h"
#include "pdf_text.h"
#include "pdf_ulin.h"
#include "pdf_wdth.h"
#include "tk_excep.h"
#include "../support/utf8.h"


#include <poppler/Link.h>
#include <poppler/PDFDoc.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using pdfr::pdf_global_params;
using pdfr::pdf_open_document;
using pdfr::pdf_text_device;

namespace {

// Resolution of the raster pass; the deferred rules come back in pixels at this scale, which
// dump_rules prints.
constexpr double kRasterDpi = 150;
// Option flags that main sets once from the command line and every dump function reads.
bool quiet = false;
bool text_only = false;
bool word_layout = false;
bool word_tables = false;
bool show_links = false;

// word_tables only counts with --word; the same profile feeds the page context, the region builder
// and the region kinds, so all of them agree.
const pdfr::layout_profile& profile()
{
    return word_layout ? pdfr::word_layout_profile(word_tables) : pdfr::shared_layout_profile();
}

// Converts the first len code points to UTF-8; text must hold at least len entries.
std::string utf8(const std::vector<Unicode>& text, int len)
{
    std::string out;
    for (int i = 0; i < len; ++i)
        test_support::append_utf8(out, text[static_cast<std::size_t>(i)]);
    return out;
}

void dump_rules(const pdfr::pdf_uline_processor& processor)
{
    if (quiet)
        return;
    // Prints the candidates the raster pass deferred, before tableBuilding runs on them.
    std::printf("rules %zu (pixels)\n", processor.candidates().size());
    for (const pdfr::line_item& rule : processor.candidates())
        std::printf("  rule x %.0f..%.0f y %.0f..%.0f group %d\n", rule.x_min, rule.x_max, rule.y_min, rule.y_max,
                    rule.group);
}

void dump_tables(const pdfr::pdf_uline_processor& processor)
{
    if (quiet)
        return;
    std::printf("tables %zu\n", processor.reg_items().size());
    for (const pdfr::reg_item& table : processor.reg_items()) {
        std::printf("  table %d box %.2f,%.2f..%.2f,%.2f edges %d x %d border %.2f cells %zu\n", table.number,
                    table.x_min, table.y_min, table.x_max, table.y_max, table.row_edges, table.column_edges,
                    table.border_width, table.cells.size());
        // The printed cell number is cell_id::make of the table number and the cell's index, the
        // same kind of id process_is_inCell returns for each word in dump_words.
        for (std::size_t i = 0; i < table.cells.size(); ++i) {
            const pdfr::reg_cell& cell = table.cells[i];
            std::printf("    cell %d %.2f,%.2f..%.2f,%.2f\n", pdfr::cell_id::make(table.number, static_cast<int>(i)),
                        cell.x_min, cell.y_min, cell.x_max, cell.y_max);
        }
        if (!table.column_tops.empty()) {
            std::printf("    column tops");
            for (const double top : table.column_tops)
                std::printf(" %.2f", top);
            std::printf("\n");
        }
        for (const pdfr::reg_head_rule& head : table.head_rules)
            std::printf("    head rule y %.2f x %.2f..%.2f\n", head.y, head.x_min, head.x_max);
    }
}

// Walks the raw words of the text pass, before coalesce, in each of the four rotation pools, and
// looks up each word's ruled cell from its box.
void dump_words(const pdfr::TextPage& page, const pdfr::pdf_uline_processor& processor)
{
    if (quiet)
        return;
    for (int rot = 0; rot < 4; ++rot) {
        const pdfr::TextPool* pool = page.collector().pools[static_cast<std::size_t>(rot)].get();
        // A rotation without a pool is skipped.
        if (pool == nullptr)
            continue;
        // Each index from minBaseIdx to maxBaseIdx inclusive holds a list of words linked through
        // next.
        for (int idx = pool->minBaseIdx; idx <= pool->maxBaseIdx; ++idx) {
            for (const pdfr::TextWord* w = pool->getPool(idx); w != nullptr; w = w->next) {
                // A result of 0 means no ruled cell holds the word's box.
                const int cell = processor.process_is_inCell(w->xMin, w->xMax, w->yMin, w->yMax);
                std::printf("  word \"%s\" rot %d box %.2f,%.2f..%.2f,%.2f base %.2f %s/%s%s%s size %.2f "
                            "colour %d,%d,%d%s cell %d\n",
                            utf8(w->text, w->len).c_str(), w->rot, w->xMin, w->yMin, w->xMax, w->yMax, w->base, w->fontId.c_str(),
                            w->faceName.c_str(), w->bold ? " bold" : "", w->italic ? " italic" : "", w->fontSize,
                            w->colorR, w->colorG, w->colorB, w->ruleUnderlined ? " underlined" : "", cell);
            }
        }
    }
}

// The page's URI links, their areas in device space (points, y down).
void dump_annotations(PDFDoc& doc, int page)
{
    // Without a links object for the page nothing is printed.
    const auto links = doc.getLinks(page);
    if (!links)
        return;
    const double height = doc.getPageCropHeight(page);
    // Maps PDF space to device space: x is kept and y becomes height - y, so on a 792 pt crop box
    // a point 10 pt above the bottom lands at y 782.
    const std::array<double, 6> flip{1, 0, 0, -1, 0, height};
    for (AnnotLink* link : links->getLinks()) {
        // Only the links that pdf_read_uri_link returns are printed.
        if (const auto found = pdfr::pdf_read_uri_link(*link, flip))
            std::printf("  annotation %.2f,%.2f..%.2f,%.2f %s\n", found->area.x_min, found->area.y_min,
                        found->area.x_max, found->area.y_max, found->uri->getURI().c_str());
    }
}

void dump_blocks(const pdfr::TextLayout& layout)
{
    // Runs after coalesce, so these are the grouped blocks and lines, not the raw words.
    std::printf("blocks %d primaryRot %d %s\n", layout.nBlocks, layout.primaryRot, layout.primaryLR ? "LR" : "RL");
    for (const pdfr::TextBlock* block : layout.blocks) {
        // The column range is the block's first column and one past its last, col + nColumns.
        std::printf("  block rot %d box %.2f,%.2f..%.2f,%.2f lines %d columns %d..%d\n", block->rot, block->xMin,
                    block->yMin, block->xMax, block->yMax, block->nLines, block->col,
                    block->col + block->nColumns);
        for (const pdfr::TextLine* line = block->lines; line != nullptr; line = line->next) {
            std::printf("    line base %.2f box %.2f,%.2f..%.2f,%.2f cell %d mark %d \"%s\"\n", line->base,
                        line->xMin, line->yMin, line->xMax, line->yMax, line->cellId, line->groupMark,
                        utf8(line->text, line->len).c_str());
            // The per-word link lines need --links; every line is still printed without it.
            if (!show_links)
                continue;
            for (const pdfr::TextWord* w = line->words; w != nullptr; w = w->next)
                if (w->uriAction != nullptr)
                    std::printf("      link \"%s\" %s\n", utf8(w->text, w->len).c_str(), w->uriAction->getURI().c_str());
        }
    }
}

// Prints one region, then recurses into the regions nested in its columns, two indent levels
// deeper each time.
void dump_region(const pdfr::TextRegion& region, int depth)
{
    // Two blanks per level; top-level regions start at depth 1.
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    // The kind is computed from the region with the same profile the layout used; "ruled" marks a
    // non-zero ruleWidth20.
    std::printf("%sregion %d kind %.1f columns %d box %.2f,%.2f..%.2f,%.2f%s\n", indent.c_str(), region.id,
                pdfr::TextPage::getRegionKind(region, profile()), region.nColumns, region.xMin, region.yMin, region.xMax,
                region.yMax, region.ruleWidth20 != 0 ? " ruled" : "");
    if (!region.rowLabels.empty())
        std::printf("%s  row labels %zu\n", indent.c_str(), region.rowLabels.size());
    for (const pdfr::TextLine* line : region.rowLabels)
        std::printf("%s    \"%s\"\n", indent.c_str(), utf8(line->text, line->len).c_str());
    for (const auto& column : region.columns) {
        std::printf("%s  column %.2f..%.2f lines %zu%s%s\n", indent.c_str(), column->xMin, column->xMax,
                    column->lines.size(), column->leftAligned ? " left" : "", column->rightAligned ? " right" : "");
        for (const pdfr::TextLine* line : column->lines)
            std::printf("%s    \"%s\"\n", indent.c_str(), utf8(line->text, line->len).c_str());
        for (const auto& nested : column->regions)
            dump_region(*nested, depth + 2);
    }
}

// Builds the regions and the grid even with --quiet, so timing runs include this work and only the
// printing is skipped.
void dump_regions(const pdfr::TextLayout& layout, const pdfr::pdf_uline_processor& processor)
{
    // Ruled tables come from the processor's reg_items; with --text-only tableBuilding is not
    // called for the page.
    pdfr::PageRegionsBuilding builder(layout.blocks.data(), layout.nBlocks, &processor.reg_items(), profile());
    pdfr::ColumnGrid grid;
    grid.build(builder.regions);
    if (quiet)
        return;
    std::printf("regions %zu\n", builder.regions.size());
    for (const auto& region : builder.regions)
        dump_region(*region, 1);
    std::printf("grid %d columns:", grid.count);
    // At most count + 1 edges are printed, and never past the end of edges.
    for (int i = 0; i <= grid.count && i < static_cast<int>(grid.edges.size()); ++i)
        std::printf(" %.2f", grid.edges[static_cast<std::size_t>(i)]);
    std::printf("\n");
}

// One processor, width getter, raster device and text device serve every page, so each page ends
// by undoing the rules and resetting the processor before the next one.
int dump(const std::string& file, int first, int last, const std::optional<std::string>& password)
{
    pdf_global_params params;
    const auto doc = pdf_open_document(file, password, password);
    const int count = doc->getNumPages();
    // A last of 0 or below, or past the end, means the last page; first is not checked, so a first
    // past last prints nothing.
    if (last <= 0 || last > count)
        last = count;
    // With --word the table setting follows --tab and the word-processor build is used; otherwise
    // tables are on with the full build.
    pdfr::pdf_uline_processor processor(word_layout ? word_tables : true,
                                        word_layout ? pdfr::uline_build::word_processor : pdfr::uline_build::full);
    pdfr::pdf_width_getter widths;
    const pdfr::page_context context(profile(), &processor, &widths);
    SplashColor paper = {255, 255, 255};
    pdfr::pdf_raster_dev raster(paper, &processor);
    raster.startDoc(doc.get());
    // The text device reaches the same processor through context, so its words can be matched
    // against the rules and cells of the raster pass.
    pdf_text_device text("layout_dump", false, context);
    for (int page = first; page <= last; ++page) {
        if (!quiet)
            std::printf("page %d\n", page);
        if (!text_only) {
            // The raster pass at 150 dpi, during which the processor collects candidate rules.
            doc->displayPage(&raster, page, kRasterDpi, kRasterDpi, 0, false, true, false);
            dump_rules(processor);
            // Builds the ruled tables before the text pass, so cells are known when the words are
            // collected and dumped.
            processor.tableBuilding();
            dump_tables(processor);
        }
        text.collect_page(*doc, page);
        if (show_links && !quiet)
            dump_annotations(*doc, page);
        if (!quiet)
            std::printf("underlines %zu\n", processor.underlines().size());
        dump_words(text.text_page(), processor);
        // dump_words runs before this, so it lists the words as collected and not as grouped.
        text.text_page().coalesce();
        if (!quiet)
            dump_blocks(text.text_page().layout());
        dump_regions(text.text_page().layout(), processor);
        // Repaints the deferred rules into the raster bitmap; skipped with --text-only, where no
        // page was rasterised.
        if (!text_only)
            processor.undo_lines(raster.getBitmap());
        // flush and the static clear_min_table_top reset what the processor keeps, so the next
        // page starts afresh.
        processor.flush();
        pdfr::pdf_uline_processor::clear_min_table_top();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string file;
    std::optional<std::string> password;
    // The first number is FIRST and the second LAST; LAST starts at 0, which dump reads as the
    // last page.
    int numbers[2] = {1, 0};
    // Counts the numbers given; any after the second are ignored.
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options may appear anywhere; the first other argument is the file.
        if (arg == "--quiet")
            quiet = true;
        else if (arg == "--text-only")
            text_only = true;
        else if (arg == "--word")
            word_layout = true;
        else if (arg == "--tab")
            word_tables = true;
        else if (arg == "--links")
            show_links = true;
        else if (arg.rfind("--pswd=", 0) == 0)
            password = arg.substr(7);
        else if (file.empty())
            file = arg;
        else if (given < 2)
            numbers[given++] = std::atoi(arg.c_str());
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: layout_dump FILE.pdf [FIRST [LAST]] [--pswd=PASSWORD] [--quiet] [--text-only] "
                             "[--word [--tab]] [--links]\n");
        return 2;
    }
    try {
        // FIRST under 1 becomes 1, one number dumps only that page and none dumps all pages:
        // "x.pdf 3" gives first 3 and last 3.
        return dump(file, numbers[0] < 1 ? 1 : numbers[0], given >= 2 ? numbers[1] : (given == 1 ? numbers[0] : 0),
                    password);
    } catch (const tk_exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
