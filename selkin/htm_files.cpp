/*
 * Builds and writes the browsing files that surround the page files of the multi-file form: fixed
 * texts for the frameset and the page script, and texts built from the page count for the bookmark
 * list and the navigation bar. generate writes every button picture, then bookmark.html, nav.html
 * and func.js, and index.html last, each through create_image_file. create_image_file either
 * writes straight into the folder or writes through the stage's temporary and then tells the stage
 * the name is finished. The zoom menu is built here from limits its script also assumes, so the
 * two must change together.
 */
#include "htm_files.h"

#include "htm_buttons.h"

#include "pdf_stage.h"
#include "tk_excep.h"
#include "tk_stdio_file.h"
#include "tk_trace.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace selkin {

namespace {

// Head of bookmark.html up to the opening of its table; bookmark_html appends one row per page,
// and kBookmarkTail then closes the table and the document.
const char kBookmarkHead[] =
    "<html>\n<head>\n<style type=\"text/css\">\n<!--\n"
    "    .page  {text-decoration: none; font-family: Geneva, Arial, Helvetica,sans-serif; font-size: 14px; }\n"
    "    .small {font-family: Arial, Helvetica, sans-serif; font-size: 11px; }\n"
    "    A:link {text-decoration: none; color: #3300FF}\n"
    "    A:visited {text-decoration: none; color: #CC00FF}\n"
    "    A:active {text-decoration: #FF0000}\n"
    "    A:hover {text-decoration: underline; color:#FF0000}\n"
    "    img { border: 0px }\n"
    "-->\n</style>\n</head>\n<body bgcolor=\"#FFFFFF\">\n<table>\n";
const char kBookmarkRow[] =
    "  <tr>\n    <td class=\"page\"><img align=\"absbottom\" src=\"page.gif\"></img>&nbsp;<a href=\"page_%03d.html\" "
    "target=\"text\">Page&nbsp;%03d</a></td>\n  </tr>\n";
const char kBookmarkTail[] = "\n</table>\n</body>\n</html>\n";

// nav.html up to the last page's number, then the rest.
const char kNavHead[] =
    "<html>\n<head>\n<title>.</title>\n<style type=\"text/css\">\n<!--\n"
    "body { margin: 5px 5px 5px 5px; background-color: #ECEADC }\n"
    ".inputBox { width: 60px; font: 10px Arial, Helvetica, Verdana, sans-serif; color: #000000; "
    "margin: -1px 0px 0px 0px }\n"
    "img { border: 0px }\n"
    "-->\n</style>\n<script type=\"text/javascript\"><!--\n"
    "var firstpage=1;\nvar lastpage=";
// The navigation script up to the zoom menu's options. setzoom maps a zoom to the menu's row as
// 10-(zoom-100)/10, so 200 is row 0, 100 is row 10 and 50 is row 15; this holds only while
// nav_html lists options from 200 down in steps of 10. Buttons show their disabled picture at the
// ends of the page and zoom ranges, and page changes arrive from the parent as 'page' messages.
const char kNavBody[] =
    ";\nvar curpage=1;\nvar curzoom=100;\n"
    "var dp='dprev.gif';\nvar ep='eprev.gif';\nvar df='dfirst.gif';\nvar ef='efirst.gif';\n"
    "var dn='dnext.gif';\nvar en='enext.gif';\nvar dl='dlast.gif';\nvar el='elast.gif';\n"
    "var pd='dplus.gif';\nvar pl='eplus.gif';\nvar md='dminus.gif';\nvar ms='eminus.gif';\n"
    "var icons=new Array(12);\n"
    "function preloadIcons()\n{\n"
    "    var names=[dp,ep,df,ef,dn,en,dl,el,pd,pl,md,ms];\n"
    "    for (var i=0;i<names.length;i++) {\n        icons[i]=new Image();\n        icons[i].src=names[i];\n    }\n}\n"
    "function tell(message)\n{\n    if (window.parent!=window)\n        window.parent.postMessage(message,'*');\n}\n"
    "function pagerefresh()\n{\n    tell({kind:'zoom',zoom:curzoom});\n}\n"
    "function setzoom(zoom)\n{\n    zoom=Number(zoom);\n    if (zoom==curzoom)\n        return;\n"
    "    curzoom=zoom;\n    document.zoomfield.zoomlevel.selectedIndex=10-(zoom-100)/10;\n"
    "    zoombutrefresh();\n    pagerefresh();\n}\n"
    "function zoombutrefresh()\n{\n"
    "    document.images['zo'].src=(curzoom==50)?md:ms;\n"
    "    document.images['zi'].src=(curzoom==200)?pd:pl;\n}\n"
    "function navbutrefresh()\n{\n"
    "    var first=(curpage<=firstpage);\n    var last=(curpage>=lastpage);\n"
    "    document.images['rf'].src=first?df:ef;\n    document.images['pp'].src=first?dp:ep;\n"
    "    document.images['rl'].src=last?dl:el;\n    document.images['np'].src=last?dn:en;\n}\n"
    "function setcurpage(pagenum)\n{\n    pagenum=Number(pagenum);\n    if (pagenum!=curpage) {\n"
    "        curpage=pagenum;\n        navbutrefresh();\n    }\n}\n"
    "function gfp()\n{\n    openpage(firstpage);\n}\n"
    "function glp()\n{\n    openpage(lastpage);\n}\n"
    "function gpp()\n{\n    if (curpage>firstpage)\n        openpage(curpage-1);\n}\n"
    "function gnp()\n{\n    if (curpage<lastpage)\n        openpage(curpage+1);\n}\n"
    "function openpage(pagenum)\n{\n    var digits=String(pagenum);\n"
    "    while (digits.length<3)\n        digits='0'+digits;\n"
    "    tell({kind:'open',href:'page_'+digits+'.html'});\n}\n"
    "function zin()\n{\n    if (curzoom<200)\n        setzoom(Number(curzoom)+10);\n}\n"
    "function zot()\n{\n    if (curzoom>50)\n        setzoom(curzoom-10);\n}\n"
    "function _zoommenu(selObj)\n{\n    setzoom(Number(selObj.options[selObj.selectedIndex].value));\n}\n"
    "window.addEventListener('message',function(event)\n{\n"
    "    var m=event.data;\n    if (m && m.kind=='page')\n        setcurpage(m.page);\n});\n"
    "//-->\n</script>\n</head>\n"
    "<body onload=\"preloadIcons(); navbutrefresh(); zoombutrefresh();\">\n"
    "<table class=\"inputBox\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr>\n"
    "<td><a href=\"#\" onclick=\"gfp(); return false;\"><img name=\"rf\" src=\"dfirst.gif\" alt=\"First Page\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"gpp(); return false;\"><img name=\"pp\" src=\"dprev.gif\" alt=\"Previous Page\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"gnp(); return false;\"><img name=\"np\" src=\"enext.gif\" alt=\"Next Page\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"glp(); return false;\"><img name=\"rl\" src=\"elast.gif\" alt=\"Last Page\"></a></td>\n"
    "<td><a href=\"#\" onclick=\"zot(); return false;\"><img name=\"zo\" src=\"eminus.gif\" alt=\"Zoom Out\"></a></td>\n"
    "<td><form name=\"zoomfield\" style=\"margin: 0px\">"
    "<select name=\"zoomlevel\" class=\"inputBox\" onchange=\"_zoommenu(this)\">\n";
const char kNavTail[] =
    "</select></form></td>\n"
    "<td><a href=\"#\" onclick=\"zin(); return false;\"><img name=\"zi\" src=\"eplus.gif\" alt=\"Zoom In\"></a></td>\n"
    "</tr></table>\n</body>\n</html>\n";

// Bounds and step of the zoom menu that nav_html lists; the script in kNavBody writes 50, 200, 10
// and 100 as literals in zin, zot, zoombutrefresh and setzoom, so a change here needs the same
// change there.
constexpr int kZoomMost = 200;   // percent
constexpr int kZoomLeast = 50;   // percent
constexpr int kZoomStep = 10;    // percent
constexpr int kZoomDefault = 100;

}  // namespace

