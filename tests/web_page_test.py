#!/usr/bin/python3
"""The web page of `quorlin --html FILE`, in a real browser and a checker.

The built quorlin compiles, in a fresh directory under a frozen clock, the
shipped example and fixtures made here: one with every byte 0-255 and every
colour code, one whose News.TXT and Head.Ans are full of markup, a banner
saved as ANSI editors save art, five long articles, and the example as a
sysop publishes it (--title, --lang and a style sheet of its own, --css).
Then

  Browser   Debian's Chromium, headless, driven by Selenium through
            chromedriver, one session for all its tests, reads each page:
            its pages, a footer's text without its key prompt, the colour
            of each of the 16 codes against the VGA palette's published
            values, blinking that stops for a reader who wants less motion,
            80 cells within the width at 800 pixels, text of 12 pixels at
            least at a phone's 390 with rows that scroll within their
            article, no wrapped row, the title and language, each article
            an anchor under a heading of its subject that the list at the
            top links to (as a screen reader reads them), the print media
            (no overflow, text readable on paper, and an article to a sheet
            where it fits, read back with pdftotext), the sysop's style
            sheet applied while script and outside resources stay refused,
            no markup from the news, no console message and no request but
            the page; and screenshots of the example at 800 pixels, at 390
            and printed against their golden pictures, each colour channel
            of each pixel (tools/remake-web-golden makes them afresh), a
            comparison shown to see the smallest faults.
  Checker   tidy and html5lib's strict parser find no fault in the pages.

Nothing of the page is read by the rules that made it: the glyphs are
code page 437's published table, the colours VGA's, the texts those of the
news files written here.

  web_page_test.py --program QUORLIN [--emulator WORDS] --faketime LIBRARY Browser|Checker [TEST...]

Exits 77 (a skip, with its reason on a line "Skipped: ...") when Chromium or
pdftotext, or for the checker tidy, is not installed, or libfaketime is not.
"""

import argparse
import base64
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOLDEN_PICTURE = os.path.join(SOURCE, "tests", "golden", "web-page.png")
CLOCK = "2026-12-22 13:05:09"  # the clock of every compile here, in UTC

# Code page 437 as a PC's screen draws it: the IBM graphics for 0x01-0x1F
# and 0x7F (Python's cp437 codec maps those bytes to control characters),
# the codec's published table for the rest.
LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
              "►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


# Each COLOUR[nn] code and the colour a VGA screen gives it, in its
# published RGB values. The README's table names the colours; the tool
# writes code nn as an SGR code of the ANSI numbering (02 is 0;33, ANSI's
# yellow, which VGA's normal intensity draws brown), bright as 1;3x.
VGA_OF_CODE = [
    ("00", "black", (0x00, 0x00, 0x00)),
    ("01", "blue", (0x00, 0x00, 0xAA)),
    ("02", "brown", (0xAA, 0x55, 0x00)),
    ("03", "cyan", (0x00, 0xAA, 0xAA)),
    ("04", "red", (0xAA, 0x00, 0x00)),
    ("05", "magenta", (0xAA, 0x00, 0xAA)),
    ("06", "green", (0x00, 0xAA, 0x00)),
    ("07", "light grey", (0xAA, 0xAA, 0xAA)),
    ("08", "dark grey", (0x55, 0x55, 0x55)),
    ("09", "bright blue", (0x55, 0x55, 0xFF)),
    ("10", "yellow", (0xFF, 0xFF, 0x55)),
    ("11", "bright cyan", (0x55, 0xFF, 0xFF)),
    ("12", "bright red", (0xFF, 0x55, 0x55)),
    ("13", "bright magenta", (0xFF, 0x55, 0xFF)),
    ("14", "bright green", (0x55, 0xFF, 0x55)),
    ("15", "white", (0xFF, 0xFF, 0xFF)),
]

# The example's footer under the frozen clock: a rule of the full 80 cells.
FOOTER = "═" * 5 + "■13:05:09■" + "═" * 46 + "■12-22-2026■" + "═" * 7
PROMPT = " " * 24 + "- PreSS ◄─┘ To Continue -"  # the pause code is no glyph
INDENT = " " * 20

# The bytes of News.TXT that are text, drawn as their glyphs: all but those
# that act. Every byte has its line in the every-byte fixture below.
ACTING = {
    0x00: "dropped as News.TXT is read",
    0x01: "the pause code: no glyph, the row goes on",
    0x07: "BEL: the terminal beeps, nothing is drawn",
    0x08: "BS: back one column",
    0x09: "TAB: on to the next multiple of 8",
    0x0A: "with CR, the line end",
    0x0C: "the form feed: a new page",
    0x0D: "with LF, the line end",
    0x1A: "Ctrl-Z: the end of News.TXT's text",
    0x1B: "ESC: starts an escape sequence, drawn as text only when it is broken",
}
DRAWN = [b for b in range(256) if b not in ACTING]


def crlf(*lines):
    return b"".join(line + b"\r\n" for line in lines)


def every_byte_news():
    """News.TXT with every byte 0-255, and the rows each line gives."""
    lines, rows = [b"COLOUR[07]Every byte:"], [INDENT + "Every byte:"]
    for start in range(0, len(DRAWN), 32):
        chunk = bytes(DRAWN[start:start + 32])
        lines.append(chunk)
        rows.append(INDENT + "".join(glyph(b) for b in chunk))
    lines += [b"NUL\x00dropped", b"pause\x01code", b"not\x1b(a sequence", b"form feed\x0c",
              b"SUBJECT[Colours]"]
    rows += [INDENT + "NULdropped", INDENT + "pausecode", INDENT + "not←(a sequence"]
    # Each code in its colour, in a run of its own: "c00" to "c15".
    for half in (VGA_OF_CODE[:8], VGA_OF_CODE[8:]):
        lines.append(b"".join(b"COLOUR[%s]c%s " % (code.encode(), code.encode()) for code, _, _ in half))
        rows.append(INDENT + "".join("c%s " % code for code, _, _ in half).rstrip())
    return crlf(*lines) + b"\x1anever shown\r\n", rows


