#!/usr/bin/env python3
"""Writes a prefix manager's file as the manager's own writer does, from JSON.

    manager-writers.py FORMAT FILE DATA     (DATA: the file's content as JSON)

FORMAT is one of:
  lutris    lutris/lutris lutris/util/yaml.py write_yaml_to_file:
            yaml.safe_dump(config, default_flow_style=False)
  bottles   bottlesdevs/Bottles bottles/backend/utils/yaml.py dump:
            yaml.dump(data, Dumper=SafeDumper) with the C dumper when there
            is one, as Bottles has it; its bottles are written with indent=4
  heroic    Heroic-Games-Launcher/HeroicGamesLauncher writes its settings
            with JSON.stringify(settings, null, 2): two-space indents, no
            escapes beyond JSON's own
  faugus    Faugus/faugus-launcher faugus/runner.py, as it writes games.json
            back after a game: json.dump(games, f, indent=4) (non-ASCII
            escaped as \\uXXXX)
"""
import json
import sys

import yaml


def main():
    kind, path = sys.argv[1], sys.argv[2]
    data = json.loads(sys.argv[3])
    if kind == "lutris":
        text = yaml.safe_dump(data, default_flow_style=False)
    elif kind == "bottles":
        dumper = getattr(yaml, "CSafeDumper", yaml.SafeDumper)
        text = yaml.dump(data, Dumper=dumper, indent=4)
    elif kind == "heroic":
        text = json.dumps(data, indent=2, ensure_ascii=False)
    elif kind == "faugus":
        text = json.dumps(data, indent=4)
    else:
        sys.exit(f"unknown format {kind}")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
