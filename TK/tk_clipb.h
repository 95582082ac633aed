// tk_copy_to_clipboard: puts a text on the system's clipboard as plain
// text. The toolkit knows no GUI: the text goes to a writer that the
// wizard framework sets at its start; without one it is only traced.
// Nothing is reported to the caller.
#pragma once

#include <functional>
#include <string>

void tk_copy_to_clipboard(const std::string& text);

std::function<void(const std::string& text)>& tk_clipboard_writer();