# A banner as an ANSI editor saves art: runs of spaces as cursor moves
# (ESC[nC), a row that relies on the 80-column wrap with no CR LF, a word
# drawn over the first row after a move up (ESC[A, ESC[nD), and a SAUCE
# record after Ctrl-Z, as the editors append one (only the first line of
# Head.Ans is the banner).
def sauce_record():
    record = b"SAUCE00" + b"Board banner".ljust(35) + b"The sysop".ljust(20) + b"The board".ljust(20)
    record += b"20261222" + (170).to_bytes(4, "little") + bytes([1, 1]) + (80).to_bytes(2, "little")
    record += (2).to_bytes(2, "little") + bytes(4) + bytes([0, 1]) + b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return b"\x1a" + record


DRAWN_BANNER = (b"\x1b[0;1;36m\xdc\x1b[10CQUORLIN\x1b[5CNEWS\x1b[50C\xdc\x1b[0;34m" + b"\xdf" * 82 +
                b"\x1b[A\x1b[5D\x1b[1;33mART\x1b[0m\x1b[B")
DRAWN_BANNER_ROWS = ["▄" + " " * 10 + "QUORLIN" + " " * 5 + "NEWS" + " " * 47 + "ART▄▀▀", "▀" * 80]
TABLE_ROWS = [(b"Area\tFiles\tNew", "Area        Files   New"),
              (b"Games\t12\t3", "Games       12      3"),
              (b"Demo scene\t1024\t17", "Demo scene  1024    17")]


def art_news():
    return crlf(b"SUBJECT[File areas]", *(b"COLOUR[11]" + line for line, _ in TABLE_ROWS))


MARKUP = [
    b"<script>alert(1)</script>",
    b"<img src=x onerror=alert(2)>",
    b"&amp; &lt;b&gt; &#x41; &nbsp;",
    b"</pre></section><p>out of the page",
    b"<!-- a comment --> <![CDATA[ data ]]>",
    b"<style>body{display:none}</style>",
    b"<a href=\"http://127.0.0.1:9/\">a link</a> \"both\" 'quotes'",
    b"<link rel=stylesheet href=http://127.0.0.1:9/x.css>",
]
MARKUP_HEAD = b"\x1b[1;33m<b>Board</b> &amp; <iframe src=\"x\"></iframe>\x1b[0m\r\n"


def markup_news():
    return crlf(b"SUBJECT[<script>alert(3)</script>]", *MARKUP)


def long_news():
    """Five articles of 36 lines each, every line naming its article, after
    a line of text before the first of them."""
    lines = [b"COLOUR[15]Welcome, before the first article"]
    for number in range(1, 6):
        lines.append(b"SUBJECT[Long article %d]" % number)
        lines += [b"COLOUR[07]Line %d of article %d" % (line, number) for line in range(1, 37)]
    return crlf(*lines)


# The sysop's style sheet of the README: a lighter blue (4.5:1 on black)
# and the board's own font stack, its first font one that no machine has.
SYSOP_STYLE = b"""/* The board's own look */
.f4 { color: #36f; }
.page, .contents { font-family: "Board Mono", "DejaVu Sans Mono", monospace; }
"""
SYSOP_BLUE = (0x33, 0x66, 0xFF)

EXAMPLE_FILES = {
    "News.TXT": open(os.path.join(SOURCE, "examples", "News.TXT"), "rb").read(),
    "Head.Ans": open(os.path.join(SOURCE, "examples", "Head.Ans"), "rb").read(),
}
FIXTURES = {
    "example": EXAMPLE_FILES,
    # The banner blinks (SGR 5): "BLINK" in bright white.
    "every-byte": {"News.TXT": every_byte_news()[0],
                   "Head.Ans": b"\x1b[1;37mEVERY BYTE \x1b[5mBLINK\x1b[0m\r\n"},
    "markup": {"News.TXT": markup_news(), "Head.Ans": MARKUP_HEAD},
    "art": {"News.TXT": art_news(), "Head.Ans": DRAWN_BANNER + b"\r\n" + sauce_record()},
    # Articles of some 40 rows: two do not fit on a sheet together.
    "long": {"News.TXT": long_news(), "Head.Ans": EXAMPLE_FILES["Head.Ans"]},
    # The example as a sysop publishes it: a title, a language and a style
    # sheet of the board's own (saved on Windows, with CR LF line ends).
    "sysop": dict(EXAMPLE_FILES, **{"board.css": SYSOP_STYLE.replace(b"\n", b"\r\n")}),
}
# What each fixture is compiled with beside --html.
SYSOP_TITLE = "Quorlin BBS: Neuigkeiten <&> \"vom Board\""  # ASCII: a Windows program gets its ANSI code page
ARGUMENTS = {"sysop": ["--title", SYSOP_TITLE, "--lang", "de", "--css", "board.css"]}


class Compiled:
    """A fixture compiled by the quorlin under test with --html."""

    def __init__(self, name, news_ans, page_path, stderr):
        self.name, self.news_ans, self.path, self.stderr = name, news_ans, page_path, stderr
        self.url = "file://" + page_path
        with open(page_path, "rb") as page:
            self.page = page.read()


def compile_fixture(options, work, name, files):
    room = os.path.join(work, name)
    os.mkdir(room)
    for file_name, data in files.items():
        with open(os.path.join(room, file_name), "wb") as f:
            f.write(data)
    env = dict(os.environ, TZ="UTC", LD_PRELOAD=options.faketime, FAKETIME=CLOCK,
               FAKETIME_DONT_FAKE_MONOTONIC="1", ASAN_OPTIONS="verify_asan_link_order=0")
    # No controlling terminal (start_new_session), so no status screen.
    run = subprocess.run(options.emulator + [options.program, "--html", "page.html"] + ARGUMENTS.get(name, []),
                         cwd=room, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True, timeout=120)
    errors = run.stderr.decode("utf-8", "replace")
    if run.returncode != 0:
        raise AssertionError("quorlin --html page.html on the %s ended %d: %s" % (name, run.returncode, errors))
    made = {n.lower(): n for n in os.listdir(room)}
    if "news.ans" not in made or "page.html" not in made:
        raise AssertionError("the %s gave %s, not News.Ans and page.html" % (name, sorted(made)))
    with open(os.path.join(room, made["news.ans"]), "rb") as f:
        news_ans = f.read()
    return Compiled(name, news_ans, os.path.join(room, "page.html"), errors)


def compile_all(options, work):
    return {name: compile_fixture(options, work, name, files) for name, files in FIXTURES.items()}


