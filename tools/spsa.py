#!/usr/bin/env python3
"""Tunes the strong search's parameter table (search/parameters.h) by SPSA.

Each iteration plays a short match of the engine against itself through kestran-match, one side
with every tuned parameter moved up or down by its perturbation and the other with the opposite
moves, and steps the parameters toward the side that scored better.  The run is kept in a state
file after every iteration, so that it can be resumed, and at the end the values found are
written into the default column of the table's rows.  Standard library only.
"""

import argparse
import json
import math
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import tempfile

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PARAMETERS = os.path.join(REPOSITORY, "search", "parameters.h")
DEFAULT_OPENINGS = os.path.join(REPOSITORY, "tests", "data", "openings.epd")
DEFAULT_STATE = "spsa-state.json"
DEFAULT_OPTIONS = ["OwnBook=false", "Hash=16", "Threads=1"]
MACRO = "KESTRAN_SEARCH_PARAMETERS"
STATE_VERSION = 1
# The settings a resumed run takes from its state file, by option name: they fix the schedule
# and the matches the iterations so far were played with.
STATE_SETTINGS = ["only", "step", "games", "tc", "openings", "seed", "spsa_a", "spsa_c",
                  "spsa_A", "alpha", "gamma", "option"]

ROW = re.compile(r"^(?P<lead>\s*X\(\s*)(?P<name>[a-z][a-z0-9_]*)\s*,\s*(?P<default>-?\d+)\s*,"
                 r"\s*(?P<minimum>-?\d+)\s*,\s*(?P<maximum>-?\d+)\s*\)\s*(/\*.*\*/\s*)?\\?\s*$")
DEFINE = re.compile(r"^\s*#\s*define\s+" + MACRO + r"\s*\(\s*X\s*\)")
SCORE = re.compile(r"^Score of .* vs .*: (\d+) - (\d+) - (\d+) \[(\d+(?:\.\d+)?)\] (\d+)\s*$")
SPIN = re.compile(r"^option name (.+?) type spin default (-?\d+) min (-?\d+) max (-?\d+)\s*$")


class Failure(Exception):
    """A fault reported to the user in one message: status 1, or 2 for bad arguments."""

    def __init__(self, message, status=1):
        super().__init__(message)
        self.status = status


class Interrupted(Exception):
    """SIGINT or SIGTERM during the run."""


# ---- The parameter table.


class Parameter:
    """One row of the table."""

    def __init__(self, name, default, minimum, maximum, line):
        self.name = name  # the row's name, also the engine's UCI option
        self.default = default  # the default column as the file has it
        self.minimum = minimum
        self.maximum = maximum
        self.line = line  # the row's line, counted from 1


def split_lines(text):
    """The file's lines with their endings kept, so that joining them gives the file back."""
    return re.findall(r"[^\n]*\n|[^\n]+$", text)


def read_text(path):
    try:
        with open(path, encoding="utf-8", newline="") as file:
            return file.read()
    except OSError as error:
        raise Failure(f"cannot read {path}: {error.strerror}")
    except UnicodeDecodeError:
        raise Failure(f"{path} is not UTF-8 text")


def read_list(text, path):
    """The rows of the list in the file's text, in order, and the indexes of its first and last
    lines (the #define and its last row); any fault raises Failure with its line."""
    lines = split_lines(text)
    start = next((index for index, line in enumerate(lines) if DEFINE.match(line)), None)
    if start is None:
        raise Failure(f"{path}: no '#define {MACRO}(X)' list")
    parameters = []
    index = start
    while lines[index].rstrip("\r\n").endswith("\\") and index + 1 < len(lines):
        index += 1
        line = lines[index].rstrip("\r\n")
        number = index + 1
        row = ROW.match(line)
        if row:
            name = row.group("name")
            default, minimum, maximum = (int(row.group(key))
                                         for key in ("default", "minimum", "maximum"))
            if not minimum < maximum:
                raise Failure(f"{path}:{number}: {name}: minimum {minimum} is not below maximum "
                              f"{maximum}")
            if not minimum <= default <= maximum:
                raise Failure(f"{path}:{number}: {name}: default {default} is outside "
                              f"{minimum}..{maximum}")
            if any(parameter.name == name for parameter in parameters):
                raise Failure(f"{path}:{number}: {name} is in the list twice")
            parameters.append(Parameter(name, default, minimum, maximum, number))
            continue
        body = line.rstrip("\\").strip()
        if body and not body.startswith(("/*", "*", "//")):
            raise Failure(f"{path}:{number}: not a row 'X(name, default, minimum, maximum)': "
                          f"{body}")
    # A row after the list's end (a line before it lost its backslash) would be left out unseen.
    for later in range(index + 1, len(lines)):
        if ROW.match(lines[later].rstrip("\r\n")):
            raise Failure(f"{path}:{later + 1}: a row after the end of the list (line "
                          f"{index + 1} does not end with a backslash)")
    if not parameters:
        raise Failure(f"{path}: the list {MACRO} has no rows")
    return parameters, start, index


