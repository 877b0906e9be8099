#!/usr/bin/env python3
"""Reads the output of quorvex --json on standard input and checks it with
Python's own JSON parser: every line one JSON object of the documented
shape, and nothing else.

With the name of the run's formula file as argument, it also checks that the
objects are the file's formulas in order, each with the number of its line
and with its text as Python's UTF-8 decoder with errors="replace" reads it.

For each object that holds a number it prints the number's text and the
value's text on one line, so that the caller can compare them at long double
precision, which Python lacks. On the first fault it says why on standard
error and exits with status 1.
"""
import json
import sys


class Raw(str):
    """The text of a JSON number, as written."""


SHAPES = (
    ["line", "formula", "value", "number", "asked", "given"],
    ["line", "formula", "simplified", "asked", "given"],
    ["line", "formula", "asked", "given", "error"],
)


def fail(line, why):
    print(f"output line {line}: {why}", file=sys.stderr)
    sys.exit(1)


def reject_constant(name):
    raise ValueError(f"{name} is not JSON")


def unique_keys(pairs):
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        raise ValueError(f"repeated key in {keys}")
    return dict(pairs)


def is_text(value):
    # A lone surrogate escape parses, but stands for no character.
    return type(value) is str and not any(
        0xD800 <= ord(c) <= 0xDFFF for c in value)


def check_letters(n, entries, key):
    if type(entries) is not list:
        fail(n, f"not a list: {entries!r}")
    for entry in entries:
        if type(entry) is not dict or list(entry) != ["name", key]:
            fail(n, f"not a letter with its {key}: {entry!r}")
        name = entry["name"]
        if not is_text(name) or len(name) != 1 or not name.isascii() \
                or not name.isalpha():
            fail(n, f"not a letter: {name!r}")
        if not is_text(entry[key]):
            fail(n, f"not a string: {entry[key]!r}")


def check(n, text):
    try:
        obj = json.loads(text, parse_int=Raw, parse_float=Raw,
                         parse_constant=reject_constant,
                         object_pairs_hook=unique_keys)
    except ValueError as e:
        fail(n, f"not JSON ({e}): {text!r}")
    if type(obj) is not dict or list(obj) not in SHAPES:
        fail(n, f"not an object of a known shape: {text!r}")
    if type(obj["line"]) is not Raw or not obj["line"].isdigit() \
            or int(obj["line"]) < 1:
        fail(n, f"not a line number: {obj['line']!r}")
    for key in ("formula", "value", "simplified"):
        if key in obj and not is_text(obj[key]):
            fail(n, f"{key} is not a string: {obj[key]!r}")
    if "number" in obj and obj["number"] is not None \
            and type(obj["number"]) is not Raw:
        fail(n, f"not a number: {obj['number']!r}")
    check_letters(n, obj["asked"], "answer")
    check_letters(n, obj["given"], "formula")
    if "error" in obj:
        error = obj["error"]
        if type(error) is not dict or list(error) != ["message", "position"] \
                or not is_text(error["message"]) or not error["message"]:
            fail(n, f"not an error: {error!r}")
        position = error["position"]
        if position is not None and (type(position) is not Raw
                                     or not position.isdigit()
                                     or int(position) < 1):
            fail(n, f"not a position: {position!r}")
    return obj


def main():
    data = sys.stdin.buffer.read()
    if data and not data.endswith(b"\n"):
        fail(0, "the last line has no line end")
    lines = data.split(b"\n")[:-1]
    expected = None
    if len(sys.argv) > 1:
        with open(sys.argv[1], "rb") as f:
            content = f.read()
        pieces = content.split(b"\n")
        if content.endswith(b"\n"):
            pieces.pop()
        expected = [(i + 1, piece.decode("utf-8", "replace"))
                    for i, piece in enumerate(pieces) if piece]
        if len(expected) != len(lines):
            fail(0, f"{len(lines)} objects for {len(expected)} formulas")
    for n, raw in enumerate(lines, 1):
        try:
            text = raw.decode("utf-8")  # JSON text is UTF-8, strictly
        except UnicodeDecodeError as e:
            fail(n, f"not UTF-8 ({e}): {raw!r}")
        obj = check(n, text)
        if expected is not None:
            line, formula = expected[n - 1]
            if int(obj["line"]) != line or obj["formula"] != formula:
                fail(n, f"expected line {line} {formula!r}: {text!r}")
        if obj.get("number") is not None:
            print(obj["number"], obj["value"])


main()