# What the browser is asked, as functions of the page (run by chromedriver
# through the DevTools protocol, which the page's policy does not bind).
ROWS_JS = r"""
// Every row of every page: its text, and its boxes on the screen.
const pages = [];
for (const section of document.querySelectorAll('section.page')) {
  const pres = section.querySelectorAll('pre');
  const pre = pres[0];
  const texts = [];
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node);
  const rows = [];
  let text = '', start = null;
  const finish = (endNode, endOffset) => {
    let rects = [];
    if (start && text.length) {
      const range = document.createRange();
      range.setStart(start[0], start[1]);
      range.setEnd(endNode, endOffset);
      rects = Array.from(range.getClientRects()).filter(r => r.width > 0)
        .map(r => ({top: r.top, bottom: r.bottom, left: r.left, right: r.right}));
    }
    rows.push({text, rects});
    text = ''; start = null;
  };
  let last = null;
  for (const node of texts) {
    const value = node.nodeValue;
    for (let i = 0; i < value.length; ++i) {
      if (value[i] === '\n') { finish(node, i); continue; }
      if (!start) start = [node, i];
      text += value[i];
    }
    last = node;
  }
  if (text.length) finish(last, last.nodeValue.length);
  // The pre and the section: where the rows are, and which of them
  // scrolls sideways, if any does.
  const boxes = [pre, section].map(element => {
    const box = element.getBoundingClientRect(), style = getComputedStyle(element);
    return {left: box.left + element.clientLeft, right: box.left + element.clientLeft + element.clientWidth,
            outerRight: box.right, scrollWidth: element.scrollWidth, clientWidth: element.clientWidth,
            overflowX: style.overflowX};
  });
  const style = getComputedStyle(pre);
  pages.push({pres: pres.length, rows, boxes,
              pre: {whiteSpace: style.whiteSpace, fontFamily: style.fontFamily}});
}
return {pages, innerWidth: window.innerWidth, scrollWidth: document.documentElement.scrollWidth};
"""

STYLE_OF_TEXT_JS = r"""
// The computed colour, weight and backdrop of the text of each marker.
const found = {};
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const backdrop = (element) => {
  for (let e = element; e; e = e.parentElement) {
    const colour = getComputedStyle(e).backgroundColor;
    if (colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent') return colour;
  }
  return getComputedStyle(document.documentElement).backgroundColor;
};
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  for (const marker of arguments[0]) {
    if (!(marker in found) && node.nodeValue.includes(marker)) {
      const style = getComputedStyle(node.parentElement);
      found[marker] = {colour: style.color, weight: style.fontWeight, backdrop: backdrop(node.parentElement),
                       decoration: style.textDecorationLine, opacity: style.opacity,
                       animation: style.animationName, duration: style.animationDuration};
    }
  }
}
return found;
"""

STRUCTURE_JS = r"""
// The list at the top, the articles with their headings and rows, and the
// pages in no article.
const articles = Array.from(document.querySelectorAll('article')).map(article => {
  const heading = article.querySelector('h1, h2, h3, h4, h5, h6');
  const box = heading.getBoundingClientRect(), style = getComputedStyle(heading);
  const rows = Array.from(article.querySelectorAll('pre')).flatMap(pre => pre.textContent.split('\n'))
    .map(row => row.replace(/ +$/, ''));
  return {id: article.id, rows, heading: {tag: heading.localName, text: heading.textContent, width: box.width,
          height: box.height, display: style.display, visibility: style.visibility}};
});
const first = document.querySelector('article');
const alone = Array.from(document.querySelectorAll('section.page')).filter(s => !s.closest('article'))
  .map(s => ({id: s.id, text: s.textContent,
              beforeArticles: !first || !!(s.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING)}));
return {title: document.querySelector('h1').textContent, articles, alone,
        links: Array.from(document.querySelectorAll('nav a')).map(a => [a.getAttribute('href'), a.textContent])};
"""

TEXT_COLOURS_JS = r"""
// Every piece of text that shows a glyph: its colour and its backdrop.
const found = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const backdrop = (element) => {
  for (let e = element; e; e = e.parentElement) {
    const colour = getComputedStyle(e).backgroundColor;
    if (colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent') return colour;
  }
  return 'rgb(255, 255, 255)';
};
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const element = node.parentElement;
  if (!node.nodeValue.trim() || element.closest('.subject')) continue;
  found.push({text: node.nodeValue.trim().slice(0, 40), colour: getComputedStyle(element).color,
              backdrop: backdrop(element)});
}
return found;
"""

ELEMENTS_JS = r"""
return {
  doctype: document.doctype ? document.doctype.name : null,
  mode: document.compatMode,
  lang: document.documentElement.lang,
  title: document.title,
  charset: document.characterSet,
  viewport: (document.querySelector('meta[name=viewport]') || {}).content || null,
  policies: Array.from(document.querySelectorAll('meta[http-equiv]'))
    .filter(m => m.httpEquiv.toLowerCase() === 'content-security-policy').map(m => m.content),
  styles: Array.from(document.querySelectorAll('style')).map(s => s.textContent),
  tags: Array.from(document.querySelectorAll('*')).map(e => e.localName),
  sections: document.querySelectorAll('section.page').length,
  bodyText: document.body.innerText,
};
"""

# A request the page might make if anything of the news reached it as
# markup, or if its policy let it: each kind, added by the test itself.
PROBE_JS = r"""
const probes = [['img', 'src', arguments[0]], ['script', 'src', arguments[0]],
                ['link', 'href', arguments[0]], ['iframe', 'src', arguments[0]]];
for (const [tag, attribute, url] of probes) {
  const element = document.createElement(tag);
  if (tag === 'link') element.rel = 'stylesheet';
  element.setAttribute(attribute, url);
  document.body.appendChild(element);
}
const inline = document.createElement('script');
inline.textContent = 'document.title = "script ran"';
document.body.appendChild(inline);
return document.title;
"""


def rgb(css):
    found = re.fullmatch(r"rgba?\((\d+), (\d+), (\d+)(?:, ([\d.]+))?\)", css)
    if not found:
        raise AssertionError("not a colour: %r" % css)
    return tuple(int(v) for v in found.groups()[:3])


