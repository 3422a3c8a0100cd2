#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks eval_similar.py's readers and figures on handmade reports: python3 bench/test_eval_similar.py"""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import eval_similar  # noqa: E402


class EvalTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = self.folder.name
        os.mkdir(os.path.join(self.tree, "pictures"))
        # Two originals with two variants each, and two distinct pictures.
        rows = [("a.jpg", "a", "original"), ("a-half.jpg", "a", "half"), ("a-png.png", "a", "png"),
                ("b.jpg", "b", "original"), ("b-half.jpg", "b", "half"), ("b-png.png", "b", "png"),
                ("x.jpg", "-", "other photo"), ("y.jpg", "-", "other photo")]
        with open(os.path.join(self.tree, "truth.tsv"), "w") as f:
            f.write("# path\toriginal\tvariant\n")
            for row in rows:
                f.write("\t".join(row) + "\n")
        self.truth = eval_similar.read_truth(self.tree)

    def tearDown(self):
        self.folder.cleanup()

    def test_precision_and_recall_count_pairs(self):
        # a's group is whole (3 true pairs), b's misses b-png (1 of 3) and has x (2 wrong pairs).
        r = eval_similar.measure(self.truth, [["a.jpg", "a-half.jpg", "a-png.png"],
                                              ["b.jpg", "b-half.jpg", "x.jpg"]])
        self.assertEqual((r["pairs"], r["true_pairs"]), (6, 6))
        self.assertAlmostEqual(r["precision"], 4 / 6)
        self.assertAlmostEqual(r["recall"], 4 / 6)
        self.assertEqual(eval_similar.measure(self.truth, [])["recall"], 0.0)
        kinds = eval_similar.kinds_table(self.truth, [["a.jpg", "a-half.jpg", "a-png.png"],
                                                      ["b-half.jpg", "b-png.png"]])
        self.assertEqual(kinds, {"half": (1, 2), "png": (1, 2)})

    def test_hashes_group_by_chains_within_the_distance(self):
        lines = ["0000000000000000 a.jpg", "0000000000000003 a-half.jpg",
                 "000000000000000f a-png.png", "ffffffffffffffff x.jpg"]
        groups = eval_similar.groups_from_hashes(lines, 2)
        self.assertEqual([sorted(g) for g in groups], [["a-half.jpg", "a-png.png", "a.jpg"]])
        self.assertEqual(eval_similar.groups_from_hashes(lines, 1), [])

    def test_reports_of_both_tools(self):
        self.assertEqual(eval_similar.groups_from_findimagedupes("/t/a /t/b\n/t/c\n\n/t/d /t/e /t/f\n"),
                         [["/t/a", "/t/b"], ["/t/d", "/t/e", "/t/f"]])
        report = {"lists": [{"id": "zero"}, {"id": "dup", "groups": []}, {}, {}, {},
                            {"id": "similar", "groups": [{"files": [
                                {"path": "/t/a", "similarity": 100, "width": 8, "height": 6},
                                {"path": "/t/b", "similarity": 95, "width": 4, "height": 3}]}]}]}
        self.assertEqual(eval_similar.groups_from_dedupix(json.dumps(report)), [["/t/a", "/t/b"]])
        with self.assertRaises(ValueError):
            eval_similar.groups_from_dedupix(json.dumps({"lists": [{"id": "dup"}]}))

    def test_paths_are_read_relative_to_the_pictures(self):
        path = os.path.join(self.tree, "pictures", "a.jpg")
        self.assertEqual(eval_similar.relative(self.tree, path), "a.jpg")


if __name__ == "__main__":
    unittest.main()
