#!/usr/bin/env python3
"""Prints the benchmark figures of scripts/bench in one table, each beside its goal.

Usage: bench-table.py RESULTS-DIRECTORY NAME...   (reads NAME.json and NAME.log there)

Three kinds of figure:
  growth  the time at the largest size over the time at the smallest, for a benchmark run at several sizes;
  time    one run's time against a ceiling;
  ratio   one benchmark's time over another's (our allocator against the system's, a fetch against bare recv).
Speeds (bytes a second) are checked against a floor. The boolean families print their own lines, taken from the
log as they stand."""
import json
import re
import sys
from pathlib import Path

# Growth goals: the time may grow at most this many times over the sizes run (ten times the work).
GROWTH = {
    "dichoRandomRecords": 20,
    "FaceBuilder": 15, "EdgeRebuilding": 15, "AdjacencyTables": 15, "VertexNormals": 15, "CopyShape": 15,
    "InvertFacets": 15, "ProjectVisibleGrid": 15, "ProjectClippedGrid": 15, "CreateAndFreeObjects": 15,
    "CreateAndFreeObjectsOneByOne": 15, "NotifyLoop": 15,
    "InterpolateCurve": 15,
    "CleanTopology": 15, "OrientFacetsOutward": 15, "CleanUp": 15, "Weld": 15, "TriangulerForme": 15,
    "Tesselate": 15,
    "InitCache": 15,
    "SweepPlain": 15, "SweepFrame": 15, "ExtrudeAlongGuide": 15, "GeodeLines": 15, "ThickShell": 15,
    "SplitManyParts": 15, "SplitOnePart": 15,
    "NFFDInitOverPoints": 15, "FullDeformation": 15, "SmoothedCopy": 15, "RenderMeshAfterAChange": 15,
    "CachedRenderMesh": 1.5,
    "SphereMinusSphere": 15,
}
# Time ceilings in milliseconds.
CEILING_MS = {
    "CurvePointWithSpanSearch": 80e-6, "PatchPointWithSpanSearch": 160e-6, "InterpolateCurve/1000": 2,
    "TriangulerStar/1000": 2, "KillCoplanarEdgesFlatGrid": 1000,
    "SphereMinusSphere/316": 500,
}
# Ratios of two benchmarks' times: (numerator, denominator, at most).
RATIOS = [
    ("trackedAllocAndFree/1000", "systemCallocAndFree/1000", 3),
    ("trackedAllocAndFree/1000000", "systemCallocAndFree/1000000", 3),
    ("BM_LoadDocument100MB/iterations:5", "BM_BareReceive100MB/iterations:5", 2),
    ("ReadFont/DejaVuSans/real_time", "FreeTypeFont/DejaVuSans/real_time", 1),
    ("ReadFont/LiberationSans/real_time", "FreeTypeFont/LiberationSans/real_time", 1),
]
# Speed floors in bytes a second.
FLOOR_BYTES_PER_SECOND = {"WritePicture": 200e6}

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def milliseconds(run):
    return run["real_time"] * UNIT_MS[run["time_unit"]]


def shown(ms):
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    if ms >= 1:
        return f"{ms:.2f} ms"
    if ms >= 1e-3:
        return f"{ms * 1e3:.1f} us"
    return f"{ms * 1e6:.0f} ns"


def family_and_size(name):
    """'Tesselate/100000/0' -> ('Tesselate/*/0', 100000): the first number of the name is the size."""
    parts = name.split("/")
    for i, part in enumerate(parts[1:], 1):
        if part.isdigit():
            return "/".join(parts[:i] + ["*"] + parts[i + 1:]), int(part)
    return None, None


def rows_of(bench, runs):
    rows = []
    by_name = {run["name"]: run for run in runs}
    families = {}
    for run in runs:
        family, size = family_and_size(run["name"])
        if family is not None:
            families.setdefault(family, []).append((size, run))
    seen = set()
    for run in runs:
        name = run["name"]
        family, _ = family_and_size(name)
        extra = ", ".join(f"{key} {run[key]:.1f}" for key in run if key.endswith("_MB"))
        goal, verdict = "", ""
        if name in CEILING_MS:
            goal = f"<= {shown(CEILING_MS[name])}"
            verdict = "ok" if milliseconds(run) <= CEILING_MS[name] else "MISSED"
        for prefix, floor in FLOOR_BYTES_PER_SECOND.items():
            if name.startswith(prefix) and "bytes_per_second" in run:
                rate = run["bytes_per_second"]
                extra = (extra + ", " if extra else "") + f"{rate / 1e6:.0f} MB/s"
                goal = f">= {floor / 1e6:.0f} MB/s"
                verdict = "ok" if rate >= floor else "MISSED"
        rows.append((bench, name, shown(milliseconds(run)), extra, goal, verdict))
        if family is not None and family not in seen and len(families[family]) > 1:
            seen.add(family)
    for family in sorted(seen):
        sized = sorted(families[family], key=lambda pair: pair[0])
        (small, first), (large, last) = sized[0], sized[-1]
        growth = milliseconds(last) / milliseconds(first)
        base = family.split("/")[0]
        limit = GROWTH.get(base)
        if limit is None and not (small > 0 and large >= 10 * small):
            continue  # the number is not a size (a format, a mode)
        goal = f"<= {limit:g}x" if limit is not None else ""
        verdict = ("ok" if growth <= limit else "MISSED") if limit is not None else ""
        rows.append((bench, f"{family} growth {small} -> {large}", f"{growth:.1f}x", "", goal, verdict))
    for numerator, denominator, limit in RATIOS:
        if numerator in by_name and denominator in by_name:
            ratio = milliseconds(by_name[numerator]) / milliseconds(by_name[denominator])
            rows.append((bench, f"{numerator} / {denominator}", f"{ratio:.2f}x", "", f"<= {limit:g}x",
                         "ok" if ratio <= limit else "MISSED"))
    return rows


def main():
    results = Path(sys.argv[1])
    rows, notes = [], []
    for bench in sys.argv[2:]:
        log = results / f"{bench}.log"
        if log.exists():
            for line in log.read_text(errors="replace").splitlines():
                if re.search(r"\bcases: right\b", line):
                    notes.append(f"{bench}: {line.strip()}")
        data = results / f"{bench}.json"
        if not data.exists():
            rows.append((bench, "(no results: see the log)", "", "", "", "MISSED"))
            continue
        runs = [run for run in json.loads(data.read_text())["benchmarks"] if run.get("run_type") != "aggregate"]
        rows.extend(rows_of(bench, runs))
    header = ("bench", "figure", "measured", "also", "goal", "")
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
    if notes:
        print()
        for note in notes:
            print(note)
    missed = sum(1 for row in rows if row[5] == "MISSED")
    print(f"\n{len(rows)} figures, {missed} missed")


if __name__ == "__main__":
    main()
