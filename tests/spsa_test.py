#!/usr/bin/env python3
"""Tests of tools/spsa.py: the parameter table read and its defaults written back byte for byte,
whole runs against a stand-in match whose results favour a hidden optimum, and the faults of the
match, of the engine, of the table and of the command line, each a message and a status."""

import importlib.util
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TESTS = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(TESTS)
SCRIPT = os.path.join(REPOSITORY, "tools", "spsa.py")
FAKE = os.path.join(TESTS, "spsa_fake_match.py")
TABLE = os.path.join(TESTS, "data", "spsa_parameters.h")

# The script as a module, for its table functions, leaving no bytecode in the source tree.
sys.dont_write_bytecode = True
script_module = importlib.util.spec_from_file_location("spsa", SCRIPT)
spsa = importlib.util.module_from_spec(script_module)
script_module.loader.exec_module(spsa)

# The hidden optimum of the stand-in match, NAME=VALUE/WIDTH: three rows start about three steps
# from it, one two steps off and one on it.
OPTIMUM = ("razor_margin=320/27.5,futility_margin=50/14,null_move_reduction=5/1,"
           "late_move_history_divisor=-12/2.5,aspiration_window=40/4.75")
STARTS = {"razor_margin": 240, "futility_margin": 90, "null_move_reduction": 3,
          "late_move_history_divisor": -12, "aspiration_window": 25}


def read(path):
    with open(path, encoding="utf-8", newline="") as file:
        return file.read()


