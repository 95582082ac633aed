// What the console agents check before a conversion, in this order: a
// source was given and can be read, the document opens with the password
// (given as owner and user password, as the run gives it), and the
// destination is the one given or the source's path with the product's
// extension. Refusals end the process through exit_with_message (console
// builds) or raise the document's tk_exception.
#pragma once

#include <string>

struct pdf_agent_files {
    std::string source;
    std::string destination;
    std::string password;
};

// Returns the destination the run will write.
std::string pdf_check_agent_source(const pdf_agent_files& files, const char* extension);
