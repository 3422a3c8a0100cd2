#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The include check on small trees: it passes the layers as they should be and names each
include against their direction."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "check-includes.py"
CORE = ["core/engine/io", "core/engine/walk", "core/engine/cache", "core/engine/compare",
        "core/engine/phases", "core/results", "core/window"]


def run_check(files):
    """Writes a tree with one public header per core library plus `files`, runs the check."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for lib in CORE:
            name = lib.split("/")[-1]
            (root / lib / "include").mkdir(parents=True)
            (root / lib / "include" / f"{name}_api.h").write_text("#pragma once\n")
        (root / "core/engine/walk/walk_private.h").write_text("#pragma once\n")
        for folder in ("platform", "cli", "ui"):
            (root / folder).mkdir()
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True,
                              text=True)
        return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_includes_along_the_layers_pass(self):
        code, out = run_check({
            "core/engine/walk/walk.cpp": '#include "io_api.h"\n#include "walk_private.h"\n',
            "core/results/rows.cpp": '#include "phases_api.h"\n#include "walk_api.h"\n',
            "ui/window.cpp": '#include "window_api.h"\n#include <QWidget>\n',
            "cli/main.cpp": '#include "results_api.h"\n#include "generated_version.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_include_against_the_direction_is_named(self):
        cases = {
            "an engine stage reaching up": ("core/engine/io/read.cpp", '#include "walk_api.h"\n'),
            "the engine reaching the results": ("core/engine/phases/run.cpp",
                                                '#include "results_api.h"\n'),
            "the results reaching the window": ("core/results/list.cpp",
                                                '#include "window_api.h"\n'),
            "a private header from outside": ("ui/view.cpp", '#include "walk_private.h"\n'),
            "a climbing path": ("core/engine/walk/walk.cpp", '#include "../io/include/io_api.h"\n'),
            "a path into another folder": ("cli/run.cpp", '#include "include/results_api.h"\n'),
        }
        for what, (path, text) in cases.items():
            with self.subTest(what):
                code, out = run_check({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(path, out)

    def test_a_core_library_without_public_headers_fails(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp)
            for lib in CORE:
                (root / lib).mkdir(parents=True)
            done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True,
                                  text=True)
            self.assertEqual(done.returncode, 1)


if __name__ == "__main__":
    unittest.main()