def parse_parameters(text, path):
    """The rows of the list in the file's text, in order."""
    return read_list(text, path)[0]


def escaped_lines(lines, start, end):
    """(index, text before the backslash less its trailing blanks, line ending) of each line of
    the list that ends with a backslash."""
    escaped = []
    for index in range(start, end + 1):
        body = lines[index].rstrip("\r\n")
        if body.endswith("\\"):
            escaped.append((index, body[:-1].rstrip(), lines[index][len(body):]))
    return escaped


def aligned_column(lines, escaped):
    """The backslashes' column when they all stand one blank after the list's longest line, as
    clang-format lays a macro out here; None otherwise."""
    columns = {len(lines[index].rstrip("\r\n")) for index, _, _ in escaped}
    widest = max(len(before) for _, before, _ in escaped) + 2
    return widest if columns == {widest} else None


def replace_defaults(text, path, values):
    """The text with the default column of the rows named in VALUES set to their values, and the
    list of (name, old, new) for those that changed.  Every other byte stays as it is, but for
    the blanks before the list's backslashes when they stand aligned one blank after its longest
    line (as clang-format lays it out): those keep them so after a default's width changed."""
    parameters, start, end = read_list(text, path)
    parameters = {parameter.name: parameter for parameter in parameters}
    lines = split_lines(text)
    was_aligned = aligned_column(lines, escaped_lines(lines, start, end)) is not None
    changes = []
    for name, value in values.items():
        parameter = parameters.get(name)
        if parameter is None:
            raise Failure(f"{path}: no row {name}")
        if not parameter.minimum <= value <= parameter.maximum:
            raise Failure(f"{path}:{parameter.line}: {name}: {value} is outside "
                          f"{parameter.minimum}..{parameter.maximum}")
        if value == parameter.default:
            continue
        line = lines[parameter.line - 1]
        row = ROW.match(line.rstrip("\r\n"))
        lines[parameter.line - 1] = (line[:row.start("default")] + str(value)
                                     + line[row.end("default"):])
        changes.append((name, parameter.default, value))
    if changes and was_aligned:
        escaped = escaped_lines(lines, start, end)
        widest = max(len(before) for _, before, _ in escaped) + 2
        for index, before, ending in escaped:
            lines[index] = before + " " * (widest - 1 - len(before)) + "\\" + ending
    return "".join(lines), changes


def write_text(path, text):
    """Replaces the file in one step (a new file renamed over it, with the old one's mode)."""
    folder = os.path.dirname(os.path.abspath(path))
    try:
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=".spsa-")
        try:
            with os.fdopen(handle, "w", encoding="utf-8", newline="") as file:
                file.write(text)
            if os.path.exists(path):
                os.chmod(temporary, os.stat(path).st_mode & 0o7777)
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError as error:
        raise Failure(f"cannot write {path}: {error.strerror}")


def write_defaults(path, values, dry_run):
    """Writes VALUES (name -> integer) into the file's default column and prints the changes."""
    text, changes = replace_defaults(read_text(path), path, values)
    for name, old, new in changes:
        print(f"{name}: {old} -> {new}")
    if not changes:
        print(f"no default changed in {path}")
    elif dry_run:
        print(f"(dry run: {path} not written)")
    else:
        write_text(path, text)
        print(f"wrote {len(changes)} default{'s' if len(changes) != 1 else ''} to {path}")


