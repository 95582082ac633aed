#!/usr/bin/env python3
"""Checks a wizard's help folder as it lies beside the program.

    check_help.py HELP_FOLDER

- the topics the wizard pages open are there: index.html (the default
  topic), topic_1012.html (welcome), topic_1013.html (files),
  topic_1016.html (settings);
- every page is UTF-8, says so, and holds no script;
- the template left nothing unfilled (no "@HELP_" value, no block marker);
- every link and style sheet inside the folder leads to a file that exists,
  and a link's #anchor to an id on that page; every page can be reached
  from index.html;
- tidy finds nothing to report (skipped when tidy is not installed).

Prints each fault and ends with 1; 0 when there is none.
"""

import html.parser
import os
import shutil
import subprocess
import sys
import urllib.parse

REQUIRED = ["index.html", "topic_1012.html", "topic_1013.html", "topic_1016.html"]


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []  # (tag, target)
        self.ids = set()
        self.charset = None
        self.scripts = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "meta" and "charset" in attrs:
            self.charset = attrs["charset"].lower()
        if tag == "script":
            self.scripts += 1
        for name in ("href", "src"):
            if name in attrs:
                self.links.append((tag, attrs[name]))
        for name, value in attrs.items():
            if name.startswith("on"):
                self.scripts += 1


def read_pages(folder, faults):
    pages = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".html"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
        except UnicodeDecodeError as error:
            faults.append(f"{name}: not UTF-8 ({error})")
            continue
        page = Page()
        page.feed(text)
        if page.charset != "utf-8":
            faults.append(f"{name}: no <meta charset=\"utf-8\">")
        if page.scripts or "javascript:" in text.lower():
            faults.append(f"{name}: holds a script")
        for left in ("@HELP_", "<!--if ", "<!--end-->"):
            if left in text:
                faults.append(f"{name}: {left} left from the template")
        pages[name] = page
    return pages


def check_links(folder, pages, faults):
    """Returns the pages each page links to."""
    graph = {}
    for name, page in pages.items():
        graph[name] = set()
        for tag, target in page.links:
            parts = urllib.parse.urlsplit(target)
            if parts.scheme or parts.netloc:
                continue  # outside the folder (mail, web): not ours to check
            file_name = urllib.parse.unquote(parts.path) or name
            if "/" in file_name or not os.path.isfile(os.path.join(folder, file_name)):
                faults.append(f"{name}: <{tag}> leads to {target}, which is not in the folder")
                continue
            if file_name.endswith(".html"):
                graph[name].add(file_name)
                if parts.fragment and parts.fragment not in pages[file_name].ids:
                    faults.append(f"{name}: {target} names no id on {file_name}")
    return graph


def check_reachable(graph, faults):
    seen = set()
    todo = ["index.html"]
    while todo:
        name = todo.pop()
        if name in seen or name not in graph:
            continue
        seen.add(name)
        todo.extend(graph[name])
    for name in sorted(set(graph) - seen):
        faults.append(f"{name}: no link from index.html leads here")


def check_tidy(folder, pages, faults):
    tidy = shutil.which("tidy")
    if not tidy:
        print("tidy is not installed: markup not checked")
        return
    for name in pages:
        run = subprocess.run([tidy, "-q", "-e", os.path.join(folder, name)],
                             capture_output=True, text=True)
        report = (run.stdout + run.stderr).strip()
        if run.returncode != 0 or report:
            faults.append(f"{name}: tidy reports\n{report}")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    folder = sys.argv[1]
    faults = []
    for name in REQUIRED:
        if not os.path.isfile(os.path.join(folder, name)):
            faults.append(f"{name}: missing")
    pages = read_pages(folder, faults)
    graph = check_links(folder, pages, faults)
    check_reachable(graph, faults)
    check_tidy(folder, pages, faults)
    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
