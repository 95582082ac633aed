/*
 * Hands a text to whatever writer the process put in the function-local slot, or traces and drops
 * it while the slot is empty.
 */
#include "tk_clipb.h"

#include "tk_trace.h"

void tk_copy_to_clipboard(const std::string& text)
{
    tk_trace(2, "tk_copy_to_clipboard");
    auto& writer = tk_clipboard_writer();
    if (!writer) {
        tk_trace(1, "No clipboard to write to");
        return;
    }
    writer(text);
}

std::function<void(const std::string& text)>& tk_clipboard_writer()
{
    static std::function<void(const std::string& text)> writer;
    return writer;
}