# ---- SPSA.


def round_half_up(value):
    return math.floor(value + 0.5)


def clamp(value, low, high):
    return max(low, min(high, value))


def perturbation(state, k, parameter):
    """c_k of the parameter: c * step / (k + 1)^gamma, never below 1/2 (so that the two sides
    always play different integers)."""
    return max(state["c"] * state["steps"][parameter["name"]] / (k + 1) ** state["gamma"], 0.5)


def gain(state, k, parameter):
    """a_k of the parameter: a * step^2 / (A + k + 1)^alpha; in units of its step, every
    parameter moves alike."""
    step = state["steps"][parameter["name"]]
    return state["a"] * step * step / (state["A"] + k + 1) ** state["alpha"]


def iteration_plan(state, k):
    """The perturbation signs of iteration K (counted from 0), the two sides' values and the
    match's opening seed, all from the run's seed and K alone, so that a resumed run plays what
    the unbroken one would have."""
    generator = random.Random(f"{state['seed']}:{k}")
    signs, plus, minus = {}, {}, {}
    for parameter in state["parameters"]:
        name = parameter["name"]
        signs[name] = generator.choice((-1, 1))
        offset = perturbation(state, k, parameter) * signs[name]
        low, high = parameter["minimum"], parameter["maximum"]
        plus[name] = clamp(round_half_up(state["theta"][name] + offset), low, high)
        minus[name] = clamp(round_half_up(state["theta"][name] - offset), low, high)
    return signs, plus, minus, generator.randrange(2**31)


def update(state, k, signs, difference):
    """Steps theta by the gradient estimate from A's (plus side's) score difference (W - L) / N."""
    for parameter in state["parameters"]:
        name = parameter["name"]
        estimate = difference / (2 * perturbation(state, k, parameter) * signs[name])
        theta = state["theta"][name] + gain(state, k, parameter) * estimate
        state["theta"][name] = float(clamp(theta, parameter["minimum"], parameter["maximum"]))


def rounded_theta(state):
    return {parameter["name"]: clamp(round_half_up(state["theta"][parameter["name"]]),
                                     parameter["minimum"], parameter["maximum"])
            for parameter in state["parameters"]}


# ---- The matches.


def match_command(state, plus, minus, match_seed):
    command = shlex.split(state["match_command"])
    command += ["--games", str(state["games"]), "--concurrency", str(state["concurrency"]),
                "--tc", state["tc"]]
    if state["openings"]:
        command += ["--openings", state["openings"], "--seed", str(match_seed)]
    for name in plus:
        command += ["--option-a", f"{name}={plus[name]}"]
    for name in minus:
        command += ["--option-b", f"{name}={minus[name]}"]
    for option in state["options"]:
        command += ["--option-a", option, "--option-b", option]
    return command + [state["engine"], state["engine"]]


def run_match(command, iteration, expected_games):
    """Plays one mini-match; (wins, losses, draws) of side A, or Failure with what went wrong."""
    what = f"the match of iteration {iteration}"
    try:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   text=True, errors="replace")
    except OSError as error:
        raise Failure(f"cannot start the match command {command[0]}: {error.strerror}")
    try:
        output, _ = process.communicate()
    except (KeyboardInterrupt, Interrupted):
        # The match stops its games and its engines itself; it is only waited for.
        try:
            process.send_signal(signal.SIGINT)
        except OSError:
            pass
        process.communicate()
        raise Interrupted()
    lines = [line for line in output.splitlines() if line.strip()]
    last = lines[-1] if lines else "(no output)"
    if process.returncode == 130:
        raise Interrupted()
    if process.returncode < 0:
        try:
            name = signal.Signals(-process.returncode).name
        except ValueError:
            name = "unknown"
        raise Failure(f"{what} was killed by signal {-process.returncode} ({name}); its last "
                      f"line: {last}")
    if process.returncode != 0:
        raise Failure(f"{what} failed with status {process.returncode}; its last line: {last}")
    score = SCORE.match(last)
    if not score:
        raise Failure(f"{what} did not end with 'Score of A vs B: W - L - D [fraction] N' but "
                      f"with: {last}")
    wins, losses, draws, games = (int(score.group(group)) for group in (1, 2, 3, 5))
    if wins + losses + draws != games:
        raise Failure(f"{what}: its score line does not add up: {last}")
    if games != expected_games:
        raise Failure(f"{what} played {games} games of {expected_games}: {last}")
    return wins, losses, draws, games