// The frameset has a 200-pixel left column with a 30-pixel nav row over the bookmark list. Its
// script keeps the last zoom nav sent in curzoom and resends it to the text frame each time a page
// reports itself, so a newly loaded page takes the current zoom. An 'open' message is followed
// only when its href is page_, digits and .html; any other href is ignored.
const char html_files_collection::kIndexHtml[] =
    "<html>\n<head>\n<title>.</title>\n<script type=\"text/javascript\"><!--\n"
    "var curzoom=100;\n"
    "function settitle(str)\n{\n    document.title=str;\n}\n"
    "function frameof(name)\n{\n    return document.getElementsByName(name)[0];\n}\n"
    "function tellframe(name,message)\n{\n    var frame=frameof(name);\n"
    "    if (frame && frame.contentWindow)\n        frame.contentWindow.postMessage(message,'*');\n}\n"
    "window.addEventListener('message',function(event)\n{\n"
    "    var m=event.data;\n    if (!m)\n        return;\n"
    "    if (m.kind=='page') {\n        settitle(m.title);\n"
    "        tellframe('nav',{kind:'page',page:m.page});\n"
    "        tellframe('text',{kind:'zoom',zoom:curzoom});\n"
    "    } else if (m.kind=='zoom') {\n        curzoom=Number(m.zoom);\n"
    "        tellframe('text',{kind:'zoom',zoom:curzoom});\n"
    "    } else if (m.kind=='open' && /^page_[0-9]+\\.html$/.test(m.href)) {\n"
    "        frameof('text').src=m.href;\n    }\n});\n"
    "//-->\n</script>\n</head>\n"
    "<frameset cols='200,*' frameborder='YES' border='1' framespacing='1' rows='*'>\n"
    "<frameset  rows='30,*' frameborder='no' framespacing=0>\n"
    "<frame name='nav' src='nav.html' scrolling='no' marginheight=0 marginwidth=0 border=0>\n"
    "<frame name='menu' src='bookmark.html'>\n"
    "</frameset>\n"
    "<frame name='text' src='page_001.html'>\n"
    "</frameset>\n<noframes>\n<body bgcolor='#FFFFFF'>\n<p>Frames support is necessary to view the document</p>\n"
    "</body>\n</noframes>\n</html>\n";

