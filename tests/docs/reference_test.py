"""The HTML reference as a reader meets it: Doxygen builds it from the
project's Doxyfile without a warning, the main page has headings, every
function of the header is documented on the page of its group, every
function a text names is a link to that documentation, and the search finds
every function.

Run by ctest with VORPEL_DOXYGEN (the doxygen program), VORPEL_DOXYFILE (the
Doxyfile CMake configured) and VORPEL_HEADER (include/vorpel.h).
"""
import glob
import html.parser
import os
import re
import subprocess
import tempfile
import unittest

# The groups a reader looks for, by page title, each with functions that
# belong on it and nowhere else.
GROUP_PAGES = {
    "Sessions": ["Vorpel_InitializeWithChannels", "Vorpel_close", "Vorpel_ResetDevice"],
    "Attributes and configuration": ["Vorpel_SetAttributeViReal64", "Vorpel_GetAttributeViInt32",
                                     "Vorpel_ConfigurePulsePeriod"],
    "Waveforms": ["Vorpel_CreatePulseWaveform", "Vorpel_CreateArbLineSequence", "Vorpel_GetPulseWaveform"],
    "Output": ["Vorpel_CommitWithChannels", "Vorpel_InitiateWithChannels", "Vorpel_AbortWithChannels"],
    "Board and measurements": ["Vorpel_GetADCValue", "Vorpel_GetTemprature", "Vorpel_ErrorDetection"],
    "Calibration": ["Vorpel_SelfCalibration", "Vorpel_CalAdjustVoltageLevel"],
    "Firmware update": ["Vorpel_OnlineUpdate_U45"],
    "Errors": ["Vorpel_GetError", "Vorpel_StatusDesc", "Vorpel_GetErrorDetail", "Vorpel_error_message"],
}
# Sections of the main page a reader of the header knows by their leads.
MAIN_PAGE_SECTIONS = ["Statuses", "Channel lists", "Pulse timing model", "Settings", "Threads"]

_DECLARATION = re.compile(r"VORPEL_API\s+\w+\s+VORPEL_CALL\s+(\w+)\s*\(")
_NAME = re.compile(r"\bVorpel_\w+")
_SEARCH_ENTRY = re.compile(r"'(Vorpel_\w+)',\['\.\./([^#']+)#(\w+)'")


def declared_functions(header_path):
    with open(header_path, encoding="utf-8") as header:
        text = re.sub(r"/\*.*?\*/", " ", header.read(), flags=re.S)
    return set(_DECLARATION.findall(text))


class Page(html.parser.HTMLParser):
    """What a reader sees of one generated page: its title, its headings,
    the members it documents (name -> anchor) and its running text, each
    piece with the link it sits in (or None)."""

    _PROSE = {"textblock", "memdoc", "mdescRight"}

    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.headings = []
        self.members = {}
        self.prose = []
        self._open = []  # (tag, classes) of the open div, td and heading elements
        self._href = None
        self._anchor = None
        self._text = None
        with open(path, encoding="utf-8") as page:
            self.feed(page.read())

    def _inside(self, classes):
        return any(classes & open_classes for _, open_classes in self._open)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        classes = set((attrs.get("class") or "").split())
        if tag in ("div", "td", "h1", "h2", "h3"):
            self._open.append((tag, classes))
            if tag in ("h1", "h2", "h3") or "title" in classes:
                self._text = []
        elif tag == "a":
            if "href" in attrs:
                self._href = attrs["href"]
            elif "id" in attrs:
                self._anchor = attrs["id"]

    def handle_endtag(self, tag):
        if tag == "a":
            self._href = None
            return
        if tag not in ("div", "td", "h1", "h2", "h3") or not self._open:
            return
        _, classes = self._open.pop()
        if self._text is None or (tag == "div" and "title" not in classes):
            return
        text = " ".join("".join(self._text).replace("\u25c6", " ").split())
        self._text = None
        if "title" in classes:
            self.title = text
        elif "memtitle" in classes:
            self.members[text.removesuffix("()")] = self._anchor
        elif tag == "h1":
            self.headings.append(text)

    def handle_data(self, data):
        if self._text is not None:
            self._text.append(data)
        if self._inside(self._PROSE):
            self.prose.append((data, self._href))