def engine_options(engine):
    """The spin options the engine offers in answer to `uci`: name -> (default, min, max)."""
    try:
        words = shlex.split(engine)
    except ValueError as error:
        raise Failure(f"cannot split the engine command {engine!r}: {error}", 2)
    if not words:
        raise Failure("the engine command is empty", 2)
    try:
        answer = subprocess.run(words, input="uci\nquit\n", capture_output=True, text=True,
                                errors="replace", timeout=30)
    except OSError as error:
        raise Failure(f"cannot start the engine {words[0]}: {error.strerror}")
    except subprocess.TimeoutExpired:
        raise Failure(f"the engine {engine} did not answer 'uci' within 30 seconds")
    if "uciok" not in answer.stdout.split():
        raise Failure(f"the engine {engine} did not answer 'uci' with 'uciok' (status "
                      f"{answer.returncode})")
    options = {}
    for line in answer.stdout.splitlines():
        spin = SPIN.match(line)
        if spin:
            options[spin.group(1)] = tuple(int(spin.group(group)) for group in (2, 3, 4))
    return options


def check_engine(state):
    """Every tuned parameter must be an option of the engine with the row's range (an option the
    engine lacks would be ignored, and the run would tune nothing)."""
    options = engine_options(state["engine"])
    for parameter in state["parameters"]:
        name = parameter["name"]
        if name not in options:
            raise Failure(f"the engine {state['engine']} has no option {name}: build it with "
                          f"-DKESTRAN_TUNE=ON from the same parameter table")
        _, minimum, maximum = options[name]
        if (minimum, maximum) != (parameter["minimum"], parameter["maximum"]):
            raise Failure(f"the engine's option {name} runs {minimum}..{maximum} but the row "
                          f"{parameter['minimum']}..{parameter['maximum']}: rebuild the engine "
                          f"from this parameter table")


# ---- The state file.


def load_state(path):
    try:
        with open(path, encoding="utf-8") as file:
            state = json.load(file)
    except FileNotFoundError:
        raise Failure(f"no state file {path}")
    except OSError as error:
        raise Failure(f"cannot read {path}: {error.strerror}")
    except ValueError as error:
        raise Failure(f"{path} is not a state file of this script: {error}")
    if not isinstance(state, dict) or state.get("version") != STATE_VERSION:
        raise Failure(f"{path} is not a state file of this script (version {STATE_VERSION})")
    return state


def save_state(path, state):
    write_text(path, json.dumps(state, indent=1) + "\n")


# ---- The command line.


def whole_number_from(least):
    """An argument type: a whole number of at least `least`."""

    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise argparse.ArgumentTypeError(f"not a whole number: {text!r}")
        if value < least:
            raise argparse.ArgumentTypeError(f"must be {least} or more: {value}")
        return value

    return parse


positive_int = whole_number_from(1)
seed_int = whole_number_from(0)


def positive_float(text):
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number: {text!r}")
    if not value > 0 or math.isinf(value):
        raise argparse.ArgumentTypeError(f"must be above 0: {text}")
    return value


def name_value(text):
    name, equals, value = text.partition("=")
    if not equals or not name:
        raise argparse.ArgumentTypeError(f"not NAME=VALUE: {text!r}")
    return name, value


