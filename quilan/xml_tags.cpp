/*
 * Holds the seven element names, starting from the defaults, and turns each into its open and
 * close text for the writers. Names reach names_ only through set or restore, which both check the
 * name first: set refuses a bad name by throwing, and restore puts the default in its place. So an
 * open or close text built from names_ is always either empty or a well-formed tag.
 */
#include "xml_tags.h"

#include "tk_excep.h"
#include "tk_trace.h"

const char kInvalidXmlTag[] =
    "XML tag is not valid. You can use only alphanumeric symbols \n(A-Z, a-z, 0-9) and underscore (_) to compose "
    "XML tags.";

namespace {

// index casts the enum to a position, so this order must match xml_tag's enumerators: xml_tag::par
// is 4, and kDefaults[4] is "par".
constexpr std::array<const char*, kXmlTagCount> kDefaults = {"cell", "column", "line", "page", "par", "row", "table"};

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

xml_tags::xml_tags()
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        names_[i] = kDefaults[i];
    tk_trace(2, "xml_tags::ctor");
}

xml_tags::~xml_tags() = default;

bool xml_tags::is_valid_name(const std::string& text)
{
    // An empty name is accepted because it switches its element off, not because it is a name.
    if (text.empty())
        return true;
    // An XML name may not begin with a digit.
    if (!is_ascii_letter(text[0]) && text[0] != '_')
        return false;
    for (const char c : text)
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_')
            return false;
    return true;
}

const char* xml_tags::default_name(xml_tag which)
{
    return kDefaults[index(which)];
}

void xml_tags::set(xml_tag which, const std::string& text)
{
    if (!is_valid_name(text))
        throw tk_exception(kInvalidXmlTag, tk_level::error);
    names_[index(which)] = text;
}

void xml_tags::restore(xml_tag which, const std::string& text)
{
    // Unlike set this never throws, so settings read from the store cannot stop the program from
    // starting.
    names_[index(which)] = is_valid_name(text) ? text : std::string(default_name(which));
}

std::string xml_tags::make_tag(const char* prefix, const std::string& name)
{
    TK_CHECK(prefix != nullptr);
    TK_CHECK(*prefix != '\0');
    if (name.empty())
        return {};
    // make_tag("</", "row") gives "</row>".
    return prefix + name + ">";
}