// refresh and setpagenum read zoomlevel and pagetitle as globals, so a page must define them
// before these run; refresh does nothing for an unchanged zoom. Sizes are kept in ids and names,
// with the first character skipped: a body id of 11 at zoom 130 gives 14.3px, an img named i40:60
// at 150 becomes 60 high and 90 wide, and a div with id x100:250 at 50 moves to left 50, top 125.
// spaced stores the 100 % value on first use, so 4px becomes 6px at 150 and then 8px at 200, not
// 12.
const char html_files_collection::kFuncJs[] =
    "function ie_getElementsByTagName(str)\n{\n"
    "    if (str==\"*\")\n        return document.all;\n    return document.all.tags(str);\n}\n"
    "function bytag(str)\n{\n"
    "    return document.getElementsByTagName ? document.getElementsByTagName(str) : ie_getElementsByTagName(str);\n}\n"
    "function scaled(value,z)\n{\n    return Math.floor(parseFloat(value)*z/100);\n}\n"
    "function sized(value,z)\n{\n    return Math.round(parseFloat(value)*z/10)/10;\n}\n"
    // A spacing in pixels that the page gives an element, as the element
    // had it at 100 %, times the zoom; em spacings grow with the font.
    "function spaced(element,name,z)\n{\n"
    "    var base=element['base_'+name];\n"
    "    if (base===undefined) {\n"
    "        var value=element.style[name];\n"
    "        if (!value || value.slice(-2)!='px')\n            return;\n"
    "        base=element['base_'+name]=parseFloat(value);\n    }\n"
    "    element.style[name]=(base*z/100)+'px';\n}\n"
    "function refresh(z)\n{\n"
    "    if (z===undefined || z==zoomlevel)\n        return;\n"
    "    oldzoom=zoomlevel;\n    zoomlevel=z;\n"
    "    document.body.style.fontSize=sized(document.body.id,z)+'px';\n"
    "    var i, colon, all=bytag('img');\n"
    "    for (i=0;i<all.length;i++) {\n        var img=all[i];\n"
    "        if (!img.name)\n            continue;\n"
    "        colon=img.name.indexOf(':');\n"
    "        img.height=scaled(img.name.substring(1,colon),z);\n"
    "        img.width=scaled(img.name.substring(colon+1),z);\n    }\n"
    "    all=bytag('span');\n"
    "    for (i=0;i<all.length;i++) {\n        var span=all[i];\n"
    "        span.style.verticalAlign='bottom';\n"
    "        if (span.style.fontSize && span.id)\n"
    "            span.style.fontSize=sized(span.id.substring(1),z)+'px';\n"
    "        spaced(span,'wordSpacing',z);\n        spaced(span,'letterSpacing',z);\n    }\n"
    "    all=bytag('div');\n"
    "    for (i=0;i<all.length;i++) {\n        var div=all[i];\n"
    "        if (!div.id)\n            continue;\n"
    "        colon=div.id.indexOf(':');\n"
    "        var left=parseFloat(div.id.substring(1,colon))*z/100;\n"
    "        var top=parseFloat(div.id.substring(colon+1))*z/100;\n"
    "        if (div.style.pixelLeft!==undefined) {\n"
    "            div.style.pixelLeft=left;\n            div.style.pixelTop=top;\n"
    "        } else {\n            div.style.left=left+'px';\n            div.style.top=top+'px';\n        }\n    }\n}\n"
    "function setpagenum(num)\n{\n"
    "    if (window.parent!=window)\n"
    "        window.parent.postMessage({kind:'page',page:num,title:pagetitle},'*');\n}\n"
    "window.addEventListener('message',function(event)\n{\n"
    "    var m=event.data;\n    if (m && m.kind=='zoom')\n        refresh(Number(m.zoom));\n});\n";