EPILOG = """\
schedule:
  Iteration k (from 0) perturbs each parameter by c_k = c * STEP / (k + 1)^gamma (at least
  1/2), rounded and clamped to the row's range, + on side A and - on side B or the other way
  round, and then moves it by a_k * (W - L) / N / (2 c_k), signed by its perturbation, where
  a_k = a * STEP^2 / (A + k + 1)^alpha: in units of its step every parameter moves alike.
  STEP is (maximum - minimum) / 20, at least 1, unless --step gives it.  The default A is a
  tenth of the iterations; the default a makes a mini-match won by two games (W - L = 2) move
  each parameter by a tenth of its step in the first iteration, a = c * GAMES * (A + 1)^alpha
  / 10: a match's noise (W - L spreads by about the root of half its games) then moves a
  parameter by about one step over a run of a hundred iterations, and a real gain by more.

files:
  The state file, rewritten after every iteration, holds the settings, the values and every
  iteration played; --resume goes on from it (an interrupted match is played again).  At the
  end the values, rounded, are written into the default column of the rows, and the changes
  printed; nothing else in the file changes but the blanks before the list's backslashes,
  which stay aligned one blank after its longest line, as clang-format lays it out.  --write
  does the same from the state file at any time.

exit status:
  0 when done, 1 for a fault (the table, the engine, a match; one line on standard error),
  2 for bad arguments, 130 when interrupted (SIGINT, SIGTERM; the match is stopped cleanly).

example:
  cmake -S . -B build-tune -DCMAKE_BUILD_TYPE=Release -DKESTRAN_TUNE=ON
  cmake --build build-tune -j 4 --target kestran-uci kestran-match
  tools/spsa.py --iterations 300 --games 8 --concurrency 4 --tc 5+0.05 build-tune/kestran-uci
"""


def argument_parser():
    parser = argparse.ArgumentParser(
        prog="spsa.py", allow_abbrev=False, epilog=EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Tune the strong search's parameter table by SPSA, in mini-matches of the "
        "engine\n(built with -DKESTRAN_TUNE=ON) against itself through kestran-match, and "
        "write the values\nfound into the table's defaults.  Each iteration prints a line: "
        "the iteration, the games\nplayed so far, side A's wins, losses and draws, and every "
        "value.")
    parser.add_argument("engine", nargs="?", metavar="ENGINE",
                        help="the engine's command, one word as kestran-match takes it")
    parser.add_argument("--parameters", metavar="FILE",
                        help="the parameter table (default: search/parameters.h of this "
                        "repository)")
    parser.add_argument("--only", metavar="A,B,...",
                        help="tune only these parameters (default: every row)")
    parser.add_argument("--step", metavar="NAME=STEP", action="append", type=name_value,
                        help="the step of one parameter (repeatable; default "
                        "(maximum - minimum) / 20, at least 1)")
    parser.add_argument("--iterations", metavar="N", type=positive_int,
                        help="iterations of the run (default 200; with --resume, more "
                        "extend it)")
    parser.add_argument("--games", metavar="G", type=positive_int,
                        help="games of each mini-match, even (default 8)")
    parser.add_argument("--concurrency", metavar="J", type=positive_int,
                        help="games at once (default 1)")
    parser.add_argument("--tc", metavar="TC", help="time control as kestran-match takes it "
                        "(default 5+0.05)")
    parser.add_argument("--openings", metavar="FILE",
                        help="openings, shuffled anew for each mini-match (default: "
                        "tests/data/openings.epd of this repository; 'none' for the initial "
                        "position)")
    parser.add_argument("--option", metavar="NAME=VALUE", action="append", type=name_value,
                        help="a UCI option for both sides (repeatable; by default "
                        + " ".join(DEFAULT_OPTIONS) + ", which these replace by name)")
    parser.add_argument("--seed", metavar="S", type=seed_int,
                        help="seed of the perturbations and of the openings' order (default 1)")
    parser.add_argument("--spsa-a", metavar="a", type=positive_float,
                        help="gain a (default below)")
    parser.add_argument("--spsa-c", metavar="c", type=positive_float,
                        help="perturbation c, in steps (default 1)")
    parser.add_argument("--spsa-A", metavar="A", type=float,
                        help="stability constant A (default: iterations / 10)")
    parser.add_argument("--alpha", type=positive_float, help="gain exponent (default 0.602)")
    parser.add_argument("--gamma", type=positive_float,
                        help="perturbation exponent (default 0.101)")
    parser.add_argument("--match-command", metavar="COMMAND",
                        help="the match program, split as a shell does (default: kestran-match "
                        "beside the engine, else on PATH)")
    parser.add_argument("--state", metavar="FILE", default=DEFAULT_STATE,
                        help=f"the state file (default {DEFAULT_STATE})")
    parser.add_argument("--resume", action="store_true",
                        help="go on with the run in the state file")
    parser.add_argument("--write", action="store_true",
                        help="write the state file's values into the table and stop")
    parser.add_argument("--no-write", action="store_true",
                        help="leave the table as it is at the end of the run")
    parser.add_argument("--dry-run", action="store_true",
                        help="print the plan and the first match command (with --write, the "
                        "changes) and play or write nothing")
    return parser