class HtmlReference(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.functions = declared_functions(os.environ["VORPEL_HEADER"])
        cls.scratch = tempfile.TemporaryDirectory(prefix="vorpel-docs-")
        out = cls.scratch.name
        cls.log = os.path.join(out, "warnings.log")
        # The project's Doxyfile as it is, into a scratch directory, with
        # every warning kept rather than the first one ending the run.
        doxyfile = os.path.join(out, "Doxyfile")
        with open(doxyfile, "w", encoding="utf-8") as f:
            f.write(f'@INCLUDE = "{os.environ["VORPEL_DOXYFILE"]}"\n'
                    f'OUTPUT_DIRECTORY = "{out}"\nWARN_AS_ERROR = NO\nWARN_LOGFILE = "{cls.log}"\n')
        run = subprocess.run([os.environ["VORPEL_DOXYGEN"], doxyfile], cwd=out, capture_output=True, text=True,
                             timeout=300)
        with open(cls.log, encoding="utf-8") as log:
            warnings = log.read().strip()
        # A warning fails every check: the reference is built warning-free
        # or not at all.
        if run.returncode != 0 or warnings:
            cls.scratch.cleanup()
            raise AssertionError(f"doxygen exited with {run.returncode}:\n{run.stderr}{warnings}")
        cls.html = os.path.join(out, "html")
        cls.pages = {os.path.basename(p): Page(p) for p in glob.glob(os.path.join(cls.html, "*.html"))}
        cls.groups = {page.title: name for name, page in cls.pages.items() if name.startswith("group__")}

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def documented_at(self):
        """function -> [(group page, anchor)] over every group page."""
        found = {}
        for name in self.groups.values():
            for member, anchor in self.pages[name].members.items():
                found.setdefault(member, []).append((name, anchor))
        return found

    def test_main_page_has_a_heading_per_section(self):
        headings = self.pages["index.html"].headings
        for section in MAIN_PAGE_SECTIONS:
            self.assertIn(section, headings)
        # The lead a heading replaced stays out of the running text.
        opening = [text.strip() for text, _ in self.pages["index.html"].prose]
        for section in MAIN_PAGE_SECTIONS:
            self.assertFalse([t for t in opening if t.startswith(section + ". ") or t.startswith(section + ": ")],
                             f"'{section}' is still a paragraph lead")

    def test_each_group_has_a_page_with_its_functions(self):
        documented = self.documented_at()
        self.assertEqual(sorted(self.groups), sorted(GROUP_PAGES))
        for title, functions in GROUP_PAGES.items():
            for function in functions:
                self.assertEqual([page for page, _ in documented.get(function, [])], [self.groups[title]],
                                 f"{function} is not documented on the {title} page alone")

    def test_every_function_is_documented_on_one_group_page(self):
        documented = self.documented_at()
        for function in sorted(self.functions):
            self.assertEqual(len(documented.get(function, [])), 1, f"{function}: {documented.get(function)}")

    def test_function_names_in_the_text_link_to_their_documentation(self):
        documented = self.documented_at()
        named = 0
        for page_name in sorted(self.pages):
            for text, href in self.pages[page_name].prose:
                for name in _NAME.findall(text):
                    if name not in self.functions:
                        continue
                    named += 1
                    self.assertIsNotNone(href, f"{page_name}: '{name}' in '{text.strip()}' is no link")
                    page, _, anchor = href.partition("#")
                    self.assertIn((page or page_name, anchor), documented[name], f"{page_name}: {name} -> {href}")
        self.assertGreater(named, 0)

    def test_search_finds_every_function_on_its_group_page(self):
        search = os.path.join(self.html, "search")
        for part in ("search.js", "searchdata.js"):
            self.assertTrue(os.path.isfile(os.path.join(search, part)), part)
        # The page loads the index and puts the search box up itself.
        with open(os.path.join(self.html, "index.html"), encoding="utf-8") as index:
            page = index.read()
        for needed in ('src="search/searchdata.js"', 'src="search/search.js"', "new SearchBox("):
            self.assertTrue(needed in page, f"index.html lacks {needed}")
        entries = {}
        for index_file in glob.glob(os.path.join(search, "*.js")):
            with open(index_file, encoding="utf-8") as f:
                for name, page, anchor in _SEARCH_ENTRY.findall(f.read()):
                    entries.setdefault(name, set()).add((page, anchor))
        documented = self.documented_at()
        for function in sorted(self.functions):
            self.assertEqual(entries.get(function), set(documented.get(function, [])), function)


if __name__ == "__main__":
    unittest.main()
