#!/usr/bin/env python3
"""Stands in for kestran-match and for a tuning build of the engine in the SPSA script's tests.

  spsa_fake_match.py engine TABLE [--without NAME]
      answers `uci` with a spin option for each row of the parameter table TABLE (less NAME)
      and `uciok`, and ends at `quit`.
  spsa_fake_match.py match --optimum NAME=VALUE/WIDTH,... [--fail HOW] [--count FILE --after N]
                           KESTRAN-MATCH-ARGUMENTS...
      plays no game: it prints a score line, drawn at random from the seed and the options
      (the same ones give the same line), whose expected result favours the side whose
      parameters lie nearer the optimum (a side's strength falls by 12 Elo per WIDTH squared
      off it).  --fail makes it fail: `status` (exit 1 after a line), `garbage` (a last line
      that is no score line), `signal` (killed by SIGKILL), `short` (fewer games than asked),
      `hang` (waits for SIGINT, then exits with status 130 as kestran-match does when
      interrupted); with --count FILE and --after N it fails only once N matches have been
      played, counting them in FILE.
"""

import argparse
import os
import random
import re
import signal
import sys


def engine(arguments):
    with open(arguments.table) as table:
        rows = re.findall(r"^\s*X\((\w+), (-?\d+), (-?\d+), (-?\d+)\)", table.read(),
                          re.MULTILINE)
    for line in sys.stdin:
        command = line.strip()
        if command == "uci":
            print("id name Fake tuning engine")
            for name, default, minimum, maximum in rows:
                if name != arguments.without:
                    print(f"option name {name} type spin default {default} min {minimum} "
                          f"max {maximum}")
            print("uciok", flush=True)
        elif command == "quit":
            return 0
    return 0


def strength(values, optimum):
    return -sum(((values[name] - best) / width) ** 2 for name, (best, width) in optimum.items())


def match(arguments, rest):
    parser = argparse.ArgumentParser()
    parser.add_argument("--games", type=int, required=True)
    parser.add_argument("--seed", default="0")
    parser.add_argument("--option-a", action="append", default=[])
    parser.add_argument("--option-b", action="append", default=[])
    known, _ = parser.parse_known_args(rest)
    optimum = {}
    for item in arguments.optimum.split(","):
        name, _, rest_of_item = item.partition("=")
        best, _, width = rest_of_item.partition("/")
        optimum[name] = (float(best), float(width))

    def side(options):
        values = {name: best for name, (best, _) in optimum.items()}
        for option in options:
            name, _, value = option.partition("=")
            if name in values:
                values[name] = int(value)
        return values

    fail = arguments.fail
    if fail == "hang":
        signal.signal(signal.SIGINT, lambda *_: sys.exit(130))
    if fail and arguments.count:
        played = 0
        if os.path.exists(arguments.count):
            with open(arguments.count) as count:
                played = int(count.read())
        with open(arguments.count, "w") as file:
            file.write(str(played + 1))
        if played < arguments.after:
            fail = None
    if fail == "status":
        print("Could not start the engine")
        return 1
    if fail == "signal":
        os.kill(os.getpid(), signal.SIGKILL)
    if fail == "hang":
        while True:
            signal.pause()
    if fail == "garbage":
        print("Finished game 1 (A vs B): 1-0 {White mates}")
        return 0

    elo = 12 * (strength(side(known.option_a), optimum) - strength(side(known.option_b), optimum))
    expected = 1 / (1 + 10 ** (-elo / 400))
    # Seeded by what decides the match, not by the paths of the files and programs it names.
    generator = random.Random(" ".join([known.seed, *known.option_a, "/", *known.option_b]))
    wins = losses = draws = 0
    games = known.games - 1 if fail == "short" else known.games
    for _ in range(games):
        draw = generator.random()
        if draw < 0.4:
            draws += 1
        elif generator.random() < expected:
            wins += 1
        else:
            losses += 1
    print(f"Score of Fake (1) vs Fake (2): {wins} - {losses} - {draws} "
          f"[{(wins + draws / 2) / games:.3f}] {games}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    modes = parser.add_subparsers(dest="mode", required=True)
    engine_mode = modes.add_parser("engine")
    engine_mode.add_argument("table")
    engine_mode.add_argument("--without")
    match_mode = modes.add_parser("match", allow_abbrev=False)
    match_mode.add_argument("--optimum", required=True)
    match_mode.add_argument("--fail", choices=["status", "garbage", "signal", "short", "hang"])
    match_mode.add_argument("--count")
    match_mode.add_argument("--after", type=int, default=0)
    arguments, rest = parser.parse_known_args()
    if arguments.mode == "engine":
        return engine(arguments)
    return match(arguments, rest)


if __name__ == "__main__":
    sys.exit(main())