def default_match_command(engine):
    folder = os.path.dirname(shlex.split(engine)[0])
    beside = os.path.join(folder, "kestran-match")
    if folder and os.access(beside, os.X_OK):
        return shlex.quote(beside)
    return "kestran-match"


def merge_options(given):
    """The fixed options: the defaults, with those of the same name replaced by GIVEN's."""
    options = {}
    for text in DEFAULT_OPTIONS:
        name, _, value = text.partition("=")
        options[name] = value
    for name, value in given or []:
        options[name] = value
    return [f"{name}={value}" for name, value in options.items()]


def new_state(arguments):
    """The state of a fresh run from the command line and the parameter table."""
    path = os.path.abspath(arguments.parameters or DEFAULT_PARAMETERS)
    rows = parse_parameters(read_text(path), path)
    if arguments.only is not None:
        wanted = [name.strip() for name in arguments.only.split(",") if name.strip()]
        if not wanted:
            raise Failure("--only names no parameter", 2)
        known = {row.name for row in rows}
        unknown = [name for name in wanted if name not in known]
        if unknown:
            raise Failure(f"--only: no row {', '.join(unknown)} in {path}", 2)
        rows = [row for row in rows if row.name in wanted]
    parameters = [{"name": row.name, "default": row.default, "minimum": row.minimum,
                   "maximum": row.maximum} for row in rows]
    steps = {row.name: max((row.maximum - row.minimum) / 20, 1.0) for row in rows}
    for name, text in arguments.step or []:
        if name not in steps:
            raise Failure(f"--step: {name} is not a parameter of this run", 2)
        try:
            steps[name] = positive_float(text)
        except argparse.ArgumentTypeError as error:
            raise Failure(f"--step {name}: {error}", 2)

    games = arguments.games or 8
    if games % 2:
        raise Failure("--games must be even (each opening is played with both colours)", 2)
    iterations = arguments.iterations or 200
    openings = arguments.openings or DEFAULT_OPENINGS
    if openings == "none":
        openings = None
    elif not os.path.isfile(openings):
        raise Failure(f"no openings file {openings}", 2)
    c = arguments.spsa_c or 1.0
    stability = arguments.spsa_A if arguments.spsa_A is not None else iterations / 10
    if stability < 0:
        raise Failure("--spsa-A must be 0 or more", 2)
    alpha = arguments.alpha or 0.602
    state = {
        "version": STATE_VERSION,
        "parameters_file": path,
        "parameters": parameters,
        "steps": steps,
        "iterations": iterations,
        "games": games,
        "tc": arguments.tc or "5+0.05",
        "openings": os.path.abspath(openings) if openings else None,
        "options": merge_options(arguments.option),
        "seed": arguments.seed if arguments.seed is not None else 1,
        "a": arguments.spsa_a or c * games * (stability + 1) ** alpha / 10,
        "c": c,
        "A": stability,
        "alpha": alpha,
        "gamma": arguments.gamma or 0.101,
        "theta": {row.name: float(row.default) for row in rows},
        "done": 0,
        "games_played": 0,
        "history": [],
    }
    return state


def take_run_settings(state, arguments):
    """The engine and the match's program and concurrency, which a resumed run may change."""
    if arguments.engine is not None:
        state["engine"] = arguments.engine
    if not state.get("engine"):
        raise Failure("no ENGINE given", 2)
    try:
        if not shlex.split(state["engine"]):
            raise Failure("the engine command is empty", 2)
        if arguments.match_command is not None:
            state["match_command"] = arguments.match_command
        elif not state.get("match_command"):
            state["match_command"] = default_match_command(state["engine"])
        if not shlex.split(state["match_command"]):
            raise Failure("the match command is empty", 2)
    except ValueError as error:
        raise Failure(f"cannot split the command: {error}", 2)
    if arguments.concurrency is not None:
        state["concurrency"] = arguments.concurrency
    state.setdefault("concurrency", 1)