def pinned_fonts(work):
    """A fontconfig of DejaVu Sans Mono and DejaVu Sans alone (package
    fonts-dejavu-core), rendered one way: a page whose font stack fails
    to find its first choice falls back to these and nothing else, so the
    screenshot is the same on every machine with the package."""
    fonts = os.path.join(work, "fonts")
    os.mkdir(fonts)
    for name in ("DejaVuSansMono.ttf", "DejaVuSans.ttf"):
        os.symlink(os.path.join("/usr/share/fonts/truetype/dejavu", name), os.path.join(fonts, name))
    config = os.path.join(work, "fonts.conf")
    with open(config, "w") as f:
        f.write("""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%s</dir>
  <cachedir>%s</cachedir>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
""" % (fonts, os.path.join(work, "fontconfig-cache")))
    return config


def start_browser(work):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--hide-scrollbars", "--force-device-scale-factor=1", "--force-color-profile=srgb",
                 "--font-render-hinting=none", "--disable-lcd-text", "--window-size=800,600",
                 "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + os.path.join(work, "profile"), "--lang=en-US"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    env = dict(os.environ, FONTCONFIG_FILE=pinned_fonts(work), TZ="UTC", LANG="C.UTF-8")
    env.pop("LD_PRELOAD", None)
    service = Service(shutil.which("chromedriver"), log_path=os.path.join(work, "chromedriver.log"), env=env)
    return webdriver.Chrome(service=service, options=options)