// Only stores its arguments; nothing is written until generate runs.
html_files_collection::html_files_collection(std::string folder, int pages, std::string source)
    : folder_(std::move(folder)), pages_(pages), source_(std::move(source))
{
    tk_trace(2, "html_files_collection::ctor");
}

// Stops at the first file that throws, so the files before it are written (or staged) and the
// rest, index.html included, are not.
void html_files_collection::generate(pdfr::pdf_stage* stage)
{
    tk_trace(2, "html_files_collection::generate");
    // Each picture is written with the length kButtons gives for it rather than up to a
    // terminator, since picture bytes are not text.
    for (const htm_button& button : kButtons)
        create_image_file(button.file_name, button.bytes, button.length, stage);
    const std::string bookmark = bookmark_html();
    create_image_file("bookmark.html", bookmark.data(), bookmark.size(), stage);
    const std::string nav = nav_html();
    create_image_file("nav.html", nav.data(), nav.size(), stage);
    // Taking sizeof of the array less one leaves out the terminating zero; this works only because
    // kFuncJs and kIndexHtml are arrays, not pointers.
    create_image_file("func.js", kFuncJs, sizeof kFuncJs - 1, stage);
    // The frame set that opens the rest comes last.
    create_image_file("index.html", kIndexHtml, sizeof kIndexHtml - 1, stage);
}

void html_files_collection::create_image_file(const std::string& name, const void* bytes, std::size_t length,
                                              pdfr::pdf_stage* stage)
{
    tk_trace(2, "html_files_collection::create_image_file(%s,%d)", name.c_str(), static_cast<int>(length));
    const std::string path = (std::filesystem::path(folder_) / name).string();
    try {
        // Without a stage the file goes straight to its final path and nothing else is done.
        if (stage == nullptr) {
            tk_stdio_file file(path, tk_file::kWrite | tk_file::kCreate);
            file.put_at(0, bytes, length);
            return;
        }
        // Written through the temporary the stage made; the messages name
        // the file the set will hold.
        errno = 0;
        const int descriptor = stage->descriptor(name, true);
        if (descriptor < 0)
            throw tk_exception(std::string(kFileCannotOpen) + "\n" + path + ": " +
                                   std::strerror(errno != 0 ? errno : EIO),
                               tk_level::error);
        {
            // The enclosing braces end the file object before finish is called, so the file is no
            // longer open through it when the stage is told the name is done.
            tk_stdio_file file(path, tk_open_descriptor{descriptor});
            file.put_at(0, bytes, length);
        }
        stage->finish(name);
    } catch (const tk_exception& e) {
        // Traces the full path at level 1, then rethrows the same exception object, so callers
        // still see the original message and level.
        tk_trace(1, "Cannot write %s: %s", path.c_str(), e.what());
        throw;
    }
}

std::string html_files_collection::bookmark_html() const
{
    // With pages_ zero or below there are no rows, and the list is the head and tail only.
    std::string text = kBookmarkHead;
    // The buffer holds the format plus 32 bytes: each %03d of an int prints at most 11 characters
    // in place of its 4, so a row grows by at most 14.
    char row[sizeof kBookmarkRow + 32];
    for (int page = 1; page <= pages_; ++page) {
        std::snprintf(row, sizeof row, kBookmarkRow, page, page);
        text += row;
    }
    return text + kBookmarkTail;
}

std::string html_files_collection::nav_html() const
{
    // lastpage in the script is the page count, so the next and last buttons stop at pages_.
    std::string text = kNavHead + std::to_string(pages_) + kNavBody;
    // Options run from 200 down to 50 in steps of 10, sixteen in all, with 100 selected at row 10,
    // the order setzoom's row formula assumes.
    for (int zoom = kZoomMost; zoom >= kZoomLeast; zoom -= kZoomStep) {
        const std::string value = std::to_string(zoom);
        text += "<option value=\"" + value + "\"" + (zoom == kZoomDefault ? " selected" : "") + ">" + value +
                "%</option>\n";
    }
    return text + kNavTail;
}

}  // namespace selkin