def load(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as file:
        file.write(text)


class Folder(unittest.TestCase):
    """Each test in a fresh folder holding a copy of the sample table."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="spsa_test_")
        self.addCleanup(shutil.rmtree, self.folder)
        self.table = os.path.join(self.folder, "parameters.h")
        shutil.copyfile(TABLE, self.table)
        self.state = os.path.join(self.folder, "state.json")

    def engine(self, *extra):
        return shlex.join([sys.executable, FAKE, "engine", self.table, *extra])

    def match(self, *extra):
        return shlex.join([sys.executable, FAKE, "match", "--optimum", OPTIMUM, *extra])

    def spsa(self, *arguments, match=None, engine=None, timeout=60):
        command = [sys.executable, SCRIPT, "--parameters", self.table, "--state", self.state,
                   "--match-command", match or self.match(), *arguments, engine or self.engine()]
        return subprocess.run(command, capture_output=True, text=True, timeout=timeout,
                              cwd=self.folder)

    def assertFails(self, result, status, message):
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        self.assertIn(message, result.stderr)
        self.assertNotIn("Traceback", result.stderr)


class TableTest(Folder):
    """Reading the rows and writing the defaults back."""

    def test_rows_are_read_with_comments_and_a_last_row_without_backslash(self):
        rows = spsa.parse_parameters(read(TABLE), TABLE)
        self.assertEqual([(row.name, row.default, row.minimum, row.maximum, row.line)
                          for row in rows],
                         [("razor_margin", 240, 50, 600, 7), ("futility_margin", 90, 20, 300, 9),
                          ("null_move_reduction", 3, 1, 6, 10),
                          ("late_move_history_divisor", -12, -40, 10, 11),
                          ("aspiration_window", 25, 5, 100, 12)])

    def test_defaults_written_back_change_only_the_default_column(self):
        original = read(TABLE)
        # (values, the rows as they must read after), the other lines byte for byte as they were.
        # The backslashes stand one blank after the longest line, as clang-format lays the list
        # out, and stay so: a width change in the longest row moves every one of them.
        cases = [
            ({"razor_margin": 251, "futility_margin": 97, "aspiration_window": 100},
             {"  X(razor_margin, 240, 50, 600)              \\":
              "  X(razor_margin, 251, 50, 600)              \\",
              "  X(futility_margin, 90, 20, 300)            \\":
              "  X(futility_margin, 97, 20, 300)            \\",
              "  X(aspiration_window, 25, 5, 100)": "  X(aspiration_window, 100, 5, 100)"}),
            ({"futility_margin": 100, "null_move_reduction": 3},
             {"  X(futility_margin, 90, 20, 300)            \\":
              "  X(futility_margin, 100, 20, 300)           \\"}),
            ({"late_move_history_divisor": 4},
             {line: line[:-3] + "\\" for line in original.splitlines() if line.endswith(" \\")}
             | {"  X(late_move_history_divisor, -12, -40, 10) \\":
                "  X(late_move_history_divisor, 4, -40, 10) \\"}),
            ({"late_move_history_divisor": -12}, {}),
        ]
        for values, rows in cases:
            with self.subTest(values=values):
                text, changes = spsa.replace_defaults(original, TABLE, values)
                expected = original
                for old, new in rows.items():
                    self.assertEqual(expected.count(old + "\n"), 1, old)
                    expected = expected.replace(old + "\n", new + "\n")
                self.assertEqual(text, expected)
                self.assertEqual(changes, [(name, STARTS[name], value)
                                           for name, value in values.items()
                                           if value != STARTS[name]])
                if shutil.which("clang-format"):
                    layout = subprocess.run(
                        ["clang-format", "--assume-filename=" + TABLE], input=text,
                        capture_output=True, text=True, check=True).stdout
                    self.assertEqual(layout, text)

    def test_ragged_backslashes_and_crlf_endings_are_kept(self):
        original = ("#define KESTRAN_SEARCH_PARAMETERS(X) \\\r\n  X(a, 1, 0, 9) \\\r\n"
                    "  /* b */ \\\r\n  X(b, -5, -9, 9)\r\n")
        text, _ = spsa.replace_defaults(original, "t.h", {"a": 9, "b": 7})
        self.assertEqual(text, original.replace("X(a, 1,", "X(a, 9,").replace("-5,", "7,"))

    def test_a_faulty_table_is_refused_with_its_line(self):
        head = "#pragma once\n#define KESTRAN_SEARCH_PARAMETERS(X) \\\n  X(alpha, 5, 0, 10) \\\n"
        cases = [
            ("// no list\nint x;\n", "no '#define KESTRAN_SEARCH_PARAMETERS(X)' list"),
            (head + "  X(beta, 11, 0, 10)\n", ":4: beta: default 11 is outside 0..10"),
            (head + "  X(beta, 3, 4, 4)\n", ":4: beta: minimum 4 is not below maximum 4"),
            (head + "  X(alpha, 3, 0, 4)\n", ":4: alpha is in the list twice"),
            (head + "  X(beta, 3, 0)\n", ":4: not a row 'X(name, default, minimum, maximum)'"),
            (head + "  X(beta, 3, 0, 4)\n// a comment\n  X(gamma, 1, 0, 2)\n",
             ":6: a row after the end of the list (line 4 does not end with a backslash)"),
            ("#define KESTRAN_SEARCH_PARAMETERS(X)\n", "the list KESTRAN_SEARCH_PARAMETERS has"
             " no rows"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                write(self.table, text)
                result = self.spsa("--dry-run")
                self.assertFails(result, 1, message)
                with self.assertRaises(spsa.Failure):
                    spsa.replace_defaults(text, self.table, {"alpha": 6})


class RunTest(Folder):
    """Whole runs against the stand-in match."""

    def test_parameters_move_toward_the_optimum_and_are_written_back(self):
        result = self.spsa("--iterations", "40", "--games", "16", "--seed", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        state = load(self.state)
        optimum = {item.split("=")[0]: tuple(map(float, item.split("=")[1].split("/")))
                   for item in OPTIMUM.split(",")}

        def off(values):
            return {name: abs(values[name] - best) / width
                    for name, (best, width) in optimum.items()}

        start, end = off(STARTS), off(state["theta"])
        # In widths of the optimum's curve: every row that started off it closer, and all
        # together, squared, less than a third as far as at the start (30.6 there; 5.2 at the
        # end with this seed, and under 10 with 23 of the seeds 1 to 24).
        for name in STARTS:
            if start[name] > 0:
                self.assertLess(end[name], start[name], name)
        self.assertLess(sum(x * x for x in end.values()),
                        sum(x * x for x in start.values()) / 3, state["theta"])

        # One line an iteration, the games counted; the file's defaults are the rounded values,
        # written as the closing lines say.
        lines = result.stdout.splitlines()
        iterations = [line for line in lines if line.startswith("iteration ")]
        self.assertEqual(len(iterations), 40)
        self.assertTrue(iterations[-1].startswith("iteration 40/40 games 640: "))
        self.assertEqual(len(state["history"]), 40)
        written = {row.name: row.default
                   for row in spsa.parse_parameters(read(self.table), self.table)}
        self.assertEqual(written, {name: spsa.round_half_up(value)
                                   for name, value in state["theta"].items()})
        for name, value in written.items():
            if value != STARTS[name]:
                self.assertIn(f"{name}: {STARTS[name]} -> {value}", lines)

    def test_only_and_step_choose_what_moves_and_how_far(self):
        result = self.spsa("--iterations", "4", "--only", "futility_margin,null_move_reduction",
                           "--step", "futility_margin=4", "--no-write", "--dry-run")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("futility_margin = 90 in 20..300, step 4", result.stdout)
        self.assertIn("null_move_reduction = 3 in 1..6, step 1", result.stdout)
        plan = result.stdout.split("SPSA: ")[0]
        self.assertNotIn("razor_margin", plan)
        command = shlex.split(result.stdout.splitlines()[-2].split(": ", 1)[1])
        pairs = [command[i:i + 2] for i in range(len(command) - 1) if command[i].startswith("--")]
        options_a = [value for flag, value in pairs if flag == "--option-a"]
        options_b = [value for flag, value in pairs if flag == "--option-b"]
        # A step of 4 at iteration 1 plays 90 + 4 against 90 - 4, one way or the other.
        self.assertEqual(sorted([options_a[0], options_b[0]]),
                         ["futility_margin=86", "futility_margin=94"])
        self.assertEqual(options_a[2:], ["OwnBook=false", "Hash=16", "Threads=1"])
        self.assertEqual(options_a[2:], options_b[2:])
        self.assertFalse(os.path.exists(self.state))
        self.assertEqual(read(self.table), read(TABLE))

    def test_a_broken_run_resumes_as_if_it_had_not_been_broken(self):
        whole = self.spsa("--iterations", "12", "--no-write")
        self.assertEqual(whole.returncode, 0, whole.stderr)
        unbroken = load(self.state)
        counter = os.path.join(self.folder, "count")
        # (how the match fails after 5 good ones, the status and message of the run).
        cases = [("status", 1, "the match of iteration 6 failed with status 1; its last line: "
                  "Could not start the engine"),
                 ("hang", 130, "interrupted; the iterations finished are in the state file")]
        for how, status, message in cases:
            with self.subTest(how=how):
                os.remove(self.state)
                write(counter, "0")
                arguments = [sys.executable, SCRIPT, "--parameters", self.table, "--state",
                             self.state, "--iterations", "12", "--no-write", "--match-command",
                             self.match("--fail", how, "--count", counter, "--after", "5"),
                             self.engine()]
                run = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True)
                if how == "hang":
                    deadline = time.monotonic() + 30
                    while read(counter) != "6" and time.monotonic() < deadline:
                        time.sleep(0.02)
                    run.send_signal(signal.SIGTERM)
                _, errors = run.communicate(timeout=60)
                self.assertEqual(run.returncode, status, errors)
                self.assertIn(message, errors)
                self.assertNotIn("Traceback", errors)
                self.assertEqual(load(self.state)["done"], 5)

                resumed = self.spsa("--resume", "--no-write")
                self.assertEqual(resumed.returncode, 0, resumed.stderr)
                self.assertIn("iteration 6/12 games 48: ", resumed.stdout)
                state = load(self.state)
                self.assertEqual(state["history"], unbroken["history"])
                self.assertEqual(state["theta"], unbroken["theta"])

        # --write then writes the state's values, as the end of the run would have.
        result = subprocess.run([sys.executable, SCRIPT, "--write", "--state", self.state,
                                 "--parameters", self.table], capture_output=True, text=True,
                                cwd=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        written = {row.name: row.default
                   for row in spsa.parse_parameters(read(self.table), self.table)}
        self.assertEqual(written, {name: spsa.round_half_up(value)
                                   for name, value in unbroken["theta"].items()})


class FaultTest(Folder):
    """A fault is one message and a status, never a traceback."""

    def test_a_failing_match_is_a_clear_error(self):
        cases = [
            (self.match("--fail", "status"),
             "the match of iteration 1 failed with status 1; its last line: Could not start"),
            (self.match("--fail", "signal"), "the match of iteration 1 was killed by signal 9 "
             "(SIGKILL)"),
            (self.match("--fail", "garbage"), "the match of iteration 1 did not end with 'Score "
             "of A vs B: W - L - D [fraction] N' but with: Finished game 1"),
            (self.match("--fail", "short"), "the match of iteration 1 played 7 games of 8"),
            (os.path.join(self.folder, "no-such-match"), "cannot start the match command "),
        ]
        for match, message in cases:
            with self.subTest(message=message):
                self.assertFails(self.spsa(match=match), 1, message)
                self.assertEqual(load(self.state)["done"], 0)
                self.assertEqual(read(self.table), read(TABLE))

    def test_an_engine_without_the_options_is_refused(self):
        cases = [
            (self.engine("--without", "futility_margin"), "has no option futility_margin: "
             "build it with -DKESTRAN_TUNE=ON"),
            (shlex.join([sys.executable, "-c", "print('id name x')"]),
             "did not answer 'uci' with 'uciok'"),
            (os.path.join(self.folder, "no-such-engine"), "cannot start the engine "),
        ]
        for engine, message in cases:
            with self.subTest(message=message):
                self.assertFails(self.spsa(engine=engine), 1, message)
        # The same engine checked against a table whose range differs.
        write(self.table, read(TABLE).replace("X(razor_margin, 240, 50, 600)",
                                              "X(razor_margin, 240, 50, 700)"))
        self.assertFails(self.spsa(engine=shlex.join([sys.executable, FAKE, "engine", TABLE])), 1,
                         "the engine's option razor_margin runs 50..600 but the row 50..700")

    def test_bad_arguments_are_refused(self):
        cases = [
            (["--games", "7"], 2, "--games must be even"),
            (["--games", "0"], 2, "must be 1 or more: 0"),
            (["--iterations", "ten"], 2, "not a whole number: 'ten'"),
            (["--only", "razor_margin,no_such_row"], 2, "--only: no row no_such_row in "),
            (["--step", "no_such_row=3"], 2, "--step: no_such_row is not a parameter of this run"),
            (["--step", "razor_margin=-3"], 2, "--step razor_margin: must be above 0: -3"),
            (["--step", "razor_margin"], 2, "not NAME=VALUE: 'razor_margin'"),
            (["--openings", "no-such-file.epd"], 2, "no openings file no-such-file.epd"),
            (["--spsa-A", "-1"], 2, "--spsa-A must be 0 or more"),
            (["--no-such-option"], 2, "unrecognized arguments: --no-such-option"),
            (["--resume", "--games", "8"], 2,
             "--games: a resumed run keeps the settings of its state file"),
            (["--resume"], 1, "no state file "),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                self.assertFails(self.spsa(*arguments), status, message)
        result = subprocess.run([sys.executable, SCRIPT, "--parameters", self.table],
                                capture_output=True, text=True, cwd=self.folder)
        self.assertFails(result, 2, "no ENGINE given")
        # A run in the state file is not overwritten by a new one.
        self.assertEqual(self.spsa("--iterations", "1", "--no-write").returncode, 0)
        self.assertFails(self.spsa("--iterations", "1"), 2, "holds a run already: --resume")


if __name__ == "__main__":
    unittest.main()
