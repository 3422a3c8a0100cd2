#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks compare_groups.py's report parsers on handmade reports: python3 bench/test_compare_groups.py"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_groups  # noqa: E402


class ParserTest(unittest.TestCase):
    # The same three groups, with blanks and non-ASCII letters in names, in each format.
    GROUPS = {
        frozenset({"/t/a/x", "/t/b c/y z", "/t/a/w"}),
        frozenset({"/t/a/r1", "/t/Übersicht 2/r 2"}),
        frozenset({"/t/p/1", "/t/q/1"}),
    }
    REPORTS = {
        "dedupix": (
            "Zero-size files(1)\n"
            "         0           0  2026/12/15 11:40:18  /t/empty\n\n"
            "Duplicates(7)\n"
            "         0           2  2026/12/15 11:40:18  /t/a/r1\n"
            "         0           2  2026/12/15 11:40:18  /t/Übersicht 2/r 2\n\n"
            "         1           6  2026/12/15 11:40:18  /t/a/x\n"
            "         1           6  2026/12/15 11:40:18  /t/b c/y z\n"
            "         1           6  2026/12/15 11:40:18  /t/a/w\n\n"
            "         2           1  2026/12/15 11:40:18  /t/p/1\n"
            "         2           1  2026/12/15 11:40:18  /t/q/1\n\n"
            "Same name(2)\n"
            "         0           6  2026/12/15 11:40:18  /t/p/1\n"
            "         0           1  2026/12/15 11:40:18  /t/q/1\n"),
        "fdupes": (
            "/t/a/r1\n/t/Übersicht 2/r 2\n\n"
            "/t/a/x\n/t/b c/y z\n/t/a/w\n\n"
            "/t/p/1\n/t/q/1\n"),
        "rdfind": (
            "# Automatically generated\n"
            "# duptype id depth size device inode priority name\n"
            "DUPTYPE_FIRST_OCCURRENCE 2 1 2 65024 11108598 9 /t/a/r1\n"
            "DUPTYPE_WITHIN_SAME_TREE -2 1 2 65024 11108599 9 /t/Übersicht 2/r 2\n"
            "DUPTYPE_FIRST_OCCURRENCE 4 1 6 65024 11108596 9 /t/a/w\n"
            "DUPTYPE_WITHIN_SAME_TREE -4 2 6 65024 11108595 9 /t/b c/y z\n"
            "DUPTYPE_WITHIN_SAME_TREE -4 1 6 65024 11108594 9 /t/a/x\n"
            "DUPTYPE_FIRST_OCCURRENCE 10 1 1 65024 11108590 9 /t/p/1\n"
            "DUPTYPE_OUTSIDE_TREE -10 1 1 65024 11108591 9 /t/q/1\n"
            "# end of file\n"),
    }

    def test_every_format_gives_the_same_groups(self):
        for fmt, text in self.REPORTS.items():
            with self.subTest(fmt=fmt), tempfile.NamedTemporaryFile("wb") as f:
                f.write(text.encode())
                f.flush()
                self.assertEqual(compare_groups.PARSERS[fmt](f.name), self.GROUPS)

    def test_rdfind_line_without_a_name_is_an_error(self):
        with tempfile.NamedTemporaryFile("wb") as f:
            f.write(b"DUPTYPE_FIRST_OCCURRENCE 2 1 2 65024 11108598\n")
            f.flush()
            with self.assertRaises(ValueError):
                compare_groups.parse_rdfind(f.name)


if __name__ == "__main__":
    unittest.main()