class Browser(unittest.TestCase):
    """The pages in Chromium, one session for every test."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorlin-web-page-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.compiled = compile_all(OPTIONS, cls.work)
        cls.driver = start_browser(cls.work)
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.set_page_load_timeout(30)
        cls.driver.set_script_timeout(30)

    def view(self, width, height=600, mobile=False):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})

    def load(self, name, width=800, mobile=False):
        """Shows the page of one fixture; what the browser logged as it
        loaded it (the console, and every request made)."""
        self.driver.get_log("browser")
        self.driver.get_log("performance")
        self.view(width, mobile=mobile)
        self.driver.get(self.compiled[name].url)
        self.driver.execute_script("return document.fonts.ready.then(() => true)")
        console = self.driver.get_log("browser")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requests.append(message["params"]["request"]["url"])
        return console, requests

    def rows_of(self, name, width=800, mobile=False):
        self.load(name, width, mobile)
        return self.driver.execute_script(ROWS_JS)

    def test_every_news_page_is_a_section_with_its_rows_in_one_pre(self):
        for name in FIXTURES:
            with self.subTest(fixture=name):
                news = self.compiled[name].news_ans
                layout = self.rows_of(name)
                self.assertEqual(len(layout["pages"]), news.count(b"\x0c") + 1,
                                 "one page for each form feed of News.Ans, and the one before the first")
                for number, page in enumerate(layout["pages"], 1):
                    self.assertEqual(page["pres"], 1, "page %d" % number)
                    self.assertEqual(page["pre"]["whiteSpace"], "pre", "page %d" % number)
                    first = '"Board Mono"' if name == "sysop" else '"DejaVu Sans Mono"'
                    self.assertTrue(page["pre"]["fontFamily"].startswith(first), page["pre"]["fontFamily"])

    def test_the_footer_shows_the_time_and_date_of_the_compile_on_one_full_row_without_its_key_prompt(self):
        pages = self.rows_of("example")["pages"]
        self.assertEqual(len(pages), 4)
        for number, page in enumerate(pages[1:], 2):
            texts = [row["text"].rstrip(" ") for row in page["rows"]]
            while texts and not texts[-1]:
                texts.pop()  # the row that the prompt's CR LF began
            # The rule is the last row: the prompt, which asks for a key on
            # a caller's screen, is not on the page.
            self.assertEqual(texts[-1:], [FOOTER], "page %d: %s" % (number, texts))
        for name in FIXTURES:
            with self.subTest(fixture=name):
                self.load(name)
                text = self.driver.execute_script("return document.body.textContent")
                self.assertNotIn("PreSS", text)
                self.assertNotIn(PROMPT.strip(), text)
                if name in ("example", "sysop", "long"):
                    self.assertIn(FOOTER, text)
        self.assertEqual([row["text"].rstrip(" ") for row in pages[1]["rows"][:3]],
                         ["░▒▓█  T H E   Q U O R L I N   B B S   N E W S  █▓▒░",
                          "Subject:[New file areas]", "Article:[ 1 ]"])

    def test_every_byte_shows_its_code_page_437_glyph(self):
        pages = self.rows_of("every-byte")["pages"]
        # The text before the form feed in the text, the rest of the text
        # before the subject, the article.
        self.assertEqual(len(pages), 3)
        article = [row["text"].rstrip(" ") for row in pages[2]["rows"]]
        self.assertIn(INDENT + "c00 c01 c02 c03 c04 c05 c06 c07", article)
        # What the screen showed as text is named, and only that.
        self.assertIn("ESC (ESC without [)", self.compiled["every-byte"].stderr)
        self.assertEqual(self.compiled["example"].stderr, "")
        expected = every_byte_news()[1]
        shown = [row["text"].rstrip(" ") for page in pages for row in page["rows"]]
        text = "\n".join(shown)
        for row in expected:
            self.assertIn(row, shown, "no row %r in the page:\n%s" % (row, text))
        self.assertNotIn("never shown", text, "text after Ctrl-Z")
        drawn = "".join(shown)
        for byte in DRAWN:
            self.assertIn(glyph(byte), drawn, "byte 0x%02X" % byte)

    def test_a_banner_drawn_with_cursor_moves_and_a_tabbed_table_show_as_on_a_callers_screen(self):
        pages = self.rows_of("art")["pages"]
        self.assertEqual(len(pages), 2)
        texts = [row["text"] for row in pages[1]["rows"]]
        self.assertEqual([t.ljust(80) for t in texts[:2]], DRAWN_BANNER_ROWS)
        self.assertEqual(texts[2].rstrip(" "), "Subject:[File areas]")
        table = [t.rstrip(" ") for t in texts]
        for _, shown in TABLE_ROWS:
            self.assertIn(INDENT + shown, table)
        found = self.driver.execute_script(STYLE_OF_TEXT_JS, ["ART", "QUORLIN", "Games"])
        self.assertEqual(rgb(found["ART"]["colour"]), (0xFF, 0xFF, 0x55))
        self.assertEqual(rgb(found["QUORLIN"]["colour"]), (0x55, 0xFF, 0xFF))
        self.assertEqual(rgb(found["Games"]["colour"]), (0x55, 0xFF, 0xFF))
        self.assertNotIn("SAUCE", "".join(texts))
        self.assertNotIn("←", "".join(texts), "no sequence is drawn as text")
        self.assertNotIn("does nothing", self.compiled["art"].stderr)

    def test_each_colour_code_is_its_vga_colour_and_bright_is_never_bold(self):
        self.load("every-byte")
        markers = ["c" + code for code, _, _ in VGA_OF_CODE]
        found = self.driver.execute_script(STYLE_OF_TEXT_JS, markers)
        for code, name, colour in VGA_OF_CODE:
            with self.subTest(code=code, colour=name):
                style = found.get("c" + code)
                self.assertIsNotNone(style, "no text c%s in the page" % code)
                self.assertEqual(rgb(style["colour"]), colour)
                self.assertEqual(rgb(style["backdrop"]), (0, 0, 0))
                self.assertLessEqual(int(style["weight"]), 400, "bright is a colour, not a bold font")
                self.assertEqual(style["decoration"], "none")
                self.assertEqual(style["opacity"], "1")

    def test_blinking_text_blinks_unless_the_reader_wants_less_motion(self):
        # What keeps the screenshot still, on a page with blinking text.
        self.load("every-byte")
        blinking = self.driver.execute_script(STYLE_OF_TEXT_JS, ["BLINK", "EVERY BYTE"])
        self.assertEqual(rgb(blinking["BLINK"]["colour"]), (0xFF, 0xFF, 0xFF))
        self.assertNotEqual(blinking["BLINK"]["animation"], "none")
        self.assertNotIn(blinking["BLINK"]["duration"], ("0s", ""))
        self.assertEqual(blinking["EVERY BYTE"]["animation"], "none")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": "screen", "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            still = self.driver.execute_script(STYLE_OF_TEXT_JS, ["BLINK"])
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
        self.assertEqual(still["BLINK"]["animation"], "none")
        self.assertEqual(rgb(still["BLINK"]["colour"]), (0xFF, 0xFF, 0xFF))

    def test_80_cells_fit_the_width_and_no_row_wraps(self):
        # (width, mobile): a desktop window, and a phone's screen (which
        # lays the page out at its own width only by the viewport tag).
        for width, mobile in ((800, False), (360, False), (360, True)):
            for name in FIXTURES:
                with self.subTest(fixture=name, width=width, mobile=mobile):
                    self.check_fit(self.rows_of(name, width, mobile), width, mobile)

    def test_80_cells_fit_beside_a_scrollbar_without_scrolling(self):
        # A desktop window's scrollbar narrows the page, not the window
        # (100vw): the browser's own scrollbars are hidden here, so a margin
        # of their width at the body's right stands in for one. Where the
        # font follows the window, every page then scrolls a few pixels.
        # (Below some 600 pixels the font stays at 12 pixels and the rows
        # scroll sideways instead.)
        for width in (640, 700):
            with self.subTest(width=width):
                self.load("example", width)
                self.driver.execute_script("document.body.style.marginRight = '17px'")
                layout = self.driver.execute_script(ROWS_JS)
                for number, page in enumerate(layout["pages"], 1):
                    for box in page["boxes"]:
                        self.assertLessEqual(box["scrollWidth"], box["clientWidth"],
                                             "page %d scrolls beside a scrollbar" % number)
                        self.assertLessEqual(box["outerRight"], width - 17 + 0.5,
                                             "page %d reaches under the scrollbar" % number)

    def check_fit(self, layout, width, mobile):
        self.assertEqual(layout["innerWidth"], width)
        self.assertLessEqual(layout["scrollWidth"], width, "the page is wider than the window")
        cell_widths = []
        for number, page in enumerate(layout["pages"], 1):
            for box in page["boxes"]:
                self.assertLessEqual(box["outerRight"], width + 0.5, "page %d reaches past the window" % number)
            # The rows fit in the pre and the section, or one of them
            # scrolls sideways (never at 800 pixels, where they fit).
            # A pre wider than its section is scrolled by the section.
            scrolling = [box for box in page["boxes"] if box["scrollWidth"] > box["clientWidth"]]
            if scrolling:
                self.assertNotEqual(width, 800, "page %d scrolls at 800 pixels" % number)
                self.assertIn(page["boxes"][-1]["overflowX"], ("auto", "scroll"), "page %d is cut off" % number)
            for row in page["rows"]:
                if not row["rects"]:
                    continue
                tops = {round(rect["top"]) for rect in row["rects"]}
                self.assertEqual(len(tops), 1, "page %d: the row %r wraps" % (number, row["text"]))
                left = min(rect["left"] for rect in row["rects"])
                right = max(rect["right"] for rect in row["rects"])
                cell_widths.append(((right - left) / len(row["text"]), row["text"]))
                if not scrolling:
                    for box in page["boxes"]:
                        self.assertLessEqual(right, box["right"] + 0.5, "page %d: the row %r passes the page's "
                                             "width" % (number, row["text"]))
        # Every glyph one cell of the one monospace font: no fallback font
        # of another width.
        widest = max(cell_widths)
        narrowest = min(cell_widths)
        self.assertLess(widest[0] - narrowest[0], 0.05, "cells of %.3f (%r) and %.3f (%r) pixels" %
                        (narrowest[0], narrowest[1], widest[0], widest[1]))

    def test_the_page_has_its_language_title_and_policy(self):
        self.load("example")
        page = self.driver.execute_script(ELEMENTS_JS)
        self.assertEqual(page["doctype"], "html")
        self.assertEqual(page["mode"], "CSS1Compat", "the page is in quirks mode")
        self.assertEqual(page["lang"], "en")
        self.assertTrue(page["title"].strip())
        self.assertEqual(page["charset"], "UTF-8")
        self.assertRegex(page["viewport"] or "", r"width=device-width", "no viewport for a phone")
        self.assertEqual(len(page["policies"]), 1, page["policies"])
        directives = {}
        for directive in page["policies"][0].split(";"):
            words = directive.split()
            if words:
                directives[words[0].lower()] = words[1:]
        self.assertEqual(len(page["styles"]), 1)
        digest = base64.b64encode(hashlib.sha256(page["styles"][0].encode()).digest()).decode()
        # The exact set of directives: one dropped (base-uri, form-action)
        # would let a base or a form of the news reach out.
        self.assertEqual(directives, {
            "default-src": ["'none'"],
            "style-src": ["'sha256-%s'" % digest],
            "base-uri": ["'none'"],
            "form-action": ["'none'"],
        }, page["policies"][0])

    def test_no_markup_of_the_news_reaches_the_page(self):
        console, requests = self.load("markup")
        page = self.driver.execute_script(ELEMENTS_JS)
        for tag in ("script", "img", "iframe", "p", "b", "link"):
            self.assertNotIn(tag, page["tags"], "a <%s> from the news" % tag)
        links = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('a')).map(a => [!!a.closest('nav'), a.getAttribute('href')])")
        self.assertEqual(links, [[True, "#article-1"]], "the one link is the list's, to the article")
        self.assertEqual(page["tags"].count("style"), 1)
        self.assertEqual(page["tags"].count("pre"), page["sections"])
        self.assertEqual(page["sections"], 2)
        shown = [row["text"].rstrip(" ") for p in self.driver.execute_script(ROWS_JS)["pages"] for row in p["rows"]]
        for line in MARKUP:
            self.assertIn(INDENT + line.decode("cp437"), shown)
        self.assertIn("Subject:[<script>alert(3)</script>]", shown)
        self.assertIn("<b>Board</b> &amp; <iframe src=\"x\"></iframe>", shown)
        self.assertEqual(console, [], "the console")
        self.assertEqual(requests, [self.compiled["markup"].url])

    def test_no_page_logs_to_the_console_or_asks_for_anything_but_itself(self):
        for name in FIXTURES:
            with self.subTest(fixture=name):
                console, requests = self.load(name)
                self.assertEqual(console, [], "the console")
                self.assertEqual(requests, [self.compiled[name].url])

    def test_the_policy_forbids_script_and_every_outside_resource(self):
        self.check_probes_are_refused("example")

    def check_probes_are_refused(self, name):
        # The test's own probes, one of each kind, are refused: the inline
        # script does not run, and no request is answered.
        self.load(name)
        title = self.driver.execute_script("return document.title")
        probe = "file://" + self.compiled["every-byte"].path
        self.assertEqual(self.driver.execute_script(PROBE_JS, probe), title, "an inline script ran")
        self.driver.execute_script("return new Promise(done => setTimeout(done, 300))")
        asked, failed, answered = {}, set(), set()
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message["params"]
            if message["method"] == "Network.requestWillBeSent" and params["request"]["url"] == probe:
                asked[params["requestId"]] = params.get("type")
            elif message["method"] == "Network.loadingFailed":
                failed.add(params["requestId"])
            elif message["method"] in ("Network.responseReceived", "Network.loadingFinished"):
                answered.add(params["requestId"])
        # The frame's request is refused before it is asked; the browser's
        # error page in its place brings pictures of its own (data: URLs).
        self.assertEqual(sorted(asked.values()), ["Image", "Script", "Stylesheet"])
        self.assertEqual(set(asked) & answered, set(), "a probe was answered")
        self.assertEqual(set(asked) - failed, set(), "a probe did not fail")
        refused = [e["message"] for e in self.driver.get_log("browser") if "Content Security Policy" in e["message"]]
        for what in ("the script", "the stylesheet", "inline script", "the image", "Framing"):
            self.assertTrue(any(what in message for message in refused), "%s was not refused: %s" % (what, refused))

    def test_the_title_and_language_are_the_sysops_or_else_the_news_and_its_date_in_english(self):
        for name, title, language in (("example", "News of the board, compiled 2026-12-22", "en"),
                                      ("sysop", SYSOP_TITLE, "de")):
            with self.subTest(fixture=name):
                self.load(name)
                page = self.driver.execute_script(ELEMENTS_JS)
                self.assertEqual(page["title"], title)
                self.assertEqual(page["lang"], language)
                self.assertEqual(self.driver.execute_script("return document.querySelector('h1').textContent"), title)

    def test_each_article_is_an_anchor_under_a_heading_of_its_subject_listed_at_the_top(self):
        example = ["New file areas", "Holiday hours", "The sixteen colours"]
        subjects = {"example": example, "sysop": example, "markup": ["<script>alert(3)</script>"],
                    "every-byte": ["Colours"], "art": ["File areas"],
                    "long": ["Long article %d" % n for n in range(1, 6)]}
        self.assertEqual(sorted(subjects), sorted(FIXTURES))
        for name, expected in subjects.items():
            with self.subTest(fixture=name):
                self.load(name)
                found = self.driver.execute_script(STRUCTURE_JS)
                anchors = ["article-%d" % n for n in range(1, len(expected) + 1)]
                self.assertEqual(found["links"], [["#" + a, s] for a, s in zip(anchors, expected)])
                self.assertEqual([article["id"] for article in found["articles"]], anchors)
                for article, subject in zip(found["articles"], expected):
                    heading = article["heading"]
                    self.assertEqual((heading["tag"], heading["text"]), ("h2", subject))
                    # The page's own subject row shows it: the heading is
                    # there for screen readers and search engines alone.
                    self.assertIn("Subject:[%s]" % subject, article["rows"])
                    self.assertLessEqual(max(heading["width"], heading["height"]), 1, subject)
                    self.assertEqual((heading["display"], heading["visibility"]), ("block", "visible"))
                # The text before the first article: pages of their own,
                # before it and in no article.
                pages_before = {"every-byte": 2}.get(name, 1)
                self.assertEqual([page["id"] for page in found["alone"]],
                                 ["page-%d" % n for n in range(1, pages_before + 1)])
                self.assertTrue(all(page["beforeArticles"] for page in found["alone"]))
                if name == "long":
                    self.assertIn("Welcome, before the first article", found["alone"][0]["text"])
                # What a screen reader reads: the title, then each subject,
                # as headings.
                self.driver.execute_cdp_cmd("Accessibility.enable", {})
                tree = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
                headings = [node["name"]["value"] for node in tree
                            if node.get("role", {}).get("value") == "heading" and not node.get("ignored")]
                self.assertEqual(headings, [found["title"]] + expected)
        # A link of the list takes the reader to its article.
        self.load("long")
        self.driver.find_element("link text", "Long article 3").click()
        where = self.driver.execute_script(
            "return [location.hash, document.getElementById('article-3').getBoundingClientRect().top]")
        self.assertEqual(where[0], "#article-3")
        self.assertAlmostEqual(where[1], 0, delta=1)

    def test_at_a_phones_width_the_text_is_12_pixels_high_at_least_and_rows_scroll_within_their_article(self):
        for name in FIXTURES:
            with self.subTest(fixture=name):
                layout = self.rows_of(name, 390, True)
                self.check_fit(layout, 390, True)
                sizes = self.driver.execute_script(
                    "return Array.from(document.querySelectorAll('pre, h1, li'))"
                    ".map(e => parseFloat(getComputedStyle(e).fontSize))")
                self.assertGreaterEqual(min(sizes), 12)
                scrolled = 0
                for number, page in enumerate(layout["pages"], 1):
                    pre, section = page["boxes"]
                    rights = [max(rect["right"] for rect in row["rects"]) for row in page["rows"] if row["rects"]]
                    if rights and max(rights) > section["right"] + 0.5:
                        # A row wider than the phone: the page scrolls
                        # sideways, and nothing else does.
                        self.assertGreater(section["scrollWidth"], section["clientWidth"], "page %d" % number)
                        self.assertEqual(section["overflowX"], "auto")
                        scrolled += 1
                self.assertGreater(scrolled, 0, "no row is wider than the phone")

    def test_printed_no_page_overflows_and_all_text_reads_dark_on_light(self):
        for name in FIXTURES:
            with self.subTest(fixture=name):
                self.load(name)
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                try:
                    layout = self.driver.execute_script(ROWS_JS)
                    texts = self.driver.execute_script(TEXT_COLOURS_JS)
                finally:
                    self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})
                for number, page in enumerate(layout["pages"], 1):
                    for box in page["boxes"]:
                        self.assertLessEqual(box["scrollWidth"], box["clientWidth"], "page %d scrolls" % number)
                        self.assertEqual(box["overflowX"], "visible", "page %d" % number)
                    for row in page["rows"]:
                        tops = {round(rect["top"]) for rect in row["rects"]}
                        self.assertLessEqual(len(tops), 1, "page %d: the row %r wraps" % (number, row["text"]))
                self.assertGreater(len(texts), 0)
                for text in texts:
                    colour, backdrop = rgb(text["colour"]), rgb(text["backdrop"])
                    # Black on black stays unseen, as on a caller's screen.
                    if colour == backdrop:
                        continue
                    self.assertGreater(luminance(backdrop), 0.5, "a dark backdrop behind %r" % text["text"])
                    self.assertGreaterEqual(contrast(colour, backdrop), 4.5,
                                            "%r: %s on %s" % (text["text"], colour, backdrop))

    def test_printed_each_article_is_kept_on_one_sheet_where_it_fits(self):
        # Five articles of some 40 rows: two do not fit on an A4 sheet, so
        # an article begun at the foot of one would be cut.
        self.load("long")
        pdf = base64.b64decode(self.driver.execute_cdp_cmd("Page.printToPDF", {
            "paperWidth": 8.27, "paperHeight": 11.69, "marginTop": 0.4, "marginBottom": 0.4,
            "marginLeft": 0.4, "marginRight": 0.4, "printBackground": False})["data"])
        path = os.path.join(self.work, "long.pdf")
        with open(path, "wb") as f:
            f.write(pdf)
        sheets = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, check=True,
                                text=True).stdout.split("\f")
        for number in range(1, 6):
            with self.subTest(article=number):
                holding = [k for k, sheet in enumerate(sheets)
                           if "Long article %d]" % number in sheet or "of article %d\n" % number in sheet]
                self.assertEqual(len(holding), 1, "article %d is on sheets %s" % (number, holding))
                sheet = sheets[holding[0]]
                self.assertIn("Line 36 of article %d" % number, sheet)
                self.assertIn("12-22-2026", sheet, "the footer's rule")
        self.assertGreaterEqual(len([sheet for sheet in sheets if sheet.strip()]), 5)

    def test_the_sysops_style_sheet_applies_while_script_and_outside_resources_stay_refused(self):
        self.load("sysop")
        page = self.driver.execute_script(ELEMENTS_JS)
        self.assertEqual(len(page["styles"]), 2)
        self.assertEqual(page["styles"][1], SYSOP_STYLE.decode(), "the sheet, its line ends as a page reads them")
        policy = {d.split()[0]: d.split()[1:] for d in page["policies"][0].split(";") if d.split()}
        self.assertEqual(policy["style-src"], ["'sha256-%s'" % base64.b64encode(
            hashlib.sha256(style.encode()).digest()).decode() for style in page["styles"]])
        applied = self.driver.execute_script(
            "return [getComputedStyle(document.querySelector('span.f4')).color,"
            " getComputedStyle(document.querySelector('pre')).fontFamily]")
        self.assertEqual(rgb(applied[0]), SYSOP_BLUE)
        self.assertTrue(applied[1].startswith('"Board Mono"'), applied[1])
        self.load("example")
        self.assertEqual(rgb(self.driver.execute_script(
            "return getComputedStyle(document.querySelector('span.f4')).color")), (0, 0, 0xAA))
        self.check_probes_are_refused("sysop")

    def screenshot(self, view, change=None):
        """The example's page in `view` (SCREENSHOTS) as its golden picture
        shows it, as tall as the page, blinking still (the example has
        none; a page's blink honours this), after the script `change` (run
        by the test, not by the page) when given."""
        width, mobile, media = SCREENSHOTS[view]
        self.load("example", width, mobile)
        if change:
            self.driver.execute_script(change)
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": media, "features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            height = self.driver.execute_script("return document.documentElement.scrollHeight")
            self.view(width, height, mobile)
            self.driver.execute_script("return document.fonts.ready.then(() => true)")
            return self.driver.get_screenshot_as_png(), height
        finally:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "", "features": []})

    def test_a_screenshot_of_the_example_matches_its_golden_picture(self):
        # At 800 pixels, at a phone's 390, and printed.
        for view, (width, _, _) in SCREENSHOTS.items():
            with self.subTest(view=view):
                shot, height = self.screenshot(view)
                golden = golden_picture(view)
                if os.environ.get("QUORLIN_REMAKE_WEB_GOLDEN"):
                    with open(golden, "wb") as f:
                        f.write(shot)
                    print("Made %s (%d x %d)" % (golden, width, height))
                    continue
                differs = picture_difference(shot, golden)
                if differs:
                    kept = os.path.abspath("%s-actual.png" % os.path.basename(golden)[:-4])
                    with open(kept, "wb") as f:
                        f.write(shot)
                    self.fail("%s; the screenshot is %s (tools/remake-web-golden makes the golden pictures "
                              "afresh when the browser has changed)" % (differs, kept))

# The views of the golden pictures: (width, a phone's screen, media).
SCREENSHOTS = {"800": (800, False, "screen"), "390": (390, True, "screen"), "print": (800, False, "print")}


def golden_picture(view):
    return GOLDEN_PICTURE if view == "800" else GOLDEN_PICTURE[:-4] + "-%s.png" % view


def luminance(colour):
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours, as WCAG defines it."""
    lighter, darker = sorted((luminance(a), luminance(b)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)

    def test_the_golden_picture_tells_the_smallest_faults_apart(self):
        # Each fault in one place of the first article's page only: the
        # comparison must see it, so that a page drawn wrong cannot pass.
        first_text = """
            function firstText(test) {
              const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
              for (let node = walk.nextNode(); node; node = walk.nextNode()) if (test(node.data)) return node;
              throw new Error("no such text");
            }
        """
        faults = [
            ("the footer's blue rule drawn black",
             "document.querySelector('#page-2 .f4').style.color = '#000';"),
            ("a \u2550 of the footer's rule drawn as \u2500",
             first_text + "const n = firstText(t => t.includes('\u2550')); n.data = n.data.replace('\u2550', '\u2500');"),
            ("a second of the time changed",
             first_text + "const n = firstText(t => t === '13:05:09'); n.data = '13:05:08';"),
            ("a digit of the date changed",
             first_text + "const n = firstText(t => t === '12-22-2026'); n.data = '12-23-2026';"),
            ("a subject in other letter case",
             first_text + "const n = firstText(t => t === 'New file areas'); n.data = 'New File Areas';"),
        ]
        for name, change in faults:
            with self.subTest(fault=name):
                shot, _ = self.screenshot("800", change)
                self.assertIsNotNone(picture_difference(shot, GOLDEN_PICTURE), "the comparison passes " + name)


# A pixel is off when one of its colour channels differs from the golden
# picture's by more than this (of 255): the edges of glyphs move a little
# between runs of a browser's rasteriser, a colour or a glyph that is
# wrong moves a channel by far more (the darkest colour of the palette,
# the blue of 00 00 AA, is 170 from black).
CHANNEL_ALLOWANCE = 40
# How many pixels may be off: fewer than a changed digit makes.
PIXELS_ALLOWED = 4


def picture_difference(png, golden_path):
    """What differs between a screenshot and the golden picture, or None:
    the same size, and at most PIXELS_ALLOWED pixels with a colour channel
    off by more than CHANNEL_ALLOWANCE."""
    import io
    from PIL import Image, ImageChops

    shot = Image.open(io.BytesIO(png)).convert("RGB")
    golden = Image.open(golden_path).convert("RGB")
    if shot.size != golden.size:
        return "the screenshot is %dx%d, the golden picture %dx%d" % (shot.size + golden.size)
    red, green, blue = ImageChops.difference(shot, golden).split()
    most = ImageChops.lighter(ImageChops.lighter(red, green), blue)
    off_pixels = most.point(lambda v: 255 if v > CHANNEL_ALLOWANCE else 0)
    off = off_pixels.histogram()[255]
    if off > PIXELS_ALLOWED:
        return "%d pixels differ from the golden picture by more than %d in a colour channel " \
               "(at most %d may), within %s" % (off, CHANNEL_ALLOWANCE, PIXELS_ALLOWED, off_pixels.getbbox())
    return None


class Checker(unittest.TestCase):
    """Every page is HTML5 without a fault: no warning or error of tidy's,
    no parse error of html5lib's parser (the HTML5 standard's own)."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quorlin-web-page-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.compiled = compile_all(OPTIONS, cls.work)

    def test_tidy_finds_nothing_to_warn_of(self):
        for name, compiled in self.compiled.items():
            with self.subTest(fixture=name):
                run = subprocess.run(["tidy", "-quiet", "-errors", "--show-warnings", "yes",
                                      "--show-info", "yes", "-utf8", compiled.path],
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stderr), (0, ""))

    def test_the_html5_parser_finds_no_error(self):
        import html5lib

        for name, compiled in self.compiled.items():
            with self.subTest(fixture=name):
                parser = html5lib.HTMLParser(namespaceHTMLElements=False)
                document = parser.parse(compiled.page, transport_encoding="utf-8")
                self.assertEqual(parser.errors, [], "(line, column), error")
                self.assertEqual(compiled.page[:16].lower(), b"<!doctype html>\n")
                self.assertEqual(document.get("lang"), "de" if name == "sysop" else "en")
                self.assertIsNotNone(document.find("head/title"))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--faketime", default="")
    parser.add_argument("suite", choices=("Browser", "Checker"))
    parser.add_argument("tests", nargs="*", help="only these tests of the suite")
    OPTIONS = parser.parse_args()
    OPTIONS.emulator = OPTIONS.emulator.split()
    OPTIONS.program = os.path.abspath(OPTIONS.program)
    needs = [(not OPTIONS.faketime or not os.access(OPTIONS.faketime, os.R_OK),
              "libfaketime is not installed (package faketime)")]
    if OPTIONS.suite == "Browser":
        needs.append((not shutil.which("chromium"), "Chromium is not installed (package chromium; "
                                                    "./setup test installs it)"))
        needs.append((not shutil.which("pdftotext"), "pdftotext is not installed (package poppler-utils; "
                                                     "./setup test installs it)"))
    else:
        needs.append((not shutil.which("tidy"), "tidy is not installed (package tidy; ./setup test installs it)"))
    for missing, reason in needs:
        if missing:
            print("Skipped: " + reason)
            return 77
    if OPTIONS.tests:
        tests = unittest.defaultTestLoader.loadTestsFromNames(OPTIONS.tests, globals()[OPTIONS.suite])
    else:
        tests = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[OPTIONS.suite])
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(tests)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