def describe(state):
    print(f"parameters from {state['parameters_file']}:")
    for parameter in state["parameters"]:
        name = parameter["name"]
        print(f"  {name} = {state['theta'][name]:g} in {parameter['minimum']}.."
              f"{parameter['maximum']}, step {state['steps'][name]:g}")
    print(f"SPSA: a {state['a']:.4g}, c {state['c']:g}, A {state['A']:g}, alpha "
          f"{state['alpha']:g}, gamma {state['gamma']:g}; {state['iterations']} iterations of "
          f"{state['games']} games at {state['tc']}")


def iteration_line(state, entry):
    values = " ".join(f"{name}={state['theta'][name]:.2f}" for name in state["theta"])
    total = state["iterations"]
    return (f"iteration {entry['iteration']}/{total} games {state['games_played']}: "
            f"{entry['wins']} - {entry['losses']} - {entry['draws']}  {values}")


def run(state, state_path, dry_run):
    """Plays the iterations from state["done"] on, saving the state after each one."""
    if dry_run:
        describe(state)
        _, plus, minus, match_seed = iteration_plan(state, state["done"])
        command = match_command(state, plus, minus, match_seed)
        print(f"iteration {state['done'] + 1}: " + shlex.join(command))
        print("(dry run: nothing played or written)")
        return
    check_engine(state)
    describe(state)
    save_state(state_path, state)
    while state["done"] < state["iterations"]:
        k = state["done"]
        signs, plus, minus, match_seed = iteration_plan(state, k)
        command = match_command(state, plus, minus, match_seed)
        wins, losses, draws, games = run_match(command, k + 1, state["games"])
        update(state, k, signs, (wins - losses) / games)
        state["done"] = k + 1
        state["games_played"] += games
        entry = {"iteration": k + 1, "plus": plus, "minus": minus, "wins": wins,
                 "losses": losses, "draws": draws, "theta": dict(state["theta"])}
        state["history"].append(entry)
        save_state(state_path, state)
        print(iteration_line(state, entry), flush=True)


def main(argv):
    arguments = argument_parser().parse_args(argv)
    if arguments.write:
        if arguments.resume or arguments.engine is not None:
            raise Failure("--write takes no ENGINE and no --resume", 2)
        state = load_state(arguments.state)
        write_defaults(arguments.parameters or state["parameters_file"], rounded_theta(state),
                       arguments.dry_run)
        return 0
    if arguments.resume:
        given = [name for name in STATE_SETTINGS if getattr(arguments, name) is not None]
        if given:
            options = ", ".join("--" + name.replace("_", "-") for name in given)
            raise Failure(f"{options}: a resumed run keeps the settings of its state file", 2)
        state = load_state(arguments.state)
        if arguments.iterations is not None:
            if arguments.iterations < state["done"]:
                raise Failure(f"--iterations {arguments.iterations}: the run has already played "
                              f"{state['done']}", 2)
            state["iterations"] = arguments.iterations
        if arguments.parameters is not None:
            state["parameters_file"] = os.path.abspath(arguments.parameters)
    else:
        if not arguments.dry_run and os.path.exists(arguments.state) and load_state(
                arguments.state)["done"] > 0:
            raise Failure(f"the state file {arguments.state} holds a run already: --resume to "
                          f"go on with it, or remove it", 2)
        state = new_state(arguments)
    take_run_settings(state, arguments)
    run(state, arguments.state, arguments.dry_run)
    if arguments.dry_run:
        return 0
    print(f"{state['done']} iterations, {state['games_played']} games; final values:")
    for name, value in rounded_theta(state).items():
        print(f"  {name} = {value} ({state['theta'][name]:.2f})")
    if not arguments.no_write:
        write_defaults(state["parameters_file"], rounded_theta(state), False)
    return 0


def on_terminate(signal_number, frame):
    raise Interrupted()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, on_terminate)
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        print(f"spsa.py: {failure}", file=sys.stderr)
        sys.exit(failure.status)
    except (KeyboardInterrupt, Interrupted):
        print("spsa.py: interrupted; the iterations finished are in the state file "
              "(--resume to go on)", file=sys.stderr)
        sys.exit(130)
