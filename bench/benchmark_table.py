#!/usr/bin/python3
"""The table of bench/run_benchmarks.sh, from its results file.

Usage:
    benchmark_table.py RESULTS RUNS ROUNDS

RESULTS holds lines "<scale> <step> <value>", times in milliseconds and memory in kilobytes;
RUNS and ROUNDS are what the run used, for the table's caption. Prints a Markdown table (one
column per scale, the targets judged on the large sets L and W), then the resident memory after
each round of gestures and after each assignment pair.
"""

import statistics
import sys

LARGE = ("L", "W")


def read(path):
    rows = {}
    with open(path, encoding="utf-8") as results:
        for line in results:
            scale, step, value = line.split()
            rows.setdefault((scale, step), []).append(float(value))
    return rows


def main(argv):
    rows = read(argv[1])
    runs, rounds = argv[2], argv[3]
    scales = sorted({s for s, _ in rows}, key="SMLW".find)
    large = [s for s in scales if s in LARGE]

    def median(scale, *steps):
        values = [v for step in steps for v in rows.get((scale, step), [])]
        return statistics.median(values) if values else None

    def megabytes(step):
        return lambda scale: None if median(scale, step) is None else median(scale, step) / 1024

    def export_ratio(scale):
        # Each export against the floor that followed it in the same process.
        pairs = zip(rows.get((scale, "floor_export"), []),
                    rows.get((scale, "floor_export_floor"), []))
        ratios = [export / floor for export, floor in pairs if floor > 0]
        return statistics.median(ratios) if ratios else None

    def times(*steps):
        return lambda scale: median(scale, *steps)

    table = [
        ("first start, ingestion included (ms)", times("first_start"), 5000),
        ("later start (ms)", times("later_start"), 2000),
        ("update_views: month range or highlight (ms)", times("rounds_update_views"), 200),
        ("drop-down toggle, Ledger MS untick (ms)", times("rounds_dropdown_untick"), 150),
        ("drop-down toggle, Ledger MS tick (ms)", times("rounds_dropdown_tick"), 150),
        ("category override and refresh (ms)", times("rounds_category_override"), 150),
        ("ledger assignment, recomputation and refresh (ms)",
         times("rounds_ledger_assignment", "assign_ledger_assignment"), 400),
        ("cells the export writes", times("floor_floor_cells"), None),
        ("export of the visible months (ms)", times("floor_export"), None),
        ("libxlsxwriter alone, the same cells (ms)", times("floor_export_floor"), None),
        ("export / libxlsxwriter alone", export_ratio, 1.3),
        ("peak resident memory, later start (MB)", megabytes("start_peak_rss_kb"), 1200),
        (f"peak resident memory, after {rounds} rounds of every gesture (MB)",
         megabytes("rounds_peak_rss_kb"), 1200),
        ("peak resident memory, after 20 assignments (MB)", megabytes("assign_peak_rss_kb"),
         1200),
    ]

    def shown(value, target):
        if value is None:
            return "–"
        return f"{value:.2f}" if target is not None and target < 10 else f"{value:,.0f}"

    print(f"Medians: {runs} first and {runs} later starts; {rounds} rounds of gestures (the "
          f"assignments also of 20 more in a session of their own); {runs} exports, each "
          f"paired with the floor in the same process.")
    print()
    head = "| step | " + " | ".join(scales) + " | target |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    for label, value_of, target in table:
        values = {s: value_of(s) for s in scales}
        cells = [shown(values[s], target) for s in scales]
        verdict = ""
        if target is not None:
            limit = f"{target}×" if target < 10 else f"{target:,}"
            marks = ["–" if values[s] is None else "✓" if values[s] < target else "✗"
                     for s in large]
            verdict = f"< {limit}" + "".join(f" {s} {m}" for s, m in zip(large, marks))
        print(f"| {label} | " + " | ".join(cells) + f" | {verdict} |")
    print()
    for step, what in (("rounds_round_rss_kb", f"after each of the {rounds} rounds"),
                       ("assign_round_rss_kb", "after each assignment made and cleared again")):
        print(f"Resident memory {what} (MB):")
        for s in scales:
            values = rows.get((s, step), [])
            print(f"  {s}: " + ", ".join(f"{v / 1024:,.0f}" for v in values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
