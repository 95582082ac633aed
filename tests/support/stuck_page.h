// The page on which the PDF library is stuck inside one call: a page of one
// line whose document holds a form of fields that name each other (each
// field's kids all the others), which the library walks in every order as
// the page is drawn. No stop check comes while it does.
#pragma once

#include "pdf_fixture.h"

#include <cstddef>
#include <string>

namespace test_support {

// Fourteen fields: 14! orders, far more than anyone waits for.
inline constexpr std::size_t kLoopingFields = 14;

inline std::string stuck_page_bytes()
{
    pdf_fixture::document form;
    form.add_page(612, 792).text(72, 700, "A form", {.size = 24});
    return pdf_fixture::damage::fields_naming_each_other(form.bytes(), kLoopingFields);
}

}  // namespace test_support
